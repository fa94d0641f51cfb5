#include <String.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// The bytes of string up to its first NUL, at most maxLength of them; null gives none.
std::string_view
Bounded(const char* string, int32 maxLength)
{
	if (string == nullptr || maxLength <= 0)
		return {};
	// strnlen stops at maxLength, so string needs no terminator within those bytes.
	return std::string_view(string, strnlen(string, size_t(maxLength)));
}

std::string_view
Whole(const char* string)
{
	if (string == nullptr)
		return {};
	return std::string_view(string);
}

} // namespace

BString::BString()
{
}

BString::BString(const char* string) : fString(Whole(string))
{
}

BString::BString(const char* string, int32 maxLength) : fString(Bounded(string, maxLength))
{
}

BString::BString(const BString& other) : fString(other.fString)
{
}

BString::BString(BString&& other) noexcept : fString(std::move(other.fString))
{
	other.fString.clear();
}

BString::~BString()
{
}

const char*
BString::String() const
{
	return fString.c_str();
}

int32
BString::Length() const
{
	return int32(fString.size());
}

bool
BString::IsEmpty() const
{
	return fString.empty();
}

BString&
BString::operator=(const BString& other)
{
	if (this != &other)
		fString = other.fString;
	return *this;
}

BString&
BString::operator=(BString&& other) noexcept
{
	// Without this test a self-move would end with clear() emptying the string.
	if (this != &other) {
		fString = std::move(other.fString);
		other.fString.clear();
	}
	return *this;
}

BString&
BString::operator=(const char* string)
{
	return SetTo(string);
}

BString&
BString::operator=(char c)
{
	fString.clear();
	if (c != '\0')
		fString.push_back(c);
	return *this;
}

BString&
BString::SetTo(const char* string)
{
	// assign() copes with a string that points into fString itself.
	fString.assign(Whole(string));
	return *this;
}

BString&
BString::SetTo(const char* string, int32 maxLength)
{
	fString.assign(Bounded(string, maxLength));
	return *this;
}

BString&
BString::SetTo(const BString& other)
{
	return *this = other;
}

BString&
BString::operator+=(const BString& other)
{
	fString.append(other.fString);
	return *this;
}

BString&
BString::operator+=(const char* string)
{
	fString.append(Whole(string));
	return *this;
}

BString&
BString::operator+=(char c)
{
	if (c != '\0')
		fString.push_back(c);
	return *this;
}

BString&
BString::Append(const char* string, int32 maxLength)
{
	fString.append(Bounded(string, maxLength));
	return *this;
}

BString&
BString::Prepend(const char* string)
{
	// Copied first: string may point into fString.
	std::string prefix(Whole(string));
	fString.insert(0, prefix);
	return *this;
}

BString&
BString::Truncate(int32 newLength)
{
	if (newLength < 0)
		newLength = 0;
	// Only ever shortens: resize() to a greater length would pad with NUL bytes.
	if (size_t(newLength) < fString.size())
		fString.resize(size_t(newLength));
	return *this;
}

BString&
BString::Remove(int32 from, int32 length)
{
	// Remove(-2, 5) names offsets -2 to 2, of which 0 to 2 exist, so length becomes 3. The sum is
	// 64-bit because two large negative values would overflow int32.
	if (from < 0) {
		// The part before the string's start is not there to remove.
		length = int32(std::max<int64>(int64(length) + from, 0));
		from = 0;
	}
	if (length <= 0 || size_t(from) >= fString.size())
		return *this;
	fString.erase(size_t(from), size_t(length));
	return *this;
}

int32
BString::FindFirst(const char* string, int32 fromOffset) const
{
	std::string_view pattern = Whole(string);
	// std::string would find an empty pattern at any offset up to the end; here it is never found.
	if (pattern.empty())
		return B_ERROR;
	if (fromOffset < 0)
		fromOffset = 0;
	// The result counts from the start of the string, not from fromOffset; an offset past the end
	// finds nothing.
	size_t found = fString.find(pattern, size_t(fromOffset));
	return found == std::string::npos ? B_ERROR : int32(found);
}

int32
BString::FindFirst(char c, int32 fromOffset) const
{
	if (c == '\0')
		return B_ERROR;
	if (fromOffset < 0)
		fromOffset = 0;
	size_t found = fString.find(c, size_t(fromOffset));
	return found == std::string::npos ? B_ERROR : int32(found);
}

int32
BString::FindLast(const char* string) const
{
	std::string_view pattern = Whole(string);
	if (pattern.empty())
		return B_ERROR;
	size_t found = fString.rfind(pattern);
	return found == std::string::npos ? B_ERROR : int32(found);
}

int32
BString::FindLast(char c) const
{
	if (c == '\0')
		return B_ERROR;
	size_t found = fString.rfind(c);
	return found == std::string::npos ? B_ERROR : int32(found);
}

BString&
BString::ReplaceAll(const char* pattern, const char* with, int32 fromOffset)
{
	// Both are copied: either may point into fString.
	std::string search(Whole(pattern));
	std::string replacement(Whole(with));
	// An empty search would match without moving position on, and the loop below would never end.
	if (search.empty())
		return *this;
	if (fromOffset < 0)
		fromOffset = 0;
	if (size_t(fromOffset) >= fString.size())
		return *this;

	// Built in one pass; a replacement is never searched again.
	std::string result(fString, 0, size_t(fromOffset));
	size_t position = size_t(fromOffset);
	while (true) {
		// Replacing "ab" with "b" in "aabb": the match at 1 adds "a" and "b", position becomes 3,
		// and the tail adds "b", giving "abb".
		size_t found = fString.find(search, position);
		if (found == std::string::npos)
			break;
		result.append(fString, position, found - position);
		result.append(replacement);
		position = found + search.size();
	}
	result.append(fString, position, std::string::npos);
	fString = std::move(result);
	return *this;
}

BString&
BString::ReplaceAll(char pattern, char with, int32 fromOffset)
{
	// A NUL written into the string would end it early for readers of String().
	if (pattern == '\0' || with == '\0')
		return *this;
	if (fromOffset < 0)
		fromOffset = 0;
	for (size_t i = size_t(fromOffset); i < fString.size(); i++) {
		if (fString[i] == pattern)
			fString[i] = with;
	}
	return *this;
}

BString&
BString::CopyInto(BString& into, int32 fromOffset, int32 length) const
{
	if (fromOffset < 0) {
		length = int32(std::max<int64>(int64(length) + fromOffset, 0));
		fromOffset = 0;
	}
	if (length <= 0 || size_t(fromOffset) >= fString.size()) {
		into.fString.clear();
		return into;
	}
	// substr() first: into may be this string.
	std::string part = fString.substr(size_t(fromOffset), size_t(length));
	into.fString = std::move(part);
	return into;
}

void
BString::CopyInto(char* into, int32 fromOffset, int32 length) const
{
	if (into == nullptr)
		return;
	if (fromOffset < 0) {
		length = int32(std::max<int64>(int64(length) + fromOffset, 0));
		fromOffset = 0;
	}
	if (length <= 0 || size_t(fromOffset) >= fString.size())
		return;
	// Writes no terminator; into needs room for count bytes, and it is left untouched when the
	// range is empty.
	size_t count = std::min(size_t(length), fString.size() - size_t(fromOffset));
	memcpy(into, fString.data() + fromOffset, count);
}

char
BString::operator[](int32 index) const
{
	return ByteAt(index);
}

char
BString::ByteAt(int32 index) const
{
	if (index < 0 || size_t(index) >= fString.size())
		return '\0';
	return fString[size_t(index)];
}

int
BString::Compare(const BString& other) const
{
	// Bytes compare as unsigned values, so 0x80 and above sort after ASCII, and a prefix sorts
	// first.
	int result = fString.compare(other.fString);
	return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

bool
BString::operator==(const BString& other) const
{
	return fString == other.fString;
}

bool
BString::operator==(const char* string) const
{
	// Null counts as the empty string, so it equals an empty BString.
	return std::string_view(fString) == Whole(string);
}

bool
BString::operator!=(const BString& other) const
{
	return !(*this == other);
}

bool
BString::operator!=(const char* string) const
{
	return !(*this == string);
}

bool
BString::operator<(const BString& other) const
{
	return fString < other.fString;
}

std::string_view
BString::View() const
{
	// The view points into fString and is good only until the string changes or is destroyed.
	return fString;
}
