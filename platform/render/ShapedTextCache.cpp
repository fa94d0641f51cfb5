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

ShapedTextCache::ShapedTextCache(size_t byteLimit) : fLines(byteLimit), fShapings(0)
{
}

ShapedTextCache::~ShapedTextCache() = default;

size_t
ShapedTextCache::KeyHash::operator()(const KeyView& key) const
{
	return std::hash<std::string_view>()(key.text) ^ (size_t(key.face) * 0x9E3779B97F4A7C15ull);
}

status_t
ShapedTextCache::Lookup(const FontFace& primary, const char* text, size_t length,
	std::shared_ptr<const ShapedLine>* line)
{
	if (text == nullptr && length > 0)
		return B_BAD_VALUE;
	KeyView view{primary.Id(), std::string_view(text != nullptr ? text : "", length)};
	bool keep = length <= kMaxCachedTextLength;
	if (keep) {
		std::shared_ptr<const ShapedLine> found;
		try {
			found = fLines.Claim(view);
		} catch (const std::bad_alloc&) {
			return B_NO_MEMORY;
		}
		if (found != nullptr) {
			*line = std::move(found);
			return B_OK;
		}
	}

	// This thread shapes the line; others that need it meanwhile wait for it.
	try {
		auto shaped = std::make_shared<ShapedLine>();
		status_t status = shape_line(primary, text, length, shaped.get());
		if (status != B_OK) {
			if (keep)
				fLines.Release(view);
			return status;
		}
		fShapings++;
		if (keep) {
			size_t bytes
				= shaped->glyphs.capacity() * sizeof(ShapedGlyph) + length + kEntryOverhead;
			*line = fLines.Insert(Key{view.face, std::string(view.text)}, std::move(shaped), bytes);
		} else {
			*line = std::move(shaped);
		}
	} catch (const std::bad_alloc&) {
		if (keep)
			fLines.Release(view);
		return B_NO_MEMORY;
	}
	return B_OK;
}

uint64
ShapedTextCache::ShapingCount() const
{
	return fShapings.load();
}

void
ShapedTextCache::Clear()
{
	fLines.Clear();
	fShapings = 0;
}

} // namespace BPrivate
