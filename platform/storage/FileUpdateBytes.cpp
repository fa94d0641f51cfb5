// The bytes of a BFile's updates, which the BFile keeps for a caller that reads a whole file
// and writes it back over and over: the bytes read, and the bytes its last commit wrote. A file
// that still starts with the latter has not been written by anyone else since, which saves the
// caller parsing it again; and the two buffers trade places so that neither is allocated anew.
#include <File.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "FileState.h"

namespace {

// The buffers keep their room between updates up to this size.
const size_t kKeptBufferSize = 1024 * 1024;

void
Trim(std::vector<char>& buffer)
{
	if (buffer.capacity() > kKeptBufferSize)
		std::vector<char>().swap(buffer);
}

} // namespace

status_t
BFile::ReadUpdate(const void** bytes, size_t* size, off_t maxSize, bool* unchanged)
{
	if (bytes == nullptr || size == nullptr || maxSize < 0)
		return B_BAD_VALUE;
	if (fState->update == nullptr)
		return B_NO_INIT;
	if (!IsReadable())
		return B_NOT_ALLOWED;

	State& state = *fState;
	std::vector<char>& read = state.read;
	state.readThisUpdate = false;
	state.unchanged = false;
	try {
		// Unless the update knows the size, the file is taken to be as long as the last read
		// found it, with a byte to spare so that one read sees its end; only a file found
		// longer is asked.
		bool guessed = !state.update->statted;
		off_t wanted = guessed
			? std::min(off_t(std::max(read.size(), state.committed.size())), maxSize) + 1
			: state.update->info.st_size;
		size_t filled = 0;
		while (true) {
			if (!guessed && wanted > maxSize)
				return B_FILE_TOO_LARGE;
			// Dropped first when it must grow, so that a larger buffer copies nothing and gets
			// no room to spare; kept otherwise, so that only bytes it did not hold are cleared.
			if (filled == 0 && size_t(wanted) > read.capacity())
				std::vector<char>().swap(read);
			read.resize(size_t(wanted));
			while (filled < read.size()) {
				ssize_t got = Read(read.data() + filled, read.size() - filled);
				if (got < 0)
					return status_t(got);
				if (got == 0)
					break;
				filled += size_t(got);
				// A regular file gives less than was asked only at its end.
				if (guessed && filled < read.size())
					break;
			}
			if (!guessed || filled < read.size())
				break;
			off_t actual = 0;
			status_t status = GetSize(&actual);
			if (status != B_OK)
				return status;
			guessed = false;
			if (actual <= off_t(filled))
				break;
			wanted = actual;
		}
		read.resize(filled);
		if (off_t(filled) > maxSize)
			return B_FILE_TOO_LARGE;
	} catch (const std::bad_alloc&) {
		read.clear();
		return B_NO_MEMORY;
	}

	const std::vector<char>& committed = state.committed;
	state.unchanged = !committed.empty() && read.size() >= committed.size()
		&& std::memcmp(read.data(), committed.data(), committed.size()) == 0;
	state.readThisUpdate = true;
	*bytes = read.data();
	*size = read.size();
	if (unchanged != nullptr)
		*unchanged = state.unchanged;
	return B_OK;
}

const void*
BFile::CommittedBytes(size_t* size) const
{
	if (size != nullptr)
		*size = fState->committed.size();
	return fState->committed.empty() ? nullptr : fState->committed.data();
}

std::vector<char>*
BFile::UpdateBuffer()
{
	std::vector<char>& buffer = fState->unchanged ? fState->read : fState->committed;
	buffer.clear();
	Trim(buffer);
	return &buffer;
}

status_t
BFile::CommitUpdate()
{
	State& state = *fState;
	if (!state.readThisUpdate)
		return B_NO_INIT;
	// The file starts with the committed bytes, or holds the bytes read; the new ones are in
	// the other buffer. The update ends with the commit, and with it what its read found.
	bool unchanged = state.unchanged;
	std::vector<char>& made = unchanged ? state.read : state.committed;
	const std::vector<char>& current = unchanged ? state.committed : state.read;
	status_t status = CommitUpdate(made.data(), made.size(), current.data(), current.size());
	if (status != B_OK) {
		state.committed.clear();
		state.readThisUpdate = false;
		state.unchanged = false;
	} else if (unchanged)
		state.committed.swap(state.read);
	// The committed bytes are what the next update compares with; the others are room.
	Trim(state.read);
	return status;
}
