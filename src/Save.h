/// \file
/// MSave: typed settings kept in files, one flattened message per file.
///
/// Every call runs one whole cycle on the file it names: open the file (creating it when it is
/// missing), read its message into the working message, read or change one field there, and
/// write the whole working message back. Nothing but the working message is kept from one call
/// to the next, and it is never emptied: a call whose file cannot be read works on what the last
/// file held.
///
/// Sharing a file: each cycle holds an advisory lock (flock) on the file from before its read to
/// after its write, so cycles on one file from any objects, threads or processes run one after
/// another and each reads what the last one wrote; vorn-settings set and remove take the same
/// lock. No lock is held between calls. A call waits at most B_FILE_LOCK_TIMEOUT (2 seconds) for
/// the cycles ahead of it, then gives up with B_TIMED_OUT and writes nothing. A cycle that
/// waited while another writer replaced the file by renaming a new one over it starts over on
/// the new file. Where the file system keeps no locks, cycles are not coordinated and the last
/// writer wins.
///
/// Crashes and power cuts: a process killed or a machine cut off at any moment leaves the file's
/// old message or its new one, never a mix, and a call that returns B_OK has its change on the
/// disk. A call that leaves the bytes as they were writes them over the start of the file again
/// with no sync, at any size: bytes rewritten as they were cannot tear. A change that lies
/// within one 512-byte sector of a file that does not grow is written there and synced, and so
/// is a message of one sector that grows a file that is not empty, once the new size is synced;
/// when the message is shorter than the file, the old bytes after it stay, and readers take
/// only the one message at the start. Any other change goes to a new file in the same directory,
/// with the old file's mode, synced, renamed over the old one, and the directory synced: that needs
/// write permission on the directory (the call fails and changes nothing without it), and leaves
/// hard links to the old file with the old content. The new file has no name until it is whole
/// (where the file system can make such a file) and is named ".name.vorn-new" only for the
/// rename; one that a process killed in that moment left is removed by the next call, but for
/// a call that finds the file as this object wrote it last and changes nothing. A full disk, or a
/// file size limit (RLIMIT_FSIZE), fails the call before a byte changes (B_DEVICE_FULL,
/// B_FILE_TOO_LARGE), and the process lives on.
///
/// A file that holds bytes other than a readable message is never written; it keeps every byte.
/// So is a file of only zero bytes, which no call leaves but a crash of a writer that did not
/// sync can. Neither is a file larger than 64 MiB, which is refused unread with
/// B_FILE_TOO_LARGE. A file that is empty receives the working message, which is how a new
/// settings file gets its first content. A file this process may read but not write (EACCES,
/// EROFS) gives the values it holds and is not written.
///
/// An object is used by one thread at a time.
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
	/// The name is not used.
	MSave(const char* name);
	virtual ~MSave();

	/// Each call takes the directory (the caller's path is never changed), the leaf name of the
	/// file in it, and the field's name. A find adds the default when the working message holds
	/// no value of its type under the name, then reads the value at index 0; the file written
	/// afterwards contains the field.
	///
	/// FindBool gives the out-value afterwards, 1 for true and 0 for false. FindFloat gives it
	/// truncated toward zero, clamped to the int32 range (NaN gives 0); the full value is in the
	/// out-value. When the name holds a value of another type the find fails, and the out-value
	/// of each find holds what BMessage leaves after a failed find: false, 0 and an empty
	/// string, so FindBool and FindFloat give 0.
	int32 FindBool(BPath directory, const char* file, const char* name, bool* value,
		bool defaultValue);
	int32 FindFloat(BPath directory, const char* file, const char* name, float* value,
		float defaultValue);
	/// B_OK when the value was found and the file holds the working message afterwards;
	/// otherwise the error of the open (for a file that can only be read, the error of opening
	/// it for writing), the lock (B_TIMED_OUT), the read, the write or the field.
	int32 FindString(BPath directory, const char* file, const char* name, BString* value,
		const char* defaultValue);

	/// An add stores the value when the working message holds no value of its type under the
	/// name, replaces the value at index 0 when replace is set, and changes nothing otherwise.
	/// B_OK when the file holds the working message afterwards; otherwise the error as for
	/// FindString (B_BAD_TYPE when the name holds another type).
	int32 AddBool(BPath directory, const char* file, const char* name, bool value, bool replace);
	int32 AddFloat(BPath directory, const char* file, const char* name, float value, bool replace);
	int32 AddString(BPath directory, const char* file, const char* name, const char* value,
		bool replace);

private:
	template<typename FieldStep>
	VORN_HIDDEN status_t _RunCycle(BPath& directory, const char* file, FieldStep fieldStep);
	template<typename FieldStep>
	VORN_HIDDEN status_t _RunCycleOnce(const char* path, FieldStep& fieldStep);
	VORN_HIDDEN status_t _Read(bool* holdsNothing, bool* asWritten);
	VORN_HIDDEN status_t _WriteBack(bool asWritten, bool changed);

	BMessage fSettings;
	status_t fStatus;
	/// Keeps the bytes the last cycle wrote, while the working message is what they say: a
	/// file that still starts with them need not be parsed, nor the unchanged message flattened
	/// again.
	BFile fFile;
};

#endif
