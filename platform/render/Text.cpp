#include "Text.h"

#include <new>

#include "ShapedTextCache.h"

namespace BPrivate {

namespace {

// A line longer than this is shaped piece by piece, so that measuring it needs memory for one
// piece only; pieces end after a space where one is near.
constexpr size_t kPieceLength = 16384;

// Where the piece of text that starts at start ends.
size_t
PieceEnd(const char* text, size_t length, size_t start)
{
	if (length - start <= kPieceLength)
		return length;
	size_t end = start + kPieceLength;
	for (size_t i = end; i > start + kPieceLength / 2; i--) {
		if (text[i - 1] == ' ')
			return i;
	}
	// Never inside a character: back up to the start of one.
	while (end > start + 1 && (uint8(text[end]) & 0xC0) == 0x80)
		end--;
	return end;
}

} // namespace

status_t
layout_text(const FontFace& face, float size, const char* text, size_t length, GlyphCache* cache,
	std::vector<PlacedGlyph>* glyphs, float* width)
{
	if ((text == nullptr && length > 0) || !FontFace::IsValidSize(size))
		return B_BAD_VALUE;
	if (cache == nullptr)
		cache = &GlyphCache::Default();

	// Glyphs are rasterised at this size; placing them by it keeps ink and advance together.
	float scale = float(FontFace::SizeKey(size)) / 64;
	std::vector<PlacedGlyph> placed;
	float pen = 0;
	size_t start = 0;
	do {
		size_t end = PieceEnd(text, length, start);
		std::shared_ptr<const ShapedLine> line;
		status_t status = ShapedTextCache::Default().Lookup(face, text + start, end - start, &line);
		if (status != B_OK)
			return status;
		if (glyphs != nullptr) {
			try {
				placed.reserve(placed.size() + line->glyphs.size());
				for (const ShapedGlyph& shaped : line->glyphs) {
					std::shared_ptr<const Glyph> glyph;
					status = cache->Lookup(shaped.face != nullptr ? *shaped.face : face, size,
						shaped.index, &glyph);
					if (status != B_OK)
						return status;
					placed.push_back(
						PlacedGlyph{std::move(glyph), pen + shaped.x * scale, shaped.y * scale});
				}
			} catch (const std::bad_alloc&) {
				return B_NO_MEMORY;
			}
		}
		pen += line->advance * scale;
		start = end;
	} while (start < length);

	if (glyphs != nullptr)
		*glyphs = std::move(placed);
	if (width != nullptr)
		*width = pen;
	return B_OK;
}

float
string_width(const FontFace& face, float size, const char* text, size_t length, GlyphCache* cache)
{
	float width = 0;
	if (layout_text(face, size, text, length, cache, nullptr, &width) != B_OK)
		return 0;
	return width;
}

} // namespace BPrivate
