#include "ShapedTextCache.h"

#include <functional>
#include <new>

namespace BPrivate {

namespace {

// What a line costs besides its glyphs and text: the entry, its list node and its index slot.
constexpr size_t kEntryOverhead = 160;

} // namespace

ShapedTextCache&
ShapedTextCache::Default()
{
	// Never destroyed: windows may draw text while the process exits.
	static ShapedTextCache* sCache = new ShapedTextCache;
	return *sCache;
}

ShapedTextCache::ShapedTextCache(size_t byteLimit) : fByteLimit(byteLimit), fBytes(0), fShapings(0)
{
}

ShapedTextCache::~ShapedTextCache() = default;

size_t
ShapedTextCache::KeyHash::operator()(const Key& key) const
{
	return std::hash<std::string_view>()(key.text) ^ (size_t(key.face) * 0x9E3779B97F4A7C15ull);
}

status_t
ShapedTextCache::Lookup(const FontFace& primary, const char* text, size_t length,
	std::shared_ptr<const ShapedLine>* line)
{
	if (text == nullptr && length > 0)
		return B_BAD_VALUE;
	Key view{primary.Id(), std::string_view(text != nullptr ? text : "", length)};
	bool keep = length <= kMaxCachedTextLength;
	if (keep) {
		std::lock_guard<std::mutex> locker(fLock);
		auto found = fIndex.find(view);
		if (found != fIndex.end()) {
			fEntries.splice(fEntries.begin(), fEntries, found->second);
			*line = found->second->line;
			return B_OK;
		}
	}

	try {
		auto shaped = std::make_shared<ShapedLine>();
		status_t status = shape_line(primary, text, length, shaped.get());
		if (status != B_OK)
			return status;
		std::lock_guard<std::mutex> locker(fLock);
		fShapings++;
		if (keep && fIndex.find(view) == fIndex.end()) {
			size_t bytes
				= shaped->glyphs.capacity() * sizeof(ShapedGlyph) + length + kEntryOverhead;
			fEntries.push_front(Entry{view.face, std::string(view.text), shaped, bytes});
			try {
				Entry& entry = fEntries.front();
				fIndex.emplace(Key{entry.face, entry.text}, fEntries.begin());
			} catch (...) {
				fEntries.pop_front();
				throw;
			}
			fBytes += bytes;
			_Trim();
		}
		*line = std::move(shaped);
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	return B_OK;
}

uint64
ShapedTextCache::ShapingCount() const
{
	std::lock_guard<std::mutex> locker(fLock);
	return fShapings;
}

size_t
ShapedTextCache::ByteSize() const
{
	std::lock_guard<std::mutex> locker(fLock);
	return fBytes;
}

size_t
ShapedTextCache::EntryCount() const
{
	std::lock_guard<std::mutex> locker(fLock);
	return fEntries.size();
}

void
ShapedTextCache::Clear()
{
	std::lock_guard<std::mutex> locker(fLock);
	fIndex.clear();
	fEntries.clear();
	fBytes = 0;
	fShapings = 0;
}

// With fLock held. Drops from the least recently used end; the newest line goes too when it
// alone passes the limit (its caller still holds it).
void
ShapedTextCache::_Trim()
{
	while (fBytes > fByteLimit && !fEntries.empty()) {
		Entry& oldest = fEntries.back();
		fBytes -= oldest.bytes;
		fIndex.erase(Key{oldest.face, oldest.text});
		fEntries.pop_back();
	}
}

} // namespace BPrivate
