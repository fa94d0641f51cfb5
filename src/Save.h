// MSave: typed settings kept in files, one flattened message per file.
//
// Every call runs one whole cycle on the file it names: open the file (creating it when it is
// missing), read its message into the working message, read or change one field there, and
// write the whole working message back over the start of the file. Nothing but the working
// message is kept from one call to the next, and it is never emptied: a call whose file cannot
// be read works on what the last file held.
//
// A file that holds bytes other than a readable message is never written, nor is one that
// could not be opened at the start of the call; it keeps every byte. A file that is empty
// receives the working message, which is how a new settings file gets its first content.
// When the message written is shorter than the file, the old bytes after it stay; readers take
// only the one message at the start.
//
// An object is used by one thread at a time. Several objects or processes working on one file
// are not coordinated: each call writes the whole message it holds, so the last writer wins.
#ifndef VORN_SAVE_H
#define VORN_SAVE_H

#include <File.h>
#include <Message.h>
#include <Path.h>
#include <String.h>
#include <SupportDefs.h>

#include <vorn/Export.h>

class VORN_EXPORT MSave : public BMessage {
public:
	// The name is not used.
	MSave(const char* name);
	virtual ~MSave();

	// Each call takes the directory (the caller's path is never changed), the leaf name of the
	// file in it, and the field's name. A find adds the default when the working message holds
	// no value of its type under the name, then reads the value at index 0; the file written
	// afterwards contains the field.
	//
	// FindBool gives the out-value afterwards, 1 for true and 0 for false. FindFloat gives it
	// truncated toward zero, clamped to the int32 range (NaN gives 0); the full value is in the
	// out-value. When the name holds a value of another type the find fails, and the out-value
	// of FindBool and FindFloat holds what BMessage leaves after a failed find: false and 0, so
	// both give 0. FindString changes its value only when it succeeds.
	int32 FindBool(BPath directory, const char* file, const char* name, bool* value,
		bool defaultValue);
	int32 FindFloat(BPath directory, const char* file, const char* name, float* value,
		float defaultValue);
	// B_OK when the value was found and the file holds the working message afterwards;
	// otherwise the error of the open, the read, the write or the field.
	int32 FindString(BPath directory, const char* file, const char* name, BString* value,
		const char* defaultValue);

	// An add stores the value when the working message holds no value of its type under the
	// name, replaces the value at index 0 when replace is set, and changes nothing otherwise.
	// B_OK when the file holds the working message afterwards; otherwise the error of the open,
	// the read, the write or the field (B_BAD_TYPE when the name holds another type).
	int32 AddBool(BPath directory, const char* file, const char* name, bool value,
		bool replace);
	int32 AddFloat(BPath directory, const char* file, const char* name, float value,
		bool replace);
	int32 AddString(BPath directory, const char* file, const char* name, const char* value,
		bool replace);

private:
	template<typename FieldStep>
	VORN_HIDDEN status_t _RunCycle(BPath& directory, const char* file, FieldStep fieldStep);
	VORN_HIDDEN status_t _WriteBack(const char* path);

	BMessage fSettings;
	status_t fStatus;
	BFile fFile;
};

#endif
