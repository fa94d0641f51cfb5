// Advisory locks for updates of one file by several processes: the wait for the lock is
// bounded, and a file that another updater replaced by renaming a new one over its path while
// this one waited is noticed, so that the update starts over on the new file.
//
// The lock is flock(2)'s: it belongs to the open file description, so two descriptors opened
// separately on one file exclude each other, in one process as in several, and closing the
// descriptor ends it. Updaters that replace a file by rename hold the lock on the old file
// until the rename is done.
#ifndef VORN_STORAGE_FILE_LOCK_H
#define VORN_STORAGE_FILE_LOCK_H

#include <sys/stat.h>

#include <SupportDefs.h>

#include "kernel/Timeout.h"

namespace BPrivate {

// Takes the lock on the open descriptor, exclusive or shared, trying until the deadline: B_OK;
// B_NOT_SUPPORTED where the file system keeps no locks (the caller goes on unlocked);
// B_TIMED_OUT; or the error. *waited (when given) tells whether another held the lock.
status_t lock_file(int descriptor, bool exclusive, const Deadline& deadline,
	bool* waited = nullptr);

// Whether path still names the file whose fstat(2), made once it was locked, is info. A file
// with no name left was replaced. A file with one name that was locked at once is taken as
// named: a rename over it would have taken that name (only a file that also has another name
// and was replaced in the moment between the open and the lock goes unseen). Otherwise the
// file is compared with what path names now, which costs a stat(2).
bool path_names_file(const char* path, const struct stat& info, bool waited);

// The longest wait for the lock that a call asking for timeout gets: timeout, or less where the
// environment variable VORN_FILE_LOCK_TIMEOUT_MS gives fewer milliseconds, so that a test of a
// held lock need not wait out the whole bound. Read once a process; it can only shorten a wait.
bigtime_t file_lock_timeout(bigtime_t timeout);

// Opens path with the open(2) flags (and mode for a new file), takes the lock (exclusive when
// the flags ask for writing, shared otherwise) and fstats the file into *info, starting over
// while the path comes to name another file, all within file_lock_timeout(timeout)
// microseconds. On success *descriptor is the open file and *locked says whether a lock is held;
// on failure nothing is open: the error of the open, the lock or the fstat, or B_TIMED_OUT.
// When statted is given, a file locked at once is not fstatted (it is taken as named, as
// path_names_file takes it, unless its fstat says otherwise later): *statted then says whether
// *info holds the file's fstat.
status_t open_locked_file(const char* path, int flags, mode_t mode, bigtime_t timeout,
	int* descriptor, struct stat* info, bool* locked, bool* statted = nullptr);

} // namespace BPrivate

#endif
