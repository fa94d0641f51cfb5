// GlyphCache: rasterised glyphs kept for reuse, keyed by face, size and glyph index, holding at
// most a set number of bytes and dropping the least recently used glyphs beyond it (LruCache);
// coverage glyphs and colour glyphs alike, each counted by its pixels.
//
// Shared by every thread: the calls take the cache's lock, except the rasterising, which runs
// outside it; a thread that needs a glyph another is rasterising waits for it, so that each
// glyph is rasterised once. A glyph handed out stays valid for its holder after the cache
// drops it.
#ifndef VORN_RENDER_GLYPH_CACHE_H
#define VORN_RENDER_GLYPH_CACHE_H

#include <atomic>
#include <cstddef>
#include <memory>

#include "FontFace.h"
#include "LruCache.h"

namespace BPrivate {

class GlyphCache {
public:
	static constexpr size_t kDefaultByteLimit = size_t(4) << 20;

	// The cache that drawing and measuring use unless told otherwise.
	static GlyphCache& Default();

	explicit GlyphCache(size_t byteLimit = kDefaultByteLimit);
	~GlyphCache();
	GlyphCache(const GlyphCache&) = delete;
	GlyphCache& operator=(const GlyphCache&) = delete;

	// The glyph for index of face at size, rasterised on first use. Returns B_OK with *glyph
	// set; B_BAD_VALUE for an invalid size; B_NO_MEMORY. A glyph that FreeType cannot render is
	// kept as an empty glyph without advance, so that it is not tried again. On failure *glyph is
	// untouched.
	status_t Lookup(const FontFace& face, float size, uint32 index,
		std::shared_ptr<const Glyph>* glyph);

	// How many glyphs have been rasterised since the cache was made (or Clear'ed): lookups that
	// found their glyph add nothing.
	uint64 RasterizationCount() const;
	size_t ByteSize() const { return fGlyphs.ByteSize(); }
	size_t EntryCount() const { return fGlyphs.EntryCount(); }
	size_t ByteLimit() const { return fGlyphs.ByteLimit(); }

	// Drops every glyph and zeroes the count.
	void Clear();

private:
	struct Key {
		uint32 face;
		int32 size;
		uint32 index;
		bool operator==(const Key& other) const = default;
	};
	struct KeyHash {
		using is_transparent = void;
		size_t operator()(const Key& key) const;
	};
	struct KeyEqual {
		using is_transparent = void;
		bool operator()(const Key& a, const Key& b) const { return a == b; }
	};

	LruCache<Key, Glyph, KeyHash, KeyEqual> fGlyphs;
	std::atomic<uint64> fRasterizations;
};

} // namespace BPrivate

#endif
