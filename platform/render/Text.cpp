#include "Text.h"

#include <new>

#include "support/Utf8.h"

namespace BPrivate {

status_t
layout_text(const FontFace& face, float size, const char* text, size_t length, GlyphCache* cache,
	std::vector<PlacedGlyph>* glyphs, float* width)
{
	if ((text == nullptr && length > 0) || !FontFace::IsValidSize(size))
		return B_BAD_VALUE;
	if (cache == nullptr)
		cache = &GlyphCache::Default();

	std::vector<PlacedGlyph> placed;
	float pen = 0;
	try {
		size_t offset = 0;
		while (offset < length) {
			uint32 codePoint = decode_utf8(text, length, &offset);
			if (codePoint < 0x20)
				continue;
			std::shared_ptr<const Glyph> glyph;
			status_t status = cache->Lookup(face, size, face.GlyphIndex(codePoint), &glyph);
			if (status != B_OK)
				return status;
			float advance = glyph->advance;
			if (glyphs != nullptr)
				placed.push_back(PlacedGlyph{std::move(glyph), pen});
			pen += advance;
		}
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	if (glyphs != nullptr)
		*glyphs = std::move(placed);
	if (width != nullptr)
		*width = pen;
	return B_OK;
}

float
string_width(const FontFace& face, float size, const char* text, size_t length,
	GlyphCache* cache)
{
	float width = 0;
	if (layout_text(face, size, text, length, cache, nullptr, &width) != B_OK)
		return 0;
	return width;
}

} // namespace BPrivate
