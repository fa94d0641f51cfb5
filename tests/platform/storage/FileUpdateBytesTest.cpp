// The bytes a BFile keeps for a caller that updates one file over and over: what ReadUpdate
// read, whether the file still starts with what the last CommitUpdate() wrote, and the buffer
// the new bytes are made in.
#include <File.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/TempDirectory.h"

namespace {

class BFileUpdateBytesTest : public testing::Test {
protected:
	std::string Committed() const
	{
		size_t size = 0;
		const void* bytes = fFile.CommittedBytes(&size);
		return std::string(static_cast<const char*>(bytes), size);
	}

	void Put(const std::string& content)
	{
		WriteFileBytes(fPath, std::vector<unsigned char>(content.begin(), content.end()));
	}

	std::string Content() const
	{
		std::vector<unsigned char> bytes = ReadFileBytes(fPath);
		return std::string(bytes.begin(), bytes.end());
	}

	// Begins an update and reads the file: what it holds, and whether it was found unchanged.
	std::string BeginAndRead(bool* unchanged, off_t maxSize = 1 << 20)
	{
		EXPECT_EQ(B_OK, fFile.BeginUpdate(fPath.c_str(), B_READ_WRITE | B_CREATE_FILE));
		const void* bytes = nullptr;
		size_t size = 0;
		EXPECT_EQ(B_OK, fFile.ReadUpdate(&bytes, &size, maxSize, unchanged));
		return std::string(static_cast<const char*>(bytes), size);
	}

	void Commit(const std::string& content)
	{
		std::vector<char>* buffer = fFile.UpdateBuffer();
		ASSERT_TRUE(buffer->empty());
		buffer->assign(content.begin(), content.end());
		ASSERT_EQ(B_OK, fFile.CommitUpdate());
	}

	TempDirectory fDirectory;
	std::string fPath = fDirectory.File("settings");
	BFile fFile;
};

// A file that starts with the bytes committed last is unchanged, however long its stale tail;
// one that another writer changed is not, nor is any after Unset forgot the bytes.
TEST_F(BFileUpdateBytesTest, FileIsUnchangedWhileItStartsWithTheLastCommit)
{
	bool unchanged = true;
	EXPECT_EQ("", BeginAndRead(&unchanged));
	EXPECT_FALSE(unchanged) << "nothing was committed yet";
	Commit("first message");
	EXPECT_EQ("first message", Content());

	EXPECT_EQ("first message", BeginAndRead(&unchanged));
	EXPECT_TRUE(unchanged);
	EXPECT_EQ("first message", Committed());
	// A shorter message written in place leaves the old tail, which readers ignore.
	Commit("second");
	EXPECT_EQ("second", BeginAndRead(&unchanged).substr(0, 6));
	EXPECT_TRUE(unchanged);
	// The committed bytes written again as they are, as the file's own.
	size_t size = 0;
	const void* committed = fFile.CommittedBytes(&size);
	ASSERT_EQ(B_OK, fFile.CommitUpdate(committed, size, committed, size));

	Put("somebody else's message, longer than any read so far");
	EXPECT_EQ("somebody else's message, longer than any read so far", BeginAndRead(&unchanged));
	EXPECT_FALSE(unchanged);
	EXPECT_EQ("second", Committed()) << "kept for the caller, whose own state they still describe";
	Commit("third");
	EXPECT_EQ("third", Content().substr(0, 5));

	fFile.Unset();
	EXPECT_EQ(nullptr, fFile.CommittedBytes(&size));
	EXPECT_EQ(0u, size);
	BeginAndRead(&unchanged);
	EXPECT_FALSE(unchanged);
	fFile.Unset();
}

TEST_F(BFileUpdateBytesTest, MisuseIsRefusedAndKeepsTheFile)
{
	const void* bytes = nullptr;
	size_t size = 0;
	EXPECT_EQ(B_NO_INIT, fFile.ReadUpdate(&bytes, &size, 100));
	EXPECT_EQ(B_NO_INIT, fFile.CommitUpdate());
	ASSERT_EQ(B_OK, fFile.SetTo(fPath.c_str(), B_READ_WRITE | B_CREATE_FILE));
	EXPECT_EQ(B_NO_INIT, fFile.ReadUpdate(&bytes, &size, 100)) << "no update begun";

	Put("0123456789");
	ASSERT_EQ(B_OK, fFile.BeginUpdate(fPath.c_str(), B_READ_WRITE));
	EXPECT_EQ(B_BAD_VALUE, fFile.ReadUpdate(nullptr, &size, 100));
	EXPECT_EQ(B_BAD_VALUE, fFile.ReadUpdate(&bytes, nullptr, 100));
	EXPECT_EQ(B_BAD_VALUE, fFile.ReadUpdate(&bytes, &size, -1));
	EXPECT_EQ(B_NO_INIT, fFile.CommitUpdate()) << "nothing read";
	EXPECT_EQ(B_FILE_TOO_LARGE, fFile.ReadUpdate(&bytes, &size, 9));
	fFile.Unset();
	EXPECT_EQ("0123456789", Content());

	ASSERT_EQ(B_OK, fFile.SetToLocked(fPath.c_str(), B_WRITE_ONLY));
	EXPECT_EQ(B_NOT_ALLOWED, fFile.ReadUpdate(&bytes, &size, 100));
	fFile.Unset();

	// A file read only is read whole, at the size the lock found.
	ASSERT_EQ(B_OK, fFile.SetToLocked(fPath.c_str(), B_READ_ONLY));
	ASSERT_EQ(B_OK, fFile.ReadUpdate(&bytes, &size, 100));
	EXPECT_EQ("0123456789", std::string(static_cast<const char*>(bytes), size));
	EXPECT_EQ(B_NOT_ALLOWED, fFile.CommitUpdate());
	fFile.Unset();
	EXPECT_EQ("0123456789", Content());
}

// The read takes one byte more than the last read found, to see the end at once; a file that
// grew past that is read whole all the same.
TEST_F(BFileUpdateBytesTest, FileThatGrewIsReadWhole)
{
	bool unchanged = false;
	Put("short");
	EXPECT_EQ("short", BeginAndRead(&unchanged));
	Commit("short");
	std::string longer(100000, 'x');
	Put(longer);
	EXPECT_EQ(longer, BeginAndRead(&unchanged));
	EXPECT_FALSE(unchanged);
	EXPECT_EQ(B_OK, fFile.BeginUpdate(fPath.c_str(), B_READ_WRITE));
	const void* bytes = nullptr;
	size_t size = 0;
	EXPECT_EQ(B_FILE_TOO_LARGE, fFile.ReadUpdate(&bytes, &size, 99999));
	fFile.Unset();
}

} // namespace
