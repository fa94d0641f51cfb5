/// \file
/// BMessage: a container of named fields, each holding any number of values of one type, plus a
/// 32-bit `what` code; and its flattened form, the bytes that settings files and other programs
/// of the platform exchange.
///
/// Fields keep the order in which they were first added. A message is used by one thread at a
/// time. Every call returns B_OK or an error and leaves the message as it was on failure:
/// B_BAD_VALUE for a null or empty name (or a name longer than 255 bytes) or a null out-value,
/// B_NAME_NOT_FOUND for a missing field, B_BAD_TYPE for a field of another type, and B_BAD_INDEX
/// for an index past the field's values.
///
/// A failed Find sets its out-value to the type's default value, as the platform does, so that
/// code reading it after a failure reads something defined: 0 for numbers, false, BPoint() and
/// BRect() (0, 0, -1, -1), a null string pointer or an empty BString. A failed FindData sets the
/// data pointer to null and the size to 0. FindMessage alone leaves its message as it was, as a
/// failed Unflatten does.
#ifndef _MESSAGE_H
#define _MESSAGE_H

#include <cstdint>
#include <memory>
#include <vector>

#include <DataIO.h>
#include <Point.h>
#include <Rect.h>
#include <String.h>
#include <SupportDefs.h>
#include <TypeConstants.h>

namespace BPrivate {
class MessageAccess;
}

class B_EXPORT BMessage {
public:
	uint32 what;

	BMessage();
	BMessage(uint32 what);
	BMessage(const BMessage& other);
	virtual ~BMessage();

	BMessage& operator=(const BMessage& other);

	/// Field inspection. GetInfo by index walks the fields of a type (B_ANY_TYPE for all) in
	/// order: B_BAD_INDEX past the last, B_BAD_TYPE when none has the type.
	status_t GetInfo(type_code typeRequested, int32 index, char** nameFound, type_code* typeFound,
		int32* countFound = nullptr) const;
	status_t GetInfo(const char* name, type_code* typeFound, int32* countFound = nullptr) const;
	status_t GetInfo(const char* name, type_code* typeFound, bool* fixedSize) const;
	int32 CountNames(type_code type) const;
	bool IsEmpty() const;
	status_t MakeEmpty();
	status_t RemoveName(const char* name);
	status_t RemoveData(const char* name, int32 index = 0);

	/// Writes a readable dump of the message to standard output.
	void PrintToStream() const;

	/// The flattened form: vorn writes the old little-endian form and reads the old form in
	/// either byte order and the newer native form. Flatten into a buffer smaller than
	/// FlattenedSize gives B_BAD_VALUE. Flatten to a stream writes the whole message with one
	/// Write call and puts the byte count in *size. Unflatten checks every count, size and offset
	/// against the bytes given: damaged input gives B_NOT_A_MESSAGE or B_BAD_DATA and leaves the
	/// message as it was; on success the message's whole previous content is replaced. From a
	/// stream it reads exactly one message and nothing after it; from a buffer, the message at
	/// its start, ignoring any bytes past the size the message claims.
	ssize_t FlattenedSize() const;
	status_t Flatten(char* buffer, ssize_t size) const;
	status_t Flatten(BDataIO* stream, ssize_t* size = nullptr) const;
	/// Flattens into *buffer, which then holds the message's bytes and nothing else, working out
	/// the size once. What the buffer held is dropped first, so a larger buffer copies nothing of
	/// it. A message larger than maxSize bytes (or than the form's 2 GB) is not flattened:
	/// B_BAD_VALUE, as for a null buffer, with the buffer empty; B_NO_MEMORY when it cannot grow.
	status_t Flatten(std::vector<char>* buffer, size_t maxSize = SIZE_MAX) const;
	status_t Unflatten(const char* buffer, ssize_t size);
	status_t Unflatten(BDataIO* stream);

	/// Raw values. A fixed-size field takes values of the first value's size only; isFixedSize
	/// and count matter only when the field is created (count is a hint for the values to come).
	/// Values of 0 bytes are refused (B_BAD_VALUE): no platform reader accepts them. Any other
	/// size is taken, for the known fixed-size types too: the platform's programs store six
	/// doubles as one 48-byte B_DOUBLE_TYPE value. A typed Find of a value longer than its type
	/// gives its first bytes, and of a shorter one B_BAD_DATA.
	status_t AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
		bool isFixedSize = true, int32 count = 1);
	status_t FindData(const char* name, type_code type, int32 index, const void** data,
		ssize_t* numBytes) const;
	status_t FindData(const char* name, type_code type, const void** data, ssize_t* numBytes) const;
	status_t ReplaceData(const char* name, type_code type, int32 index, const void* data,
		ssize_t numBytes);
	status_t ReplaceData(const char* name, type_code type, const void* data, ssize_t numBytes);
	bool HasData(const char* name, type_code type, int32 index = 0) const;

	status_t AddBool(const char* name, bool value);
	status_t AddInt8(const char* name, int8 value);
	status_t AddUInt8(const char* name, uint8 value);
	status_t AddInt16(const char* name, int16 value);
	status_t AddUInt16(const char* name, uint16 value);
	status_t AddInt32(const char* name, int32 value);
	status_t AddUInt32(const char* name, uint32 value);
	status_t AddInt64(const char* name, int64 value);
	status_t AddUInt64(const char* name, uint64 value);
	status_t AddFloat(const char* name, float value);
	status_t AddDouble(const char* name, double value);
	status_t AddString(const char* name, const char* string);
	status_t AddString(const char* name, const BString& string);
	status_t AddPoint(const char* name, BPoint point);
	status_t AddRect(const char* name, BRect rect);
	status_t AddMessage(const char* name, const BMessage* message);

	status_t FindBool(const char* name, bool* value) const;
	status_t FindBool(const char* name, int32 index, bool* value) const;
	status_t FindInt8(const char* name, int8* value) const;
	status_t FindInt8(const char* name, int32 index, int8* value) const;
	status_t FindUInt8(const char* name, uint8* value) const;
	status_t FindUInt8(const char* name, int32 index, uint8* value) const;
	status_t FindInt16(const char* name, int16* value) const;
	status_t FindInt16(const char* name, int32 index, int16* value) const;
	status_t FindUInt16(const char* name, uint16* value) const;
	status_t FindUInt16(const char* name, int32 index, uint16* value) const;
	status_t FindInt32(const char* name, int32* value) const;
	status_t FindInt32(const char* name, int32 index, int32* value) const;
	status_t FindUInt32(const char* name, uint32* value) const;
	status_t FindUInt32(const char* name, int32 index, uint32* value) const;
	status_t FindInt64(const char* name, int64* value) const;
	status_t FindInt64(const char* name, int32 index, int64* value) const;
	status_t FindUInt64(const char* name, uint64* value) const;
	status_t FindUInt64(const char* name, int32 index, uint64* value) const;
	status_t FindFloat(const char* name, float* value) const;
	status_t FindFloat(const char* name, int32 index, float* value) const;
	status_t FindDouble(const char* name, double* value) const;
	status_t FindDouble(const char* name, int32 index, double* value) const;
	/// The pointer stays valid until the field is changed or the message destroyed.
	status_t FindString(const char* name, const char** string) const;
	status_t FindString(const char* name, int32 index, const char** string) const;
	status_t FindString(const char* name, BString* string) const;
	status_t FindString(const char* name, int32 index, BString* string) const;
	status_t FindPoint(const char* name, BPoint* point) const;
	status_t FindPoint(const char* name, int32 index, BPoint* point) const;
	status_t FindRect(const char* name, BRect* rect) const;
	status_t FindRect(const char* name, int32 index, BRect* rect) const;
	status_t FindMessage(const char* name, BMessage* message) const;
	status_t FindMessage(const char* name, int32 index, BMessage* message) const;

	status_t ReplaceBool(const char* name, bool value);
	status_t ReplaceBool(const char* name, int32 index, bool value);
	status_t ReplaceInt8(const char* name, int8 value);
	status_t ReplaceInt8(const char* name, int32 index, int8 value);
	status_t ReplaceUInt8(const char* name, uint8 value);
	status_t ReplaceUInt8(const char* name, int32 index, uint8 value);
	status_t ReplaceInt16(const char* name, int16 value);
	status_t ReplaceInt16(const char* name, int32 index, int16 value);
	status_t ReplaceUInt16(const char* name, uint16 value);
	status_t ReplaceUInt16(const char* name, int32 index, uint16 value);
	status_t ReplaceInt32(const char* name, int32 value);
	status_t ReplaceInt32(const char* name, int32 index, int32 value);
	status_t ReplaceUInt32(const char* name, uint32 value);
	status_t ReplaceUInt32(const char* name, int32 index, uint32 value);
	status_t ReplaceInt64(const char* name, int64 value);
	status_t ReplaceInt64(const char* name, int32 index, int64 value);
	status_t ReplaceUInt64(const char* name, uint64 value);
	status_t ReplaceUInt64(const char* name, int32 index, uint64 value);
	status_t ReplaceFloat(const char* name, float value);
	status_t ReplaceFloat(const char* name, int32 index, float value);
	status_t ReplaceDouble(const char* name, double value);
	status_t ReplaceDouble(const char* name, int32 index, double value);
	status_t ReplaceString(const char* name, const char* string);
	status_t ReplaceString(const char* name, int32 index, const char* string);
	status_t ReplaceString(const char* name, const BString& string);
	status_t ReplaceString(const char* name, int32 index, const BString& string);
	status_t ReplacePoint(const char* name, BPoint point);
	status_t ReplacePoint(const char* name, int32 index, BPoint point);
	status_t ReplaceRect(const char* name, BRect rect);
	status_t ReplaceRect(const char* name, int32 index, BRect rect);
	status_t ReplaceMessage(const char* name, const BMessage* message);
	status_t ReplaceMessage(const char* name, int32 index, const BMessage* message);

	bool HasBool(const char* name, int32 index = 0) const;
	bool HasInt8(const char* name, int32 index = 0) const;
	bool HasUInt8(const char* name, int32 index = 0) const;
	bool HasInt16(const char* name, int32 index = 0) const;
	bool HasUInt16(const char* name, int32 index = 0) const;
	bool HasInt32(const char* name, int32 index = 0) const;
	bool HasUInt32(const char* name, int32 index = 0) const;
	bool HasInt64(const char* name, int32 index = 0) const;
	bool HasUInt64(const char* name, int32 index = 0) const;
	bool HasFloat(const char* name, int32 index = 0) const;
	bool HasDouble(const char* name, int32 index = 0) const;
	bool HasString(const char* name, int32 index = 0) const;
	bool HasPoint(const char* name, int32 index = 0) const;
	bool HasRect(const char* name, int32 index = 0) const;
	bool HasMessage(const char* name, int32 index = 0) const;

	/// The fields themselves; private to the platform.
	class Fields;

private:
	friend class BPrivate::MessageAccess;

	std::unique_ptr<Fields> fFields;
};

#endif
