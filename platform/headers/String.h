/// \file
/// BString: a byte string that owns its characters and always ends in a NUL.
///
/// Lengths and offsets count bytes. A BString holds no NUL byte of its own: text taken from a
/// C string ends at its first NUL, and a NUL character is neither added nor searched for.
/// Offsets and lengths outside the string are clamped to it, and a null C string counts as
/// empty. A BString is used by one thread at a time.
#ifndef _B_STRING_H
#define _B_STRING_H

#include <string>
#include <string_view>

#include <SupportDefs.h>

class B_EXPORT BString {
public:
	BString();
	BString(const char* string);
	BString(const char* string, int32 maxLength);
	BString(const BString& other);
	BString(BString&& other) noexcept;
	~BString();

	/// Never null: an empty string gives "".
	const char* String() const;
	int32 Length() const;
	bool IsEmpty() const;

	BString& operator=(const BString& other);
	BString& operator=(BString&& other) noexcept;
	BString& operator=(const char* string);
	BString& operator=(char c);
	/// A null string sets the string empty.
	BString& SetTo(const char* string);
	BString& SetTo(const char* string, int32 maxLength);
	BString& SetTo(const BString& other);

	BString& operator+=(const BString& other);
	BString& operator+=(const char* string);
	BString& operator+=(char c);
	BString& Append(const char* string, int32 maxLength);
	BString& Prepend(const char* string);
	BString& Truncate(int32 newLength);
	BString& Remove(int32 from, int32 length);

	/// Offset of the first (last) match at or after the offset, or B_ERROR; an empty pattern
	/// matches nowhere.
	int32 FindFirst(const char* string, int32 fromOffset = 0) const;
	int32 FindFirst(char c, int32 fromOffset = 0) const;
	int32 FindLast(const char* string) const;
	int32 FindLast(char c) const;

	/// Replaces every match at or after the offset; an empty pattern replaces nothing.
	BString& ReplaceAll(const char* pattern, const char* with, int32 fromOffset = 0);
	/// A NUL as pattern or replacement changes nothing.
	BString& ReplaceAll(char pattern, char with, int32 fromOffset = 0);

	/// Copies length bytes from fromOffset, clamped to the string, into `into`.
	BString& CopyInto(BString& into, int32 fromOffset, int32 length) const;
	/// Copies into a buffer without adding a NUL; the caller sizes the buffer.
	void CopyInto(char* into, int32 fromOffset, int32 length) const;

	/// NUL for an index outside the string.
	char operator[](int32 index) const;
	char ByteAt(int32 index) const;

	int Compare(const BString& other) const;
	bool operator==(const BString& other) const;
	bool operator==(const char* string) const;
	bool operator!=(const BString& other) const;
	bool operator!=(const char* string) const;
	bool operator<(const BString& other) const;

	std::string_view View() const;

private:
	std::string fString;
};

#endif
