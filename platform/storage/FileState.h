// What a BFile keeps behind its one pointer: the descriptor it holds and how it was opened, the
// update it has begun, and the bytes of its updates, which outlive each update so that a caller
// who reads and writes one file over and over reuses their room and finds its own last write.
#ifndef VORN_STORAGE_FILE_STATE_H
#define VORN_STORAGE_FILE_STATE_H

#include <string>
#include <sys/stat.h>
#include <vector>

#include <File.h>

namespace BPrivate {

// What an update begun by SetToLocked knows of its file from the fstat made under the lock; for
// one begun by BeginUpdate, whether that fstat was made yet.
struct FileUpdate {
	std::string path;
	struct stat info;
	bool statted = true;
};

} // namespace BPrivate

class B_HIDDEN BFile::State {
public:
	~State() { delete update; }

	// The update is over, and with it what its read found; the bytes stay for the next one.
	void EndUpdate()
	{
		delete update;
		update = nullptr;
		readThisUpdate = false;
		unchanged = false;
	}

	int descriptor = -1;
	uint32 mode = 0;
	status_t status = B_NO_INIT;
	BPrivate::FileUpdate* update = nullptr;

	// What ReadUpdate read of the update's file.
	std::vector<char> read;
	// The bytes the last CommitUpdate() made the start of a file, while nothing has failed
	// since; empty when there are none.
	std::vector<char> committed;
	// Whether the update that is begun has read its file, and found it to start with the
	// committed bytes.
	bool readThisUpdate = false;
	bool unchanged = false;
};

#endif
