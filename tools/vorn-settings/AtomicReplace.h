// Replacing a file whole and at once, so that a reader sees either the old bytes or the new ones
// and a failed write leaves the old file as it was.
//
// The new bytes go to a new file in the same directory, which takes the old file's owner and
// mode, reaches the disk, and is renamed over the old one, as the library's updates replace a
// file (storage/FileReplace.h): where the file system allows, the new file has no name until it
// is whole, so that an edit killed part-way leaves nothing behind. That needs write permission
// on the directory, not on the file.
#ifndef VORN_SETTINGS_ATOMIC_REPLACE_H
#define VORN_SETTINGS_ATOMIC_REPLACE_H

#include <span>
#include <string>
#include <sys/types.h>
#include <vector>

// The file a replace writes. For a symbolic link that is the file it points to, so that the link
// stays a link.
struct ReplaceTarget {
	std::string path;
	bool exists = false;
	// Of the existing file, kept by the new one.
	uid_t owner = 0;
	gid_t group = 0;
	mode_t mode = 0;
};

// Finds the file that replacing path writes: path itself, or the file a symbolic link at path
// points to. A missing path is a target that does not exist yet. Returns false with the reason in
// *error for a link to nothing, a directory, or anything but a regular file.
bool ResolveTarget(const std::string& path, ReplaceTarget* target, std::string* error);

// Replaces the target with bytes, all or nothing, on the disk when it returns (the new file
// synced before the rename, the directory after); a new file gets mode 0644 less the umask.
// locked says that the caller holds the target's update lock: a new file that a writer that
// died left beside it is then removed (storage/FileReplace.h). Returns false with the reason in
// *error, the target then untouched.
bool ReplaceFile(const ReplaceTarget& target, std::span<const char> bytes, bool locked,
	std::string* error);

#endif
