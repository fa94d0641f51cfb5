// What a power cut can leave of one directory after a program's file-system calls, in the way
// of the ALICE study and CrashMonkey: the calls are recorded with strace, replayed on a model
// of the directory, and every state the disk may hold after a cut at any moment is built.
//
// The model of the disk, as the Linux file systems in use give it (and no kinder):
// - Changes to names (a file made by O_CREAT, linkat, rename, unlink) reach the disk in the
//   order they were made, so a cut keeps a prefix of those not yet made durable; fsync of the
//   directory makes all earlier ones durable.
// - A file's data and its size reach the disk apart from each other and from the names, in any
//   subset: a write may keep any of its 512-byte sectors (a sector is written whole or not at
//   all), a size may be kept without the data under it (it reads as zeros) and data without the
//   size that covers it (it is cut off). fsync or fdatasync of the file makes all of its earlier
//   data and size durable.
// - A cut keeps nothing of a call not yet made.
//
// Plain functions on values; used by one thread.
#ifndef VORN_TESTS_CRASH_STATES_H
#define VORN_TESTS_CRASH_STATES_H

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// The directory as a cut leaves it: each name's bytes.
using DirectoryState = std::map<std::string, std::string>;

// One call on the directory, as the model keeps it. Inodes are numbered from 0, the initial
// files first in name order; -1 is the directory.
struct CrashOperation {
	enum Kind {
		kName, // name now names inode (a create or a link)
		kRename, // name is moved to target
		kUnlink, // name is removed
		kWrite, // bytes at offset of inode
		kSize, // inode's size becomes size
		kSyncFile, // inode's data and size are durable
		kSyncNames, // the directory's names are durable
	};
	Kind kind;
	std::string name;
	std::string target;
	int inode = -1;
	uint64_t offset = 0;
	std::string bytes;
	uint64_t size = 0;

	bool IsNameChange() const { return kind == kName || kind == kRename || kind == kUnlink; }
};

struct Recording {
	// Empty on success, else why the trace could not be replayed (a call the model does not
	// know, made on a file of the directory).
	std::string error;
	int calls = 0;
	std::vector<CrashOperation> operations;
	DirectoryState initial;
};

// Runs arguments (a program and its arguments) under strace, with standardInput (a path, or
// empty for none), and records its calls on the files of directory, which holds initial
// before the run. The program's own exit status must be 0.
Recording record_calls(const std::string& directory, const std::vector<std::string>& arguments,
	const std::string& standardInput = "");

struct CrashState {
	DirectoryState directory;
	// Whether the cut came after the last call (the program had made all of them): what is
	// durable then is what the program may have promised.
	bool afterAll = false;
	// How the cut made it, for a failure's message.
	std::string description;
};

// Every distinct state a cut can leave, the initial and the final one among them. Where the
// calls not yet durable at a cut are too many to take every subset of, takes all the subsets
// that keep or drop one part, and sampleCount random ones drawn from random (seeded).
std::vector<CrashState> crash_states(const Recording& recording, uint32_t seed,
	int sampleCount = 200);

#endif
