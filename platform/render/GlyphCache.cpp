/*
 * Serves glyphs from fGlyphs and rasterises those it lacks. When Claim returns null, the calling
 * thread holds the key and must end that claim with Insert or Release, as other threads may be
 * waiting on it. Insert shares the glyph between cache and caller; Release stores nothing, so a
 * later lookup tries again.
 */
#include "GlyphCache.h"

#include <new>

namespace BPrivate {

namespace {

// What a glyph costs besides its pixels: the entry, its list node and its index slot.
constexpr size_t kEntryOverhead = 128;

} // namespace

GlyphCache&
GlyphCache::Default()
{
	static GlyphCache sCache;
	return sCache;
}

GlyphCache::GlyphCache(size_t byteLimit) : fGlyphs(byteLimit), fRasterizations(0)
{
}

GlyphCache::~GlyphCache() = default;

size_t
GlyphCache::KeyHash::operator()(const Key& key) const
{
	// The face takes the upper 32 bits; the uint32 cast keeps a negative size from sign-extending
	// over them.
	uint64 value = (uint64(key.face) << 32 | uint32(key.size)) * 0x9E3779B97F4A7C15ull;
	return size_t(value ^ (value >> 29) ^ key.index * 0xC2B2AE3D27D4EB4Full);
}

status_t
GlyphCache::Lookup(const FontFace& face, float size, uint32 index,
	std::shared_ptr<const Glyph>* glyph)
{
	if (!FontFace::IsValidSize(size))
		return B_BAD_VALUE;
	Key key{face.Id(), FontFace::SizeKey(size), index};
	std::shared_ptr<const Glyph> found;
	try {
		found = fGlyphs.Claim(key);
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	if (found != nullptr) {
		*glyph = std::move(found);
		return B_OK;
	}

	// This thread makes the glyph; others that need it meanwhile wait for it.
	try {
		auto rasterized = std::make_shared<Glyph>();
		status_t status = face.Rasterize(index, size, rasterized.get());
		fRasterizations++;
		if (status == B_NO_MEMORY) {
			fGlyphs.Release(key);
			return status;
		}
		if (status != B_OK)
			*rasterized = Glyph();
		// The overhead gives even an empty glyph a cost, so failed glyphs count towards the byte
		// limit too.
		size_t bytes = rasterized->ByteSize() + kEntryOverhead;
		*glyph = fGlyphs.Insert(key, std::move(rasterized), bytes);
	} catch (const std::bad_alloc&) {
		fGlyphs.Release(key);
		return B_NO_MEMORY;
	}
	return B_OK;
}

uint64
GlyphCache::RasterizationCount() const
{
	return fRasterizations.load();
}

void
GlyphCache::Clear()
{
	fGlyphs.Clear();
	fRasterizations = 0;
}

} // namespace BPrivate
