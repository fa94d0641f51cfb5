#include "Text.h"

#include <new>

#include "ShapedTextCache.h"

namespace BPrivate {

status_t
layout_text(const FontFace& face, float size, const char* text, size_t length, GlyphCache* cache,
	std::vector<PlacedGlyph>* glyphs, float* width)
{
	if ((text == nullptr && length > 0) || !FontFace::IsValidSize(size))
		return B_BAD_VALUE;
	if (cache == nullptr)
		cache = &GlyphCache::Default();

	std::shared_ptr<const ShapedLine> line;
	status_t status = ShapedTextCache::Default().Lookup(face, text, length, &line);
	if (status != B_OK)
		return status;
	// Glyphs are rasterised at this size; placing them by it keeps ink and advance together.
	float scale = float(FontFace::SizeKey(size)) / 64;
	if (glyphs != nullptr) {
		std::vector<PlacedGlyph> placed;
		try {
			placed.reserve(line->glyphs.size());
			for (const ShapedGlyph& shaped : line->glyphs) {
				std::shared_ptr<const Glyph> glyph;
				status = cache->Lookup(shaped.face != nullptr ? *shaped.face : face, size,
					shaped.index, &glyph);
				if (status != B_OK)
					return status;
				placed.push_back(PlacedGlyph{std::move(glyph), shaped.x * scale,
					shaped.y * scale});
			}
		} catch (const std::bad_alloc&) {
			return B_NO_MEMORY;
		}
		*glyphs = std::move(placed);
	}
	if (width != nullptr)
		*width = line->advance * scale;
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
