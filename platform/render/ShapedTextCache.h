// ShapedTextCache: shaped lines kept for reuse, keyed by the primary face and the text, holding
// at most a set number of bytes and dropping the least recently used lines beyond it. A line
// measured and then drawn, or drawn again, is shaped once.
//
// Shared by every thread: all calls take the cache's lock, except the shaping itself, which
// runs outside it (two threads may then shape the same new text at once; the second result is
// dropped). A line handed out stays valid for its holder after the cache drops it.
#ifndef VORN_RENDER_SHAPED_TEXT_CACHE_H
#define VORN_RENDER_SHAPED_TEXT_CACHE_H

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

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
	size_t ByteSize() const;
	size_t EntryCount() const;

	// Drops every line and zeroes the count.
	void Clear();

private:
	// The text a key views is that of its entry, which stays put in its list node.
	struct Key {
		uint32 face;
		std::string_view text;
		bool operator==(const Key& other) const { return face == other.face && text == other.text; }
	};
	struct KeyHash {
		size_t operator()(const Key& key) const;
	};
	struct Entry {
		uint32 face;
		std::string text;
		std::shared_ptr<const ShapedLine> line;
		size_t bytes;
	};
	typedef std::list<Entry> EntryList;

	void _Trim();

	mutable std::mutex fLock;
	const size_t fByteLimit;
	// Most recently used first.
	EntryList fEntries;
	std::unordered_map<Key, EntryList::iterator, KeyHash> fIndex;
	size_t fBytes;
	uint64 fShapings;
};

} // namespace BPrivate

#endif
