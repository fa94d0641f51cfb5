// Replacing a file whole and at once: the new bytes go to a new file in the same directory,
// which is renamed over the old one, so that a reader, and a process killed at any moment,
// sees the old content or the new bytes, never a mix. That needs write permission on the
// directory, not on the file.
#ifndef VORN_STORAGE_FILE_REPLACE_H
#define VORN_STORAGE_FILE_REPLACE_H

#include <cstddef>
#include <sys/types.h>

#include <SupportDefs.h>

namespace BPrivate {

// Where a replace failed: making the new file, filling it (owner, mode, bytes, sync), or
// renaming it over the old one.
enum class ReplaceStep {
	kCreate,
	kFill,
	kRename,
};

struct ReplaceOptions {
	// Given to the new file: the owner where allowed (only root may give a file away; for
	// anyone else the new file stays their own), -1 for none; then the mode.
	uid_t owner = uid_t(-1);
	gid_t group = gid_t(-1);
	mode_t mode = 0644;
	// The new file's bytes reach the disk before the rename publishes them, and the directory
	// after it, so that a power cut leaves the old file or the whole new one.
	bool sync = false;
	// The caller holds target's update lock (FileLock.h). The new file is then named
	// ".name.vorn-new" while it is renamed: only a holder of that lock makes that name, so one
	// found there was left by a writer that died, and is removed. Without the lock the name is
	// ".name.XXXXXX", made free.
	bool locked = false;
};

// Writes bytes to a new file beside target (the file itself, not a symbolic link to it) and
// renames it over target. Where the file system allows, the new file has no name while it is
// written (O_TMPFILE), so that a process killed meanwhile leaves nothing; it is named only when
// whole, just before the rename. Elsewhere it has that name from the start, and a process that
// dies while writing it leaves it behind (for the next locked replace to remove, see
// ReplaceOptions::locked). A file size limit (RLIMIT_FSIZE) that size passes fails the replace
// with B_FILE_TOO_LARGE before anything is written. On success *descriptor is
// the new file, open for reading and writing after the bytes. On failure target is untouched,
// no new file is left, and *failedStep (when given) says which step failed.
status_t replace_file(const char* target, const ReplaceOptions& options, const void* bytes,
	size_t size, int* descriptor, ReplaceStep* failedStep = nullptr);

// Removes the new file that a locked replace of target left when its writer died before the
// rename; call with target's update lock held.
void remove_dead_replacement(const char* target);

// B_FILE_TOO_LARGE when writing up to end (a file's size in bytes) would pass this process's
// file size limit, which would otherwise fail the write with a signal (SIGXFSZ) that ends the
// process; B_OK otherwise.
status_t check_file_size_limit(off_t end);

} // namespace BPrivate

#endif
