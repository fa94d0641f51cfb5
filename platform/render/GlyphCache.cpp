#include "GlyphCache.h"

#include <new>

namespace BPrivate {

namespace {

// What a glyph costs besides its coverage: the entry, its list node and its index slot.
constexpr size_t kEntryOverhead = 128;

} // namespace

GlyphCache&
GlyphCache::Default()
{
	static GlyphCache sCache;
	return sCache;
}

GlyphCache::GlyphCache(size_t byteLimit)
	:
	fByteLimit(byteLimit),
	fBytes(0),
	fRasterizations(0)
{
}

GlyphCache::~GlyphCache() = default;

size_t
GlyphCache::KeyHash::operator()(const Key& key) const
{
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

	std::lock_guard<std::mutex> locker(fLock);
	auto found = fIndex.find(key);
	if (found != fIndex.end()) {
		fEntries.splice(fEntries.begin(), fEntries, found->second);
		*glyph = found->second->glyph;
		return B_OK;
	}

	try {
		auto rasterized = std::make_shared<Glyph>();
		status_t status = face.Rasterize(index, size, rasterized.get());
		fRasterizations++;
		if (status == B_NO_MEMORY)
			return status;
		if (status != B_OK)
			*rasterized = Glyph();
		size_t bytes = rasterized->ByteSize() + kEntryOverhead;
		fEntries.push_front(Entry{key, rasterized, bytes});
		try {
			fIndex.emplace(key, fEntries.begin());
		} catch (...) {
			fEntries.pop_front();
			throw;
		}
		fBytes += bytes;
		*glyph = std::move(rasterized);
		_Trim();
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	return B_OK;
}

uint64
GlyphCache::RasterizationCount() const
{
	std::lock_guard<std::mutex> locker(fLock);
	return fRasterizations;
}

size_t
GlyphCache::ByteSize() const
{
	std::lock_guard<std::mutex> locker(fLock);
	return fBytes;
}

size_t
GlyphCache::EntryCount() const
{
	std::lock_guard<std::mutex> locker(fLock);
	return fEntries.size();
}

void
GlyphCache::Clear()
{
	std::lock_guard<std::mutex> locker(fLock);
	fIndex.clear();
	fEntries.clear();
	fBytes = 0;
	fRasterizations = 0;
}

// With fLock held. Drops from the least recently used end; the newest glyph goes too when it
// alone passes the limit (its caller still holds it).
void
GlyphCache::_Trim()
{
	while (fBytes > fByteLimit && !fEntries.empty()) {
		Entry& oldest = fEntries.back();
		fBytes -= oldest.bytes;
		fIndex.erase(oldest.key);
		fEntries.pop_back();
	}
}

} // namespace BPrivate
