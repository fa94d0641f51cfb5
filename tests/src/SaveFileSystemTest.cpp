// The settings cycle on file systems that refuse: a full one, a read-only one, and a file that
// the process may read but not write. These tests mount a small tmpfs and change users, so they
// run as root; where that is refused they fail and say why.
#include <vorn/Save.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include <Message.h>

#include "support/TempDirectory.h"

namespace {

const char* kFile = "test.settings";

// A 64 KiB tmpfs mounted on a fresh directory for the test.
class SaveFileSystemTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		fMountPoint = fDirectory.File("mount");
		ASSERT_EQ(mkdir(fMountPoint.c_str(), 0755), 0);
		ASSERT_EQ(mount("tmpfs", fMountPoint.c_str(), "tmpfs", 0, "size=64k,mode=0755"), 0)
			<< "mounting a 64 KiB tmpfs was refused (" << std::strerror(errno)
			<< "); these tests need root with CAP_SYS_ADMIN";
		fMounted = true;
	}

	void TearDown() override
	{
		if (fMounted) {
			EXPECT_EQ(umount2(fMountPoint.c_str(), MNT_DETACH), 0) << std::strerror(errno);
		}
	}

	BPath Directory() const { return BPath(fMountPoint.c_str()); }
	std::string FilePath() const { return fMountPoint + "/" + kFile; }
	std::vector<unsigned char> Bytes() const { return ReadFileBytes(FilePath()); }

	void Store(const BMessage& message) const
	{
		std::vector<unsigned char> bytes(size_t(message.FlattenedSize()));
		ASSERT_EQ(message.Flatten(reinterpret_cast<char*>(bytes.data()), ssize_t(bytes.size())),
			B_OK);
		WriteFileBytes(FilePath(), bytes);
	}

	// Writes a file that takes every block left.
	void FillTheDisk() const
	{
		int file = open((fMountPoint + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
		ASSERT_GE(file, 0);
		std::vector<char> block(4096, 'f');
		while (write(file, block.data(), block.size()) > 0) {
		}
		// The last block may have gone in part.
		while (write(file, block.data(), 1) > 0) {
		}
		close(file);
	}

	size_t EntryCount() const
	{
		auto entries = std::filesystem::directory_iterator(fMountPoint);
		return size_t(std::distance(begin(entries), end(entries)));
	}

	TempDirectory fDirectory;
	std::string fMountPoint;
	bool fMounted = false;
};

// On a full disk a write that needs new blocks fails with B_DEVICE_FULL before a byte of the
// file changes: a change that needs room goes to a new file that is removed again (an empty
// file, a longer message, one with a hole after it).
TEST_F(SaveFileSystemTest, FullDiskFailsAndLeavesTheFileAsItWas)
{
	struct Case {
		const char* name;
		bool storeMessage;
		off_t sparseSize;
		size_t valueSize;
	} cases[] = {
		{"empty file, one page", false, 0, 100},
		{"message with a hole after it, longer than a page", true, 16384, 10000},
		{"message, longer than a page", true, 0, 10000},
	};
	for (const Case& testCase : cases) {
		SCOPED_TRACE(testCase.name);
		unlink((fMountPoint + "/filler").c_str());
		unlink(FilePath().c_str());
		if (testCase.storeMessage) {
			BMessage message;
			message.AddString("name", "old value");
			Store(message);
		} else
			WriteFileBytes(FilePath(), {});
		if (testCase.sparseSize > 0) {
			ASSERT_EQ(truncate(FilePath().c_str(), testCase.sparseSize), 0);
		}
		FillTheDisk();
		std::vector<unsigned char> before = Bytes();

		MSave save("test");
		std::string value(testCase.valueSize, 'v');
		EXPECT_EQ(save.AddString(Directory(), kFile, "name", value.c_str(), true), B_DEVICE_FULL);
		EXPECT_EQ(Bytes(), before);
		EXPECT_EQ(EntryCount(), 2u) << "a new file was left behind";

		// With room again the same call goes through.
		unlink((fMountPoint + "/filler").c_str());
		EXPECT_EQ(save.AddString(Directory(), kFile, "name", value.c_str(), true), B_OK);
	}
}

// A file that can be read but not written: on a read-only mount (EROFS), and with mode 0444 for
// a user who does not own it (EACCES, as nobody). Its values are found, nothing is written, and
// the adds and FindString give the error of opening it for writing.
TEST_F(SaveFileSystemTest, ReadOnlyFileGivesItsValuesAndIsNotWritten)
{
	BMessage message;
	message.AddFloat("number", 5.0f);
	message.AddString("name", "stored");
	Store(message);
	ASSERT_EQ(chmod(FilePath().c_str(), 0444), 0);
	std::vector<unsigned char> before = Bytes();

	struct passwd* nobody = getpwnam("nobody");
	ASSERT_NE(nobody, nullptr) << "no user nobody (Debian package base-passwd)";
	// The way to the file must be open to nobody.
	ASSERT_EQ(chmod(fDirectory.Path().c_str(), 0755), 0);
	std::string base = std::filesystem::path(fDirectory.Path()).parent_path();
	struct stat baseInfo;
	ASSERT_EQ(stat(base.c_str(), &baseInfo), 0);
	ASSERT_EQ(baseInfo.st_mode & S_IXOTH, S_IXOTH) << base << " is closed to other users";

	struct Case {
		const char* name;
		bool asNobody;
		status_t refusal;
	} cases[] = {
		{"read-only mount", false, B_READ_ONLY_DEVICE},
		{"mode 0444, as nobody", true, B_PERMISSION_DENIED},
	};
	for (const Case& testCase : cases) {
		SCOPED_TRACE(testCase.name);
		if (!testCase.asNobody) {
			ASSERT_EQ(mount(nullptr, fMountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr),
				0)
				<< std::strerror(errno);
		}
		pid_t child = fork();
		ASSERT_GE(child, 0);
		if (child == 0) {
			if (testCase.asNobody && (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)) {
				_exit(10);
			}
			MSave save("test");
			float number = 0;
			if (save.FindFloat(Directory(), kFile, "number", &number, 1.5f) != 5)
				_exit(1);
			BString name;
			if (save.FindString(Directory(), kFile, "name", &name, "default") != testCase.refusal
				|| name != "stored") {
				_exit(2);
			}
			if (save.AddString(Directory(), kFile, "name", "new", true) != testCase.refusal)
				_exit(3);
			_exit(0);
		}
		int status = 0;
		ASSERT_EQ(waitpid(child, &status, 0), child);
		EXPECT_TRUE(WIFEXITED(status)) << "the child did not finish";
		EXPECT_EQ(WEXITSTATUS(status), 0) << "1: FindFloat did not find 5; 2: FindString; "
											 "3: AddString; 10: cannot become nobody";
		EXPECT_EQ(Bytes(), before);
		if (!testCase.asNobody) {
			ASSERT_EQ(mount(nullptr, fMountPoint.c_str(), nullptr, MS_REMOUNT, nullptr), 0)
				<< std::strerror(errno);
		}
	}
}

} // namespace
