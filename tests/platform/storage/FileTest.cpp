#include <File.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <OS.h>

#include "support/TempDirectory.h"

namespace {

// Built from the whole range, so zero bytes inside the content survive; the tests of SetSize and
// Preallocate compare such content.
std::string
Text(const std::vector<unsigned char>& bytes)
{
	return std::string(bytes.begin(), bytes.end());
}

// The count includes ".", ".." and the descriptor opendir itself takes, so only the difference
// between two calls means anything. It is -1 when /proc cannot be read.
int
CountOpenDescriptors()
{
	DIR* directory = opendir("/proc/self/fd");
	if (directory == nullptr)
		return -1;
	int count = 0;
	while (readdir(directory) != nullptr)
		count++;
	closedir(directory);
	return count;
}

// The descriptor of this process that has path open, or -1.
int
DescriptorOf(const std::string& path)
{
	// Only descriptors below 1024 are looked at; a file open under a higher number would count as
	// not open.
	for (int descriptor = 0; descriptor < 1024; descriptor++) {
		std::string link = "/proc/self/fd/" + std::to_string(descriptor);
		char target[4096];
		ssize_t length = readlink(link.c_str(), target, sizeof(target));
		// readlink does not terminate the target, hence the explicit length. The match is exact,
		// so path must be absolute and spelled as the kernel resolves it, without symbolic links.
		if (length > 0 && std::string(target, size_t(length)) == path)
			return descriptor;
	}
	return -1;
}

// Runs body in a child process, which gets a while to finish before it is killed by an
// alarm; returns the child's exit code, or 1000 + the signal that ended it.
int
RunInChild(const std::function<int()>& body)
{
	pid_t child = fork();
	if (child < 0)
		return -1;
	if (child == 0) {
		// A body that hangs is ended by SIGALRM after 20 seconds, which the parent sees as 1014
		// (1000 + 14).
		alarm(20);
		// _exit leaves without running the exit handlers or flushing the output buffers copied
		// from the parent, which would otherwise print twice. Only the low 8 bits of body's result
		// reach the parent, so bodies return small numbers.
		_exit(body());
	}
	int status = 0;
	// A signal to the parent can interrupt the wait; it is taken up again so that the child is
	// still reaped.
	while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
	}
	if (WIFEXITED(status))
		return WEXITSTATUS(status);
	return 1000 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// GoogleTest makes a new fixture for each test, so each one starts with a TempDirectory of its
// own, and the leaf names the helpers take are relative to it.
class BFileTest : public testing::Test {
protected:
	std::string PathOf(const char* leaf) const { return fDirectory.File(leaf); }

	void Put(const char* leaf, const std::string& content)
	{
		WriteFileBytes(PathOf(leaf), std::vector<unsigned char>(content.begin(), content.end()));
	}

	std::string Content(const char* leaf) const { return Text(ReadFileBytes(PathOf(leaf))); }

	bool Exists(const char* leaf) const { return access(PathOf(leaf).c_str(), F_OK) == 0; }

	// Gives -1 when stat fails, which no real size equals.
	off_t SizeOf(const char* leaf) const
	{
		struct stat info;
		return stat(PathOf(leaf).c_str(), &info) == 0 ? info.st_size : -1;
	}

	TempDirectory fDirectory;
};

struct OpenCase {
	const char* name;
	// When true, the file holds "old" before the open; otherwise there is none.
	bool exists;
	uint32 openMode;
	status_t expected;
	// After the open; null when the file must not exist.
	const char* content;
	// Compared only when expected is B_OK. After a refused open Position must answer B_NO_INIT, so
	// the 0 in those rows stands for nothing.
	off_t position;
	bool readable;
	bool writable;
};

// Test names show the case's name rather than its bytes.
void
PrintTo(const OpenCase& openCase, std::ostream* stream)
{
	*stream << openCase.name;
}

const OpenCase kOpenCases[] = {
	{"ReadMissing", false, B_READ_ONLY, B_ENTRY_NOT_FOUND, nullptr, 0, false, false},
	{"ReadWriteMissing", false, B_READ_WRITE, B_ENTRY_NOT_FOUND, nullptr, 0, false, false},
	{"CreateMissing", false, B_READ_WRITE | B_CREATE_FILE, B_OK, "", 0, true, true},
	{"CreateKeepsExisting", true, B_READ_WRITE | B_CREATE_FILE, B_OK, "old", 0, true, true},
	{"ReadExisting", true, B_READ_ONLY, B_OK, "old", 0, true, false},
	{"WriteOnlyExisting", true, B_WRITE_ONLY, B_OK, "old", 0, false, true},
	{"EraseExisting", true, B_WRITE_ONLY | B_ERASE_FILE, B_OK, "", 0, false, true},
	{"CreateAndEraseExisting", true, B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE, B_OK, "", 0, true,
		true},
	{"FailIfExistsOnExisting", true, B_READ_WRITE | B_CREATE_FILE | B_FAIL_IF_EXISTS, B_FILE_EXISTS,
		"old", 0, false, false},
	{"FailIfExistsOnMissing", false, B_READ_WRITE | B_CREATE_FILE | B_FAIL_IF_EXISTS, B_OK, "", 0,
		true, true},
	{"FailIfExistsWithoutCreate", true, B_READ_WRITE | B_FAIL_IF_EXISTS, B_OK, "old", 0, true,
		true},
	{"OpenAtEnd", true, B_READ_WRITE | B_OPEN_AT_END, B_OK, "old", 3, true, true},
	// Erasing needs write access; the file is not cut.
	{"EraseReadOnlyRefused", true, B_READ_ONLY | B_ERASE_FILE, B_BAD_VALUE, "old", 0, false, false},
	{"BadAccessMode", true, B_ACCESS_MODE_MASK, B_BAD_VALUE, "old", 0, false, false},
};

class BFileOpenModeTest : public BFileTest, public testing::WithParamInterface<OpenCase> {};

// SetToLocked takes the open modes as SetTo does.
TEST_P(BFileOpenModeTest, OpenFollowsTheTable)
{
	const OpenCase& test = GetParam();
	// Both calls run within one test and share its directory, so each round removes the file and
	// builds the row's starting state again.
	for (bool locked : {false, true}) {
		SCOPED_TRACE(locked ? "SetToLocked" : "SetTo");
		unlink(PathOf("file").c_str());
		if (test.exists)
			Put("file", "old");

		// A new object each round, so nothing the other call left in it can show up in the checks.
		BFile file;
		if (locked)
			file.SetToLocked(PathOf("file").c_str(), test.openMode);
		else
			file.SetTo(PathOf("file").c_str(), test.openMode);
		EXPECT_EQ(test.expected, file.InitCheck());
		EXPECT_EQ(test.readable, file.IsReadable());
		EXPECT_EQ(test.writable, file.IsWritable());
		if (test.content == nullptr) {
			EXPECT_FALSE(Exists("file"));
		} else {
			EXPECT_EQ(test.content, Content("file"));
		}
		if (test.expected == B_OK) {
			EXPECT_EQ(test.position, file.Position());
		} else {
			EXPECT_EQ(B_NO_INIT, file.Position());
		}
	}
}

// The row's name ends the test's name, as in
// BFile/BFileOpenModeTest.OpenFollowsTheTable/ReadMissing. GoogleTest therefore needs names that
// are unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(BFile, BFileOpenModeTest, testing::ValuesIn(kOpenCases),
	[](const testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

TEST_F(BFileTest, OpenReportsBadPaths)
{
	Put("plain", "x");
	BFile file;
	EXPECT_EQ(B_BAD_VALUE, file.SetTo(nullptr, B_READ_ONLY));
	// InitCheck keeps the error of the last SetTo.
	EXPECT_EQ(B_BAD_VALUE, file.InitCheck());
	EXPECT_EQ(B_ENTRY_NOT_FOUND,
		file.SetTo(PathOf("missing/file").c_str(), B_READ_WRITE | B_CREATE_FILE));
	// B_CREATE_FILE makes the file alone, not the directories leading to it.
	EXPECT_FALSE(Exists("missing"));
	EXPECT_EQ(B_NOT_A_DIRECTORY, file.SetTo(PathOf("plain/file").c_str(), B_READ_ONLY));
	EXPECT_EQ(B_ENTRY_NOT_FOUND, file.SetTo("", B_READ_ONLY));
	// 300 characters is past the 255 bytes that common Linux file systems allow for one name.
	EXPECT_EQ(B_NAME_TOO_LONG,
		file.SetTo(PathOf(std::string(300, 'n').c_str()).c_str(), B_READ_WRITE | B_CREATE_FILE));
}

// The system lets a directory be opened for reading, so the read-only case needs a check of its
// own beyond a successful open. The descriptors are counted while the BFile still exists: a
// refused one must already have closed what it opened.
TEST_F(BFileTest, DirectoryIsNotAFile)
{
	const uint32 modes[] = {B_READ_ONLY, B_READ_WRITE, B_WRITE_ONLY, B_READ_WRITE | B_CREATE_FILE};
	int before = CountOpenDescriptors();
	for (uint32 mode : modes) {
		SCOPED_TRACE("mode " + std::to_string(mode));
		BFile file(fDirectory.Path().c_str(), mode);
		EXPECT_EQ(B_IS_A_DIRECTORY, file.InitCheck());
		EXPECT_EQ(before, CountOpenDescriptors());
	}
}

TEST_F(BFileTest, FifoIsRefusedWithoutWaiting)
{
	ASSERT_EQ(0, mkfifo(PathOf("fifo").c_str(), 0644));
	std::string path = PathOf("fifo");
	// In a child: an open that waits for a writer would otherwise hang the test.
	int result = RunInChild([&path]() {
		BFile file(path.c_str(), B_READ_ONLY);
		return file.InitCheck() == B_BAD_TYPE ? 0 : 1;
	});
	// 1 means another status than B_BAD_TYPE; 1014 means the open waited until the alarm.
	EXPECT_EQ(0, result);
}

// Not only regular files are accepted: a character device opens and takes writes, but has no room
// to reserve.
TEST_F(BFileTest, CharacterDeviceOpens)
{
	BFile file("/dev/null", B_READ_WRITE);
	ASSERT_EQ(B_OK, file.InitCheck());
	EXPECT_EQ(3, file.Write("abc", 3));
	EXPECT_EQ(B_NOT_SUPPORTED, file.Preallocate(100));
}

TEST_F(BFileTest, UnwritableFileIsPermissionDenied)
{
	Put("locked", "secret");
	ASSERT_EQ(0, chmod(PathOf("locked").c_str(), 0400));
	// Without write permission on the directory no new file can be made in it, which is what the
	// third open in the child runs into.
	ASSERT_EQ(0, chmod(fDirectory.Path().c_str(), 0555));
	std::string locked = PathOf("locked");
	std::string fresh = PathOf("fresh");

	// Root passes every permission check, so the child gives up its rights first.
	int result = RunInChild([&]() {
		if (geteuid() == 0) {
			// The groups go first: once setuid has given up root, the process may no longer change
			// them.
			if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
				return 10;
		}
		BFile file;
		if (file.SetTo(locked.c_str(), B_READ_WRITE) != B_PERMISSION_DENIED)
			return 1;
		// Permission has to be refused before anything is erased; the parent checks afterwards
		// that "secret" is still there.
		if (file.SetTo(locked.c_str(), B_WRITE_ONLY | B_ERASE_FILE) != B_PERMISSION_DENIED)
			return 2;
		if (file.SetTo(fresh.c_str(), B_READ_WRITE | B_CREATE_FILE) != B_PERMISSION_DENIED)
			return 3;
		return 0;
	});
	// Gives write permission back, without which an ordinary user could not remove the directory's
	// entries.
	chmod(fDirectory.Path().c_str(), 0700);
	EXPECT_EQ(0, result) << "1, 2, 3: the open that succeeded; 10: privileges not dropped";
	EXPECT_EQ("secret", Content("locked"));
	EXPECT_FALSE(Exists("fresh"));
}

TEST_F(BFileTest, AccessModeIsEnforced)
{
	Put("file", "abc");
	char buffer[4];

	BFile reading(PathOf("file").c_str(), B_READ_ONLY);
	ASSERT_EQ(B_OK, reading.InitCheck());
	EXPECT_EQ(B_NOT_ALLOWED, reading.Write("x", 1));
	EXPECT_EQ(B_NOT_ALLOWED, reading.WriteAt(0, "x", 1));
	EXPECT_EQ(B_NOT_ALLOWED, reading.SetSize(0));
	EXPECT_EQ(B_NOT_ALLOWED, reading.Preallocate(10));
	// The refused calls did no harm to the open file: the read still works, and gives 3 of the 4
	// bytes asked for because the file ends there.
	EXPECT_EQ(3, reading.Read(buffer, 4));

	BFile writing(PathOf("file").c_str(), B_WRITE_ONLY);
	ASSERT_EQ(B_OK, writing.InitCheck());
	EXPECT_EQ(B_NOT_ALLOWED, writing.Read(buffer, 1));
	EXPECT_EQ(B_NOT_ALLOWED, writing.ReadAt(0, buffer, 1));
	EXPECT_EQ("abc", Content("file"));
}

TEST_F(BFileTest, UnsetFileAnswersNoInit)
{
	BFile file;
	char buffer[1];
	off_t size = 0;
	EXPECT_EQ(B_NO_INIT, file.InitCheck());
	EXPECT_EQ(B_NO_INIT, file.Read(buffer, 1));
	EXPECT_EQ(B_NO_INIT, file.Write(buffer, 1));
	EXPECT_EQ(B_NO_INIT, file.ReadAt(0, buffer, 1));
	EXPECT_EQ(B_NO_INIT, file.WriteAt(0, buffer, 1));
	EXPECT_EQ(B_NO_INIT, file.Seek(0, SEEK_SET));
	EXPECT_EQ(B_NO_INIT, file.Position());
	EXPECT_EQ(B_NO_INIT, file.GetSize(&size));
	EXPECT_EQ(B_NO_INIT, file.SetSize(0));
	EXPECT_EQ(B_NO_INIT, file.Preallocate(1));
	EXPECT_EQ(B_NO_INIT, file.Sync());
	EXPECT_FALSE(file.IsReadable());
	EXPECT_FALSE(file.IsWritable());
}

TEST_F(BFileTest, DescriptorIsClosedOnRepointAndDestruction)
{
	Put("a", "aaa");
	Put("b", "bbb");
	// The baseline for the whole test: an open BFile must add exactly one descriptor to it, an
	// unset, failed or destroyed one none.
	int before = CountOpenDescriptors();
	ASSERT_GT(before, 0);
	{
		BFile file(PathOf("a").c_str(), B_READ_WRITE);
		ASSERT_EQ(B_OK, file.InitCheck());
		EXPECT_EQ(before + 1, CountOpenDescriptors());

		int descriptor = DescriptorOf(PathOf("a"));
		ASSERT_GE(descriptor, 0);
		// The descriptor must not be inherited by programs this process starts with exec.
		EXPECT_NE(0, fcntl(descriptor, F_GETFD) & FD_CLOEXEC);

		// Goes to b, a, b, so each step leaves a different file than it opens and the loop ends on
		// b; that is why nothing has a open afterwards.
		for (int i = 0; i < 3; i++) {
			ASSERT_EQ(B_OK, file.SetTo(PathOf(i % 2 == 0 ? "b" : "a").c_str(), B_READ_ONLY));
			EXPECT_EQ(before + 1, CountOpenDescriptors());
		}
		EXPECT_EQ(-1, DescriptorOf(PathOf("a")));

		// A failed open leaves no file held.
		EXPECT_EQ(B_ENTRY_NOT_FOUND, file.SetTo(PathOf("missing").c_str(), B_READ_ONLY));
		EXPECT_EQ(before, CountOpenDescriptors());
		EXPECT_FALSE(file.IsReadable());

		ASSERT_EQ(B_OK, file.SetTo(PathOf("a").c_str(), B_READ_ONLY));
		file.Unset();
		EXPECT_EQ(before, CountOpenDescriptors());
		// Opened once more so that the destructor at the end of the block has a descriptor to
		// close.
		ASSERT_EQ(B_OK, file.SetTo(PathOf("a").c_str(), B_READ_ONLY));
	}
	EXPECT_EQ(before, CountOpenDescriptors());
}

TEST_F(BFileTest, RepointingStartsAtTheBeginning)
{
	Put("file", "0123456789");
	BFile file(PathOf("file").c_str(), B_READ_WRITE);
	char buffer[4] = {};
	ASSERT_EQ(4, file.Read(buffer, 4));
	ASSERT_EQ(4, file.Position());

	// The same file again, now with B_CREATE_FILE: the position returns from 4 to 0 and the
	// content stays, so writing "ab" replaces just the first two digits.
	ASSERT_EQ(B_OK, file.SetTo(PathOf("file").c_str(), B_READ_WRITE | B_CREATE_FILE));
	EXPECT_EQ(0, file.Position());
	EXPECT_EQ(2, file.Write("ab", 2));
	EXPECT_EQ("ab23456789", Content("file"));
}

TEST_F(BFileTest, PositionedCallsLeaveThePositionAlone)
{
	BFile file(PathOf("file").c_str(), B_READ_WRITE | B_CREATE_FILE);
	ASSERT_EQ(B_OK, file.InitCheck());
	EXPECT_EQ(6, file.Write("abcdef", 6));
	EXPECT_EQ(6, file.Position());
	// Puts "XY" over "bc", giving "aXYdef", while the position stays at 6, where Write left it.
	EXPECT_EQ(2, file.WriteAt(1, "XY", 2));
	EXPECT_EQ(6, file.Position());
	char buffer[8] = {};
	// A read that reaches the end gives what is there: 3 bytes from offset 3 of 6. One that starts
	// past the end gives 0, not an error, while a negative offset is refused.
	EXPECT_EQ(3, file.ReadAt(3, buffer, 8));
	EXPECT_EQ("def", std::string(buffer, 3));
	EXPECT_EQ(0, file.ReadAt(100, buffer, 8));
	EXPECT_EQ(B_BAD_VALUE, file.ReadAt(-1, buffer, 1));
	EXPECT_EQ(B_BAD_VALUE, file.WriteAt(-1, buffer, 1));
	EXPECT_EQ(6, file.Position());
	EXPECT_EQ("aXYdef", Content("file"));
}

// B_OPEN_AT_END appends: each write goes to the end as it is then, so two writers opened so
// never overwrite each other, and WriteAt appends too.
TEST_F(BFileTest, OpenAtEndAppends)
{
	Put("file", "abc");
	BFile first(PathOf("file").c_str(), B_READ_WRITE | B_OPEN_AT_END);
	BFile second(PathOf("file").c_str(), B_WRITE_ONLY | B_OPEN_AT_END);
	ASSERT_EQ(B_OK, first.InitCheck());
	ASSERT_EQ(B_OK, second.InitCheck());
	EXPECT_EQ(3, first.Position());
	EXPECT_EQ(2, first.Write("de", 2));
	EXPECT_EQ(2, second.Write("fg", 2));
	EXPECT_EQ(1, first.Write("h", 1));
	EXPECT_EQ(1, second.WriteAt(0, "i", 1));
	ASSERT_EQ(0, first.Seek(0, SEEK_SET));
	EXPECT_EQ(1, first.Write("j", 1));
	EXPECT_EQ("abcdefghij", Content("file"));
}

TEST_F(BFileTest, SeekFollowsTheTable)
{
	Put("file", "0123456789");
	BFile file(PathOf("file").c_str(), B_READ_ONLY);
	ASSERT_EQ(B_OK, file.InitCheck());
	// The file has 10 bytes, so from SEEK_END -2 gives 8, 5 gives 15 (past the end is allowed) and
	// -11 would give -1, which is refused. The last row has a mode that is none of the three.
	struct {
		off_t start;
		off_t offset;
		uint32 mode;
		off_t expected;
	} cases[] = {
		{0, 4, SEEK_SET, 4},
		{3, 4, SEEK_CUR, 7},
		{3, -3, SEEK_CUR, 0},
		{0, -2, SEEK_END, 8},
		{0, 5, SEEK_END, 15},
		{0, -1, SEEK_SET, B_BAD_VALUE},
		{3, -4, SEEK_CUR, B_BAD_VALUE},
		{0, -11, SEEK_END, B_BAD_VALUE},
		{0, 1, 7, B_BAD_VALUE},
	};
	for (const auto& test : cases) {
		SCOPED_TRACE("start " + std::to_string(test.start) + " offset "
			+ std::to_string(test.offset) + " mode " + std::to_string(test.mode));
		ASSERT_EQ(test.start, file.Seek(test.start, SEEK_SET));
		EXPECT_EQ(test.expected, file.Seek(test.offset, test.mode));
		// Error codes are negative, so expected >= 0 marks a seek that worked; a refused one must
		// leave the position at start.
		EXPECT_EQ(test.expected >= 0 ? test.expected : test.start, file.Position());
	}
	char byte;
	// Each digit in the file equals its offset, so the byte read shows where the seek really went.
	ASSERT_EQ(8, file.Seek(-2, SEEK_END));
	EXPECT_EQ(1, file.Read(&byte, 1));
	EXPECT_EQ('8', byte);
}

TEST_F(BFileTest, SetSizeCutsAndGrowsWithZeros)
{
	Put("file", "abcdef");
	BFile file(PathOf("file").c_str(), B_READ_WRITE);
	off_t size = 0;
	ASSERT_EQ(B_OK, file.GetSize(&size));
	EXPECT_EQ(6, size);
	EXPECT_EQ(B_OK, file.SetSize(2));
	// Growing again after the cut must give zeros, not the old "cd": "abcdef" becomes "ab", then
	// "ab" and two zero bytes.
	EXPECT_EQ(B_OK, file.SetSize(4));
	EXPECT_EQ(B_BAD_VALUE, file.SetSize(-1));
	EXPECT_EQ(B_BAD_VALUE, file.GetSize(nullptr));
	ASSERT_EQ(B_OK, file.GetSize(&size));
	EXPECT_EQ(4, size);
	EXPECT_EQ(std::string("ab\0\0", 4), Content("file"));
	EXPECT_EQ(B_OK, file.Sync());
}

TEST_F(BFileTest, PreallocateGrowsAndKeepsTheBytes)
{
	Put("file", "keep");
	BFile file(PathOf("file").c_str(), B_READ_WRITE);
	ASSERT_EQ(B_OK, file.InitCheck());
	const off_t size = 256 * 1024;
	ASSERT_EQ(B_OK, file.Preallocate(size));
	EXPECT_EQ(0, file.Position());

	// st_blocks counts units of 512 bytes whatever the file system's block size, so 256 KiB needs
	// at least 512 of them.
	struct stat info;
	ASSERT_EQ(0, stat(PathOf("file").c_str(), &info));
	EXPECT_EQ(size, info.st_size);
	// The room is taken, not just promised by a hole.
	EXPECT_GE(off_t(info.st_blocks) * 512, size);

	std::string content = Content("file");
	EXPECT_EQ("keep", content.substr(0, 4));
	EXPECT_EQ(std::string(size_t(size) - 4, '\0'), content.substr(4));

	// A file that is long enough already is neither cut nor changed.
	EXPECT_EQ(B_OK, file.Preallocate(10));
	EXPECT_EQ(B_OK, file.Preallocate(0));
	EXPECT_EQ(size, SizeOf("file"));
	EXPECT_EQ(B_BAD_VALUE, file.Preallocate(-1));
}

TEST_F(BFileTest, PreallocateFillsHoles)
{
	Put("file", "keep");
	// Lengthens the 4-byte file to 256 KiB without writing, which leaves a hole where the file
	// system supports them.
	ASSERT_EQ(0, truncate(PathOf("file").c_str(), 256 * 1024));
	BFile file(PathOf("file").c_str(), B_READ_WRITE);
	// The file is already longer than asked, so looking at its size alone would not do: the first
	// 128 KiB need real blocks (256 units of 512 bytes), and the size must stay at 256 KiB.
	ASSERT_EQ(B_OK, file.Preallocate(128 * 1024));
	struct stat info;
	ASSERT_EQ(0, stat(PathOf("file").c_str(), &info));
	EXPECT_EQ(256 * 1024, info.st_size);
	EXPECT_GE(off_t(info.st_blocks) * 512, 128 * 1024) << "the hole is still there";
	EXPECT_EQ("keep", Content("file").substr(0, 4));
}

// One locked update excludes another on the same file, from any descriptor; readers share.
TEST_F(BFileTest, LockedUpdatesExcludeEachOther)
{
	Put("file", "content");
	std::string path = PathOf("file");
	BFile first;
	off_t size = -1;
	// The size comes back with the lock, 7 for "content"; it starts at -1 so that an unset result
	// would show.
	ASSERT_EQ(B_OK, first.SetToLocked(path.c_str(), B_READ_WRITE, B_FILE_LOCK_TIMEOUT, &size));
	EXPECT_EQ(7, size);

	// A second BFile in the same process must be kept out too, so the lock has to belong to the
	// open file and not to the process, as classic fcntl record locks do.
	BFile second;
	bigtime_t start = system_time();
	// Timeouts are in microseconds: this waits a tenth of a second before giving up, and 0 gives
	// up without waiting.
	EXPECT_EQ(B_TIMED_OUT, second.SetToLocked(path.c_str(), B_READ_WRITE, 100000));
	EXPECT_GE(system_time() - start, 100000);
	// Giving up on the lock leaves no file open.
	EXPECT_EQ(B_NO_INIT, second.Position());
	// A reader is kept out as well while an update holds the file.
	EXPECT_EQ(B_TIMED_OUT, second.SetToLocked(path.c_str(), B_READ_ONLY, 0));
	// A plain open is not an update and does not wait.
	EXPECT_EQ(B_OK, second.SetTo(path.c_str(), B_READ_ONLY));

	first.Unset();
	EXPECT_EQ(B_OK, second.SetToLocked(path.c_str(), B_READ_ONLY, 0));
	BFile third;
	EXPECT_EQ(B_OK, third.SetToLocked(path.c_str(), B_READ_ONLY, 0));
	// Two readers now hold the file together, and either is enough to keep an update out.
	EXPECT_EQ(B_TIMED_OUT, first.SetToLocked(path.c_str(), B_READ_WRITE, 0));

	EXPECT_EQ(B_IS_A_DIRECTORY, first.SetToLocked(fDirectory.Path().c_str(), B_READ_ONLY, 0));
	// SetTo accepts this device, but an update can only be begun on a regular file.
	EXPECT_EQ(B_BAD_TYPE, first.SetToLocked("/dev/null", B_READ_WRITE, 0));
	// second and third still hold their locks, yet the answer is B_BAD_VALUE: a negative timeout
	// is refused as an argument, not taken as one that ran out.
	EXPECT_EQ(B_BAD_VALUE, first.SetToLocked(path.c_str(), B_READ_WRITE, -1));
}

// CommitUpdate writes a page in place, keeping stale bytes after it, and anything longer into
// a new file with the old one's mode that replaces it, through a symbolic link to it too; both
// release the lock.
TEST_F(BFileTest, CommitUpdateWritesInPlaceOrReplaces)
{
	std::string path = PathOf("file");
	Put("file", std::string(5000, 'o'));
	ASSERT_EQ(0, chmod(path.c_str(), 0640));
	ASSERT_EQ(0, symlink("file", PathOf("link").c_str()));
	struct stat before;
	ASSERT_EQ(0, stat(path.c_str(), &before));

	BFile file;
	ASSERT_EQ(B_OK, file.SetToLocked(PathOf("link").c_str(), B_READ_WRITE));
	EXPECT_EQ(B_OK, file.CommitUpdate("new", 3));
	// 3 new bytes and 4997 old ones: the length stays 5000, so whoever reads the file must know
	// where the valid part ends.
	EXPECT_EQ("new" + std::string(4997, 'o'), Content("file"));
	EXPECT_EQ(3, file.Position());
	BFile other;
	// file is still open here, so it is the commit, not the closing, that gave up the lock.
	EXPECT_EQ(B_OK, other.SetToLocked(path.c_str(), B_READ_WRITE, 0)) << "still locked";
	other.Unset();

	std::string longer(10000, 'n');
	ASSERT_EQ(B_OK, file.SetToLocked(PathOf("link").c_str(), B_READ_WRITE));
	EXPECT_EQ(B_OK, file.CommitUpdate(longer.data(), longer.size()));
	EXPECT_EQ(longer, Content("file"));
	struct stat after;
	ASSERT_EQ(0, lstat(path.c_str(), &after));
	// A different inode shows that the long content went into a new file put under the old name.
	EXPECT_NE(before.st_ino, after.st_ino);
	EXPECT_EQ(after.st_mode & 07777, 0640u);
	// lstat looks at the link itself: the replacement must happen at the file it points to, not
	// overwrite the link.
	ASSERT_EQ(0, lstat(PathOf("link").c_str(), &after));
	EXPECT_TRUE(S_ISLNK(after.st_mode));
	EXPECT_EQ(B_OK, other.SetToLocked(path.c_str(), B_READ_WRITE, 0)) << "still locked";
	other.Unset();
	// After the replacement the BFile refers to the new file with its position at the end, so this
	// byte follows the 10000 others.
	EXPECT_EQ(1, file.Write("!", 1));
	EXPECT_EQ(longer + "!", Content("file"));

	// The file is still open for writing, but the commit ended the update; another needs
	// SetToLocked again.
	EXPECT_EQ(B_NO_INIT, file.CommitUpdate("x", 1)) << "an update that was not begun";
	ASSERT_EQ(B_OK, file.SetToLocked(path.c_str(), B_READ_ONLY));
	EXPECT_EQ(B_NOT_ALLOWED, file.CommitUpdate("x", 1));
}

// Given what the caller read, CommitUpdate writes in place only what no power cut can tear: the
// file's own bytes at any size, a change within one 512-byte sector of a file that does not
// grow (its stale tail kept), and a message of one sector that grows a file that is not empty;
// anything else replaces the file with exactly the new bytes. Each removes the new file that a
// writer that died left beside the file.
TEST_F(BFileTest, CommitUpdateWritesInPlaceOnlyWhatCannotTear)
{
	auto changed = [](std::string text, std::initializer_list<size_t> positions) {
		for (size_t position : positions)
			text[position] = '!';
		return text;
	};
	std::string page(10000, 'o');
	std::string sector(600, 's');
	struct Case {
		const char* name;
		std::string before;
		std::string bytes;
		bool inPlace;
	} cases[] = {
		{"the same bytes", page, page, true},
		{"a prefix of the same bytes", page, page.substr(0, 3000), true},
		{"one changed sector", page, changed(page, {5000, 5100}), true},
		{"a shorter change within a sector", sector, changed(sector.substr(0, 100), {0}), true},
		{"two changed sectors", page, changed(page, {100, 5000}), false},
		{"a change across a sector's end", page, changed(page, {511, 512}), false},
		{"growth within a sector", "short", "short and longer", true},
		{"growth past a sector", sector.substr(0, 500), sector, false},
		{"an empty file", "", "first", false},
	};
	for (const Case& testCase : cases) {
		SCOPED_TRACE(testCase.name);
		std::string path = PathOf("file");
		Put("file", testCase.before);
		Put(".file.vorn-new", "left by a writer that died");
		struct stat before;
		ASSERT_EQ(0, stat(path.c_str(), &before));

		BFile file;
		ASSERT_EQ(B_OK, file.SetToLocked(path.c_str(), B_READ_WRITE));
		ASSERT_EQ(B_OK,
			file.CommitUpdate(testCase.bytes.data(), testCase.bytes.size(), testCase.before.data(),
				testCase.before.size()));
		struct stat after;
		ASSERT_EQ(0, stat(path.c_str(), &after));
		EXPECT_EQ(before.st_ino == after.st_ino, testCase.inPlace);
		std::string expected = testCase.bytes;
		if (testCase.inPlace && testCase.before.size() > expected.size())
			expected += testCase.before.substr(expected.size());
		EXPECT_EQ(Content("file"), expected);
		EXPECT_FALSE(Exists(".file.vorn-new")) << "a dead writer's new file is left";
	}

	// The caller's own last bytes, found again, need no look for a dead writer's file.
	std::string path = PathOf("file");
	Put("file", page);
	Put(".file.vorn-new", "left by a writer that died");
	BFile file;
	ASSERT_EQ(B_OK, file.SetToLocked(path.c_str(), B_READ_WRITE));
	ASSERT_EQ(B_OK, file.CommitUpdate(page.data(), page.size(), page.data(), page.size()));
	EXPECT_EQ(Content("file"), page);
	EXPECT_TRUE(Exists(".file.vorn-new"));
}

// An update begun with BeginUpdate asks nothing of a file locked at once: bytes it read go back
// through the locked descriptor, even into a file renamed away meanwhile, and never into the one
// renamed over the path; a change asks then, and finds the rename (B_INTERRUPTED, the file as it
// was) or a file that is not regular (B_BAD_TYPE).
TEST_F(BFileTest, BeginUpdateAsksForTheFileOnlyForAChange)
{
	std::string path = PathOf("file");
	Put("file", "old content");
	BFile file;
	ASSERT_EQ(B_OK, file.BeginUpdate(path.c_str(), B_READ_WRITE));
	char buffer[64];
	ASSERT_EQ(11, file.Read(buffer, sizeof(buffer)));
	EXPECT_EQ(B_OK, file.CommitUpdate(buffer, 11, buffer, 11));
	EXPECT_EQ("old content", Content("file"));
	BFile other;
	EXPECT_EQ(B_OK, other.SetToLocked(path.c_str(), B_READ_WRITE, 0)) << "still locked";
	other.Unset();

	// Renamed over while the update holds the old file: as if it came between open and lock.
	ASSERT_EQ(B_OK, file.BeginUpdate(path.c_str(), B_READ_WRITE));
	ASSERT_EQ(11, file.Read(buffer, sizeof(buffer)));
	Put("new", "new content");
	ASSERT_EQ(0, rename(PathOf("new").c_str(), path.c_str()));
	EXPECT_EQ(B_INTERRUPTED, file.CommitUpdate("changed", 7, buffer, 11));
	EXPECT_EQ(B_OK, file.CommitUpdate(buffer, 11, buffer, 11));
	EXPECT_EQ("new content", Content("file"));

	EXPECT_EQ(B_IS_A_DIRECTORY, file.BeginUpdate(fDirectory.Path().c_str(), B_READ_WRITE, 0));
	ASSERT_EQ(B_OK, file.BeginUpdate("/dev/null", B_READ_WRITE, 0));
	EXPECT_EQ(B_BAD_TYPE, file.CommitUpdate("x", 1, nullptr, 0));
	file.Unset();
}

// The new file that replaces a long content keeps the old one's owner and its whole mode, the
// set-user-ID bit too, when root replaces it; a user who may not give files away replaces one
// he does not own (in a directory he may write) with a file of his own, and leaves nothing else.
TEST_F(BFileTest, ReplacedFileKeepsOwnerAndMode)
{
	// The entry lives in static storage that a later passwd lookup may overwrite, so no such call
	// may come between here and its last use.
	struct passwd* nobody = getpwnam("nobody");
	ASSERT_NE(nobody, nullptr) << "no user nobody (Debian package base-passwd)";
	ASSERT_EQ(geteuid(), 0u) << "giving a file to nobody needs root";
	std::string path = PathOf("file");
	std::string longer(10000, 'n');

	Put("file", "old");
	ASSERT_EQ(0, chown(path.c_str(), nobody->pw_uid, nobody->pw_gid));
	// The mode is set after the owner, since a change of owner clears the set-user-ID bit.
	ASSERT_EQ(0, chmod(path.c_str(), 04750));
	BFile file;
	ASSERT_EQ(B_OK, file.SetToLocked(path.c_str(), B_READ_WRITE));
	ASSERT_EQ(B_OK, file.CommitUpdate(longer.data(), longer.size()));
	struct stat after;
	ASSERT_EQ(0, stat(path.c_str(), &after));
	EXPECT_EQ(after.st_uid, nobody->pw_uid);
	EXPECT_EQ(after.st_gid, nobody->pw_gid);
	EXPECT_EQ(after.st_mode & 07777, 04750u);
	file.Unset();

	ASSERT_EQ(0, chown(path.c_str(), 0, 0));
	// The file belongs to root again, but anyone may write it, and with the directory's 0777
	// anyone may also put another file in its place.
	ASSERT_EQ(0, chmod(path.c_str(), 0666));
	ASSERT_EQ(0, chmod(fDirectory.Path().c_str(), 0777));
	pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0) {
		// The group changes first, while the process still has the right to do so.
		if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
			_exit(10);
		BFile mine;
		if (mine.SetToLocked(path.c_str(), B_READ_WRITE) != B_OK)
			_exit(1);
		_exit(mine.CommitUpdate(longer.data(), longer.size()) == B_OK ? 0 : 2);
	}
	int status = 0;
	ASSERT_EQ(waitpid(child, &status, 0), child);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
		<< "1: no lock; 2: the commit failed; 10: cannot become nobody";
	ASSERT_EQ(0, stat(path.c_str(), &after));
	// The owner is now nobody: a user without root's rights cannot keep root as owner, and the
	// commit must succeed all the same.
	EXPECT_EQ(after.st_uid, nobody->pw_uid);
	EXPECT_EQ(after.st_mode & 07777, 0666u);
	EXPECT_EQ(longer, Content("file"));
	// Counts what is left in the directory, so that a temporary file forgotten by the commit would
	// be noticed.
	DIR* directory = opendir(fDirectory.Path().c_str());
	ASSERT_NE(directory, nullptr);
	int entries = 0;
	while (readdir(directory) != nullptr)
		entries++;
	closedir(directory);
	EXPECT_EQ(entries, 3) << "., .. and the file";
}

TEST_F(BFileTest, PreallocatePastTheFileSizeLimitFailsCleanly)
{
	Put("file", "keep these bytes");
	std::string path = PathOf("file");
	int result = RunInChild([&path]() {
		// By default SIGXFSZ ends a process that goes past its file size limit; ignored, the
		// system call fails with an error instead.
		signal(SIGXFSZ, SIG_IGN);
		// The limit covers the whole process and, with the hard limit lowered too, an ordinary
		// user could not raise it again, so it is set only in the child.
		struct rlimit limit = {4096, 4096};
		if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
			return 10;
		BFile file(path.c_str(), B_READ_WRITE);
		if (file.InitCheck() != B_OK)
			return 11;
		if (file.Preallocate(1024 * 1024) != B_FILE_TOO_LARGE)
			return 1;
		// Within the limit it still works.
		if (file.Preallocate(4096) != B_OK)
			return 2;
		// One byte past the limit, on a file that already fills it.
		if (file.Preallocate(4097) != B_FILE_TOO_LARGE)
			return 3;
		return 0;
	});
	EXPECT_EQ(0, result) << "1, 3: the wrong result past the limit; 2: within it";
	// The size the one successful call reached; the failed ones before and after it left no trace.
	EXPECT_EQ(4096, SizeOf("file"));
	EXPECT_EQ("keep these bytes", Content("file").substr(0, 16));
}

TEST_F(BFileTest, ReadAndWriteMoveThePosition)
{
	BFile file(PathOf("file").c_str(), B_READ_WRITE | B_CREATE_FILE);
	ASSERT_EQ(B_OK, file.InitCheck());
	size_t written = 0;
	EXPECT_EQ(B_OK, file.WriteExactly("hello world", 11, &written));
	EXPECT_EQ(11u, written);
	ASSERT_EQ(6, file.Seek(6, SEEK_SET));
	char buffer[16] = {};
	size_t bytesRead = 0;
	// Asks for 16 bytes where 5 are left after offset 6. The short read is an error for
	// ReadExactly, yet the bytes, their count and the new position 11 are all delivered.
	EXPECT_EQ(B_PARTIAL_READ, file.ReadExactly(buffer, 16, &bytesRead));
	EXPECT_EQ(5u, bytesRead);
	EXPECT_EQ("world", std::string(buffer, 5));
	EXPECT_EQ(11, file.Position());
}

} // namespace
