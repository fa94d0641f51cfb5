#include <vorn/Save.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <Message.h>

#include "support/MatrixSettings.h"
#include "support/TempDirectory.h"

namespace {

const char* kFile = "test.settings";

// A settings directory with the verbs the tests need: the file's bytes and its message.
class SaveTest : public ::testing::Test {
protected:
	BPath Directory() const { return BPath(fDirectory.Path().c_str()); }
	std::string FilePath() const { return fDirectory.File(kFile); }
	std::vector<unsigned char> Bytes() const { return ReadFileBytes(FilePath()); }
	// The first bytes only, of a file too large to read whole in a test.
	std::vector<unsigned char> Start() const
	{
		std::vector<unsigned char> bytes(64);
		std::ifstream stream(FilePath(), std::ios::binary);
		stream.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
		bytes.resize(size_t(stream.gcount()));
		return bytes;
	}
	void SetBytes(const std::vector<unsigned char>& bytes) const
	{
		WriteFileBytes(FilePath(), bytes);
	}

	// The message at the start of the file; fails the test when there is none.
	BMessage Stored() const
	{
		std::vector<unsigned char> bytes = Bytes();
		BMessage message;
		BMemoryIO stream(bytes.data(), bytes.size());
		EXPECT_EQ(message.Unflatten(&stream), B_OK) << "the file holds no message";
		return message;
	}

	void Store(const BMessage& message) const
	{
		std::vector<unsigned char> bytes(message.FlattenedSize());
		ASSERT_EQ(message.Flatten(reinterpret_cast<char*>(bytes.data()), bytes.size()), B_OK);
		SetBytes(bytes);
	}

	TempDirectory fDirectory;
	MSave fSave{"test"};
};

TEST_F(SaveTest, FindFloatCreatesTheFileWithTheDefault)
{
	float value = 0;
	EXPECT_EQ(fSave.FindFloat(Directory(), kFile, "volume", &value, 2.75f), 2);
	EXPECT_EQ(value, 2.75f);

	BMessage stored = Stored();
	EXPECT_EQ(stored.what, 0u);
	EXPECT_EQ(stored.CountNames(B_ANY_TYPE), 1);
	float storedValue = 0;
	EXPECT_EQ(stored.FindFloat("volume", &storedValue), B_OK);
	EXPECT_EQ(storedValue, 2.75f);
}

TEST_F(SaveTest, FindFloatTruncatesTowardZeroAndClampsItsResult)
{
	struct Case {
		float stored;
		int32 result;
	} cases[] = {
		{2.75f, 2},
		{-2.75f, -2},
		{0.5f, 0},
		{1e10f, std::numeric_limits<int32>::max()},
		{-1e10f, std::numeric_limits<int32>::min()},
		{std::numeric_limits<float>::infinity(), std::numeric_limits<int32>::max()},
		{std::numeric_limits<float>::quiet_NaN(), 0},
	};
	for (const Case& testCase : cases) {
		SCOPED_TRACE(testCase.stored);
		ASSERT_EQ(fSave.AddFloat(Directory(), kFile, "value", testCase.stored, true), B_OK);
		float value = 0;
		EXPECT_EQ(fSave.FindFloat(Directory(), kFile, "value", &value, 1.0f), testCase.result);
		if (std::isnan(testCase.stored))
			EXPECT_TRUE(std::isnan(value));
		else
			EXPECT_EQ(value, testCase.stored);
	}
}

TEST_F(SaveTest, FindBoolKeepsTheFirstDefault)
{
	bool value = false;
	EXPECT_EQ(fSave.FindBool(Directory(), kFile, "enabled", &value, true), 1);
	EXPECT_TRUE(value);
	bool stored = false;
	EXPECT_EQ(Stored().FindBool("enabled", &stored), B_OK);
	EXPECT_TRUE(stored);

	MSave other("other");
	EXPECT_EQ(other.FindBool(Directory(), kFile, "enabled", &value, false), 1);
	EXPECT_TRUE(value);
}

TEST_F(SaveTest, FindStringReadsTheStoredText)
{
	BMessage message(B_FOUR_CHAR_CODE("test"));
	message.AddString("name", "stored text");
	message.AddInt32("other", 42);
	Store(message);

	BString value("unchanged");
	EXPECT_EQ(fSave.FindString(Directory(), kFile, "name", &value, "default"), B_OK);
	EXPECT_STREQ(value.String(), "stored text");

	// The whole message is written back: its what code and its other fields stay.
	BMessage stored = Stored();
	EXPECT_EQ(stored.what, B_FOUR_CHAR_CODE("test"));
	int32 other = 0;
	EXPECT_EQ(stored.FindInt32("other", &other), B_OK);
	EXPECT_EQ(other, 42);
}

TEST_F(SaveTest, AddStringReplacesOnlyWhenAsked)
{
	ASSERT_EQ(fSave.AddString(Directory(), kFile, "name", "first", false), B_OK);
	std::vector<unsigned char> before = Bytes();
	EXPECT_EQ(fSave.AddString(Directory(), kFile, "name", "second", false), B_OK);
	const char* text = nullptr;
	BMessage stored = Stored();
	EXPECT_EQ(stored.FindString("name", &text), B_OK);
	EXPECT_STREQ(text, "first");
	EXPECT_EQ(Bytes(), before);

	EXPECT_EQ(fSave.AddString(Directory(), kFile, "name", "second", true), B_OK);
	stored = Stored();
	EXPECT_EQ(stored.FindString("name", &text), B_OK);
	EXPECT_STREQ(text, "second");
}

TEST_F(SaveTest, AddRewritesTheFileEvenWhenNothingChanges)
{
	BMessage message;
	message.AddBool("flag", true);
	Store(message);
	std::vector<unsigned char> written = Bytes();

	// A wrong checksum still reads; only a rewrite puts the right one back.
	std::vector<unsigned char> damaged = written;
	damaged[4] ^= 0xFF;
	SetBytes(damaged);
	ASSERT_EQ(fSave.AddBool(Directory(), kFile, "flag", false, false), B_OK);
	EXPECT_EQ(Bytes(), written);
}

TEST_F(SaveTest, ShorterMessageLeavesStaleBytesThatReadsIgnore)
{
	std::string longText(300, 'x');
	ASSERT_EQ(fSave.AddString(Directory(), kFile, "name", longText.c_str(), true), B_OK);
	size_t longSize = Bytes().size();

	ASSERT_EQ(fSave.AddString(Directory(), kFile, "name", "short", true), B_OK);
	EXPECT_EQ(Bytes().size(), longSize);

	MSave reader("reader");
	BString value;
	EXPECT_EQ(reader.FindString(Directory(), kFile, "name", &value, "default"), B_OK);
	EXPECT_STREQ(value.String(), "short");
}

TEST_F(SaveTest, CallerPathIsUnchanged)
{
	BPath directory = Directory();
	std::string before = directory.Path();
	bool flag;
	float number;
	BString text;
	fSave.FindBool(directory, kFile, "b", &flag, true);
	fSave.FindFloat(directory, kFile, "f", &number, 1);
	fSave.FindString(directory, kFile, "s", &text, "t");
	fSave.AddBool(directory, kFile, "b", false, true);
	fSave.AddFloat(directory, kFile, "f", 2, true);
	fSave.AddString(directory, kFile, "s", "u", true);
	EXPECT_EQ(before, directory.Path());
}

TEST_F(SaveTest, WorkingMessageCarriesIntoAFileThatCannotBeOpened)
{
	ASSERT_EQ(fSave.AddString(Directory(), kFile, "name", "from A", false), B_OK);

	std::string missing = fDirectory.File("missing");
	BPath missingDirectory(missing.c_str());
	BString value;
	EXPECT_EQ(fSave.FindString(missingDirectory, kFile, "name", &value, "default"),
		B_ENTRY_NOT_FOUND);
	EXPECT_STREQ(value.String(), "from A");
	EXPECT_NE(access(missing.c_str(), F_OK), 0);

	float number = 0;
	EXPECT_EQ(fSave.FindFloat(missingDirectory, kFile, "number", &number, 4.5f), 4);
	EXPECT_EQ(number, 4.5f);
}

TEST_F(SaveTest, EmptyFileReceivesTheWorkingMessage)
{
	ASSERT_EQ(fSave.AddString(Directory(), kFile, "name", "first", false), B_OK);
	SetBytes({});

	EXPECT_EQ(fSave.AddBool(Directory(), kFile, "flag", true, false), B_OK);
	BMessage stored = Stored();
	EXPECT_TRUE(stored.HasBool("flag"));
	// The working message still held the first file's field.
	EXPECT_TRUE(stored.HasString("name"));
}

// Each operation, run by name, so that one table covers all six.
struct Operation {
	const char* name;
	int32 (*run)(MSave& save, BPath directory);
};

const Operation kOperations[] = {
	{"FindBool",
		[](MSave& save, BPath directory) {
			bool value = false;
			return save.FindBool(directory, kFile, "field", &value, true);
		}},
	{"FindFloat",
		[](MSave& save, BPath directory) {
			float value = 0;
			return save.FindFloat(directory, kFile, "field", &value, 1.5f);
		}},
	{"FindString",
		[](MSave& save, BPath directory) {
			BString value;
			return save.FindString(directory, kFile, "field", &value, "default");
		}},
	{"AddBool",
		[](MSave& save, BPath directory) {
			return save.AddBool(directory, kFile, "field", true, true);
		}},
	{"AddFloat",
		[](MSave& save, BPath directory) {
			return save.AddFloat(directory, kFile, "field", 1.5f, true);
		}},
	{"AddString",
		[](MSave& save, BPath directory) {
			return save.AddString(directory, kFile, "field", "value", true);
		}},
};

TEST_F(SaveTest, FileThatHoldsNoMessageIsNeverOverwritten)
{
	const std::vector<unsigned char> contents[] = {
		{'n', 'o', 't', ' ', 'a', ' ', 'm', 'e', 's', 's', 'a', 'g', 'e'},
		// A message header whose size runs past the end of the file.
		{0x31, 0x42, 0x4F, 0x46, 0x01, 0x00, 0x00, 0x40, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
			0x00, 0x01, 0x00},
		// Zeros with one other byte are damage, not reserved room.
		{0x00, 0x00, 0x00, 0x01},
	};
	for (const std::vector<unsigned char>& bytes : contents) {
		for (const Operation& operation : kOperations) {
			SCOPED_TRACE(operation.name);
			SetBytes(bytes);
			MSave save("test");
			int32 result = operation.run(save, Directory());
			EXPECT_EQ(Bytes(), bytes);
			if (std::strncmp(operation.name, "Add", 3) == 0
				|| std::strcmp(operation.name, "FindString") == 0) {
				EXPECT_LT(result, 0);
			}
		}
	}
}

// A file this object wrote, then damaged by someone else: the working message still holds what
// the object wrote, the what code too, and the damaged file is kept.
TEST_F(SaveTest, WorkingMessageSurvivesAFileDamagedSinceTheLastWrite)
{
	BMessage message(0x61626364);
	message.AddFloat("number", 5.0f);
	message.AddString("long", std::string(5000, 'l').c_str());
	Store(message);
	float number = 0;
	ASSERT_EQ(fSave.FindFloat(Directory(), kFile, "number", &number, 1.5f), 5);
	const std::vector<unsigned char> damage
		= {'n', 'o', 't', ' ', 'a', ' ', 'm', 'e', 's', 's', 'a', 'g', 'e'};
	SetBytes(damage);

	EXPECT_EQ(fSave.FindFloat(Directory(), kFile, "number", &number, 1.5f), 5);
	EXPECT_EQ(number, 5.0f);
	EXPECT_EQ(Bytes(), damage);

	unlink(FilePath().c_str());
	BString text;
	EXPECT_EQ(fSave.FindString(Directory(), kFile, "long", &text, "default"), B_OK);
	EXPECT_EQ(text, std::string(5000, 'l').c_str());
	EXPECT_EQ(Stored().what, 0x61626364u);
}

TEST_F(SaveTest, FailuresAreReported)
{
	BPath missing(fDirectory.File("missing").c_str());
	for (const Operation& operation : kOperations) {
		if (std::strcmp(operation.name, "FindBool") == 0
			|| std::strcmp(operation.name, "FindFloat") == 0) {
			continue;
		}
		SCOPED_TRACE(operation.name);
		unlink(FilePath().c_str());
		MSave save("test");
		EXPECT_EQ(operation.run(save, missing), B_ENTRY_NOT_FOUND);
		EXPECT_EQ(operation.run(save, Directory()), B_OK);
	}
}

TEST_F(SaveTest, FieldOfAnotherTypeIsReportedAndTheFileStillWritten)
{
	ASSERT_EQ(fSave.AddString(Directory(), kFile, "field", "text", false), B_OK);
	EXPECT_EQ(fSave.AddBool(Directory(), kFile, "field", true, false), B_BAD_TYPE);
	BString value;
	EXPECT_EQ(fSave.FindString(Directory(), kFile, "field", &value, "default"), B_OK);

	ASSERT_EQ(fSave.AddFloat(Directory(), kFile, "number", 1.0f, false), B_OK);
	EXPECT_STREQ(value.String(), "text");
	EXPECT_EQ(fSave.FindString(Directory(), kFile, "number", &value, "default"), B_BAD_TYPE);
	EXPECT_TRUE(Stored().HasFloat("number"));

	// The typed finds leave the message's default for a failed find, not the caller's value
	// nor the default given for a missing field: an empty text, false, 0.
	EXPECT_STREQ(value.String(), "");
	bool flag = true;
	EXPECT_EQ(fSave.FindBool(Directory(), kFile, "field", &flag, true), 0);
	EXPECT_FALSE(flag);
	float number = 3.5f;
	EXPECT_EQ(fSave.FindFloat(Directory(), kFile, "field", &number, 2.5f), 0);
	EXPECT_EQ(number, 0.0f);
	BMessage stored = Stored();
	EXPECT_TRUE(stored.HasString("field"));
	EXPECT_FALSE(stored.HasBool("field"));
	EXPECT_FALSE(stored.HasFloat("field"));
}

TEST_F(SaveTest, RewritesValuesOfAnotherSizeThanTheirTypeByteForByte)
{
	std::vector<unsigned char> written
		= ReadFileBytes(matrix_settings::FilePath(matrix_settings::kWrittenForm));
	ASSERT_FALSE(written.empty()) << "missing fixture " << matrix_settings::kWrittenForm;
	for (const char* file : matrix_settings::kFiles) {
		SCOPED_TRACE(file);
		std::vector<unsigned char> original = ReadFileBytes(matrix_settings::FilePath(file));
		ASSERT_FALSE(original.empty()) << "missing fixture " << file;
		SetBytes(original);

		MSave save("matrix");
		BString name;
		EXPECT_EQ(save.FindString(Directory(), kFile, "name", &name, "default"), B_OK);
		EXPECT_STREQ(name.String(), "arrow");
		matrix_settings::ExpectMatrixMessage(Stored());

		// Written in the old little-endian form over the start of the file; a longer file
		// keeps its old bytes after the message.
		std::vector<unsigned char> bytes = Bytes();
		ASSERT_GE(bytes.size(), written.size());
		EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + written.size()),
			written);
		EXPECT_EQ(bytes.size(), std::max(original.size(), written.size()));
	}
}

// Under a file size limit, with SIGXFSZ left to end the process as it does by default, a write
// that would pass the limit fails with B_FILE_TOO_LARGE before it starts and leaves the file as
// it was, and the process lives on with the signal's disposition untouched: a change in one
// sector, a change through a new file, and the file's own bytes written again past the limit.
TEST_F(SaveTest, FileSizeLimitFailsTheCallAndTheProcessLives)
{
	struct Case {
		const char* name;
		size_t seedSize;
		rlim_t limit;
		const char* value;
		size_t valueSize;
	} cases[] = {
		{"one sector in place", 100, 16, "name", 100},
		{"new file", 5, 4096, "name", 8192},
		{"the same bytes again", 3000, 1024, "name", 3000},
	};
	for (const Case& testCase : cases) {
		SCOPED_TRACE(testCase.name);
		unlink(FilePath().c_str());
		MSave seed("seed");
		std::string seedText(testCase.seedSize, 'x');
		ASSERT_EQ(seed.AddString(Directory(), kFile, "name", seedText.c_str(), false), B_OK);
		std::vector<unsigned char> before = Bytes();

		pid_t child = fork();
		ASSERT_GE(child, 0);
		if (child == 0) {
			struct rlimit limit = {testCase.limit, testCase.limit};
			setrlimit(RLIMIT_FSIZE, &limit);
			MSave save("child");
			std::string text(testCase.valueSize,
				testCase.valueSize == testCase.seedSize ? 'x' : 'y');
			int32 result = save.AddString(BPath(fDirectory.Path().c_str()), kFile, testCase.value,
				text.c_str(), true);
			struct sigaction action;
			sigaction(SIGXFSZ, nullptr, &action);
			if (action.sa_handler != SIG_DFL)
				_exit(2);
			_exit(result == B_FILE_TOO_LARGE ? 0 : 1);
		}
		int status = 0;
		ASSERT_EQ(waitpid(child, &status, 0), child);
		EXPECT_TRUE(WIFEXITED(status)) << "the process was ended by signal " << WTERMSIG(status);
		EXPECT_EQ(WEXITSTATUS(status), 0)
			<< "1: the limit was not reported; 2: the signal's disposition changed";
		EXPECT_EQ(Bytes(), before);
		auto entries = std::filesystem::directory_iterator(fDirectory.Path());
		EXPECT_EQ(std::distance(begin(entries), end(entries)), 1) << "a new file was left";
	}
}

// A file of nothing but zero bytes is what a crash leaves of settings that were never synced:
// no writer of vorn leaves one, so it is damage, read as no message and kept as it is, however
// long; an empty file receives the working message.
TEST_F(SaveTest, FileOfZerosIsKeptAndAnEmptyFileReceivesTheMessage)
{
	const size_t sizes[] = {1, 4096, 10000};
	for (size_t size : sizes) {
		SCOPED_TRACE(size);
		std::vector<unsigned char> zeros(size, 0);
		SetBytes(zeros);
		MSave save("test");
		float value = 0;
		EXPECT_EQ(save.FindFloat(Directory(), kFile, "number", &value, 2.5f), 2);
		EXPECT_EQ(Bytes(), zeros);
		EXPECT_NE(save.AddFloat(Directory(), kFile, "number", 1.5f, true), B_OK);
		EXPECT_EQ(Bytes(), zeros);
	}
	SetBytes({});
	MSave save("test");
	float value = 0;
	EXPECT_EQ(save.FindFloat(Directory(), kFile, "number", &value, 2.5f), 2);
	BMessage stored = Stored();
	EXPECT_EQ(stored.CountNames(B_ANY_TYPE), 1);
	EXPECT_TRUE(stored.HasFloat("number"));
}

// The new file that a writer killed between naming it and renaming it left beside the settings
// file is removed by the next call: a fresh object's find too, as after a restart. Only a call
// that finds the file as its own object wrote it last, and changes nothing, does not look.
TEST_F(SaveTest, NextCallRemovesTheNewFileADeadWriterLeft)
{
	BMessage message;
	message.AddFloat("volume", 0.5f);
	Store(message);
	std::string left = fDirectory.File(".test.settings.vorn-new");
	std::vector<unsigned char> leftBytes = {'d', 'e', 'a', 'd'};
	float value = 0;

	WriteFileBytes(left, leftBytes);
	EXPECT_EQ(fSave.FindFloat(Directory(), kFile, "volume", &value, 1.0f), 0);
	EXPECT_NE(access(left.c_str(), F_OK), 0) << "a fresh object's find left it";

	WriteFileBytes(left, leftBytes);
	EXPECT_EQ(fSave.FindFloat(Directory(), kFile, "volume", &value, 1.0f), 0);
	EXPECT_EQ(access(left.c_str(), F_OK), 0);
	EXPECT_EQ(fSave.AddFloat(Directory(), kFile, "volume", 3.0f, true), B_OK);
	EXPECT_NE(access(left.c_str(), F_OK), 0) << "a change left it";
	EXPECT_EQ(Stored().FindFloat("volume", &value), B_OK);
	EXPECT_EQ(value, 3.0f);
}

// A file over 64 MiB is refused unread and kept; one of exactly 64 MiB is read.
TEST_F(SaveTest, FileOverTheSizeLimitIsRefusedAndKept)
{
	const off_t limit = 64 * 1024 * 1024;
	BMessage message;
	message.AddFloat("number", 7.0f);
	for (off_t size : {limit, limit + 1}) {
		SCOPED_TRACE(size);
		Store(message);
		// The rest is a hole: the test costs no disk space.
		ASSERT_EQ(truncate(FilePath().c_str(), size), 0);
		std::vector<unsigned char> start = Start();

		MSave save("test");
		float value = 0;
		int32 result = save.FindFloat(Directory(), kFile, "number", &value, 1.5f);
		BString text;
		int32 findResult = save.FindString(Directory(), kFile, "text", &text, "default");
		struct stat info;
		ASSERT_EQ(stat(FilePath().c_str(), &info), 0);
		EXPECT_EQ(info.st_size, size);
		std::vector<unsigned char> after = Start();
		if (size == limit) {
			EXPECT_EQ(result, 7);
			EXPECT_EQ(findResult, B_OK);
		} else {
			EXPECT_EQ(result, 1);
			EXPECT_EQ(findResult, B_FILE_TOO_LARGE);
			EXPECT_EQ(after, start);
		}
	}
}

// The object skips parsing a file that still holds what it wrote last; a change by anyone else,
// even to bytes of the same length, is read.
TEST_F(SaveTest, ChangesByOthersAreReadEvenAtTheSameLength)
{
	ASSERT_EQ(fSave.AddString(Directory(), kFile, "name", "aaaa", true), B_OK);
	MSave other("other");
	ASSERT_EQ(other.AddString(Directory(), kFile, "name", "bbbb", true), B_OK);
	BString value;
	EXPECT_EQ(fSave.FindString(Directory(), kFile, "name", &value, "default"), B_OK);
	EXPECT_STREQ(value.String(), "bbbb");

	// A field step whose write failed leaves the working message ahead of the file.
	std::vector<unsigned char> written = Bytes();
	ASSERT_EQ(fSave.AddString(BPath(fDirectory.File("missing").c_str()), kFile, "name", "cccc",
				  true),
		B_ENTRY_NOT_FOUND);
	EXPECT_EQ(fSave.FindString(Directory(), kFile, "name", &value, "default"), B_OK);
	EXPECT_STREQ(value.String(), "bbbb");
	EXPECT_EQ(Bytes(), written);
}

} // namespace
