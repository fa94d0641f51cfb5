// ShapedTextCache: shaped lines kept for reuse, keyed by the primary face and the text, holding
// at most a set number of bytes and dropping the least recently used lines beyond it
// (LruCache). A line measured and then drawn, or drawn again, is shaped once.
//
// Shared by every thread: the calls take the cache's lock, except the shaping itself, which
// runs outside it; a thread that needs a line another is shaping waits for it. A line handed
// out stays valid for its holder after the cache drops it.
#ifndef VORN_RENDER_SHAPED_TEXT_CACHE_H
#define VORN_RENDER_SHAPED_TEXT_CACHE_H

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "LruCache.h"
#include "Shaping.h"

namespace BPrivate {

class ShapedTextCache {
public:
	static constexpr size_t kDefaultByteLimit = size_t(1) << 20;
	// Longer texts are shaped on every call and not kept: one of them would push out
	// everything else.
	static constexpr size_t kMaxCachedTextLength = 4096;

	// The cache that drawing and measuring use.
	static ShapedTextCache& Default();

	explicit ShapedTextCache(size_t byteLimit = kDefaultByteLimit);
	~ShapedTextCache();
	ShapedTextCache(const ShapedTextCache&) = delete;
	ShapedTextCache& operator=(const ShapedTextCache&) = delete;

	// The shaped form of length bytes of text set in primary, shaped on first use (see
	// shape_line). Returns B_OK with *line set; B_BAD_VALUE for a null text with a length;
	// B_NO_MEMORY. On failure *line is untouched.
	status_t Lookup(const FontFace& primary, const char* text, size_t length,
		std::shared_ptr<const ShapedLine>* line);

	// How many lines have been shaped since the cache was made (or Clear'ed).
	uint64 ShapingCount() const;
	size_t ByteSize() const { return fLines.ByteSize(); }
	size_t EntryCount() const { return fLines.EntryCount(); }

	// Drops every line and zeroes the count.
	void Clear();

private:
	struct Key {
		uint32 face;
		std::string text;
	};
	// A key to look up with, viewing the caller's text.
	struct KeyView {
		uint32 face;
		std::string_view text;
		explicit operator Key() const { return Key{face, std::string(text)}; }
	};
	struct KeyHash {
		using is_transparent = void;
		size_t operator()(const KeyView& key) const;
		size_t operator()(const Key& key) const { return (*this)(KeyView{key.face, key.text}); }
	};
	struct KeyEqual {
		using is_transparent = void;
		bool operator()(const Key& a, const Key& b) const
		{
			return a.face == b.face && a.text == b.text;
		}
		bool operator()(const Key& a, const KeyView& b) const
		{
			return a.face == b.face && a.text == b.text;
		}
		bool operator()(const KeyView& a, const Key& b) const { return (*this)(b, a); }
	};

	LruCache<Key, ShapedLine, KeyHash, KeyEqual> fLines;
	std::atomic<uint64> fShapings;
};

} // namespace BPrivate

#endif
