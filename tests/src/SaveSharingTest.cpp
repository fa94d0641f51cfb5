// Several objects, threads and processes on one settings file; a writer killed at random
// moments; a lock held too long; a file replaced by rename while a call waits for it.
#include <vorn/Save.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include <File.h>
#include <Message.h>
#include <OS.h>

#include <storage/FileLock.h>

#include "support/OpenFiles.h"
#include "support/TempDirectory.h"
#include "support/TestSeeds.h"
#include "support/Waiting.h"

namespace {

const char* kFile = "test.settings";

// A program started with its standard output in a pipe.
struct Child {
	pid_t pid = -1;
	int output = -1;
};

Child
Start(const std::vector<std::string>& arguments)
{
	Child child;
	int pipeEnds[2];
	if (pipe2(pipeEnds, O_CLOEXEC) != 0)
		return child;
	child.pid = fork();
	if (child.pid == 0) {
		dup2(pipeEnds[1], STDOUT_FILENO);
		std::vector<char*> argv;
		for (const std::string& argument : arguments)
			argv.push_back(const_cast<char*>(argument.c_str()));
		argv.push_back(nullptr);
		execv(argv[0], argv.data());
		_exit(127);
	}
	close(pipeEnds[1]);
	child.output = pipeEnds[0];
	return child;
}

// Waits for the child up to timeout microseconds, killing it after that: its output, and
// whether it exited with 0 in time.
bool
Finish(Child& child, bigtime_t timeout, std::string* output)
{
	bigtime_t deadline = system_time() + timeout;
	int status = 0;
	bool ended = false;
	while (!ended) {
		pid_t result = waitpid(child.pid, &status, WNOHANG);
		ended = result == child.pid || (result < 0 && errno != EINTR);
		if (!ended && system_time() >= deadline) {
			kill(child.pid, SIGKILL);
			waitpid(child.pid, &status, 0);
			ADD_FAILURE() << "a worker did not finish in time";
			break;
		}
		if (!ended)
			snooze(2000);
	}
	char buffer[4096];
	ssize_t got;
	while ((got = read(child.output, buffer, sizeof(buffer))) > 0)
		output->append(buffer, size_t(got));
	close(child.output);
	return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class SaveSharingTest : public ::testing::Test {
protected:
	BPath Directory() const { return BPath(fDirectory.Path().c_str()); }
	std::string FilePath() const { return fDirectory.File(kFile); }

	// The message the file holds, read without the library's lock.
	bool Stored(BMessage* message) const
	{
		std::vector<unsigned char> bytes = ReadFileBytes(FilePath());
		return message->Unflatten(reinterpret_cast<const char*>(bytes.data()),
				   ssize_t(bytes.size()))
			== B_OK;
	}

	TempDirectory fDirectory;
};

// Who shares the file: writer processes through MSave, writers through vorn-settings set,
// threads of this process each with their own object, and a process that only reads.
struct SharingCase {
	const char* name;
	int processes;
	int toolLoops;
	int threads;
};

const SharingCase kSharingCases[] = {
	{"EightProcessesAndAReader", 8, 0, 0},
	{"FourThreadsAndAReader", 0, 0, 4},
	{"ProcessesAndThreads", 4, 0, 2},
	{"ProcessesToolAndThreads", 3, 1, 2},
};

class SaveSharingTableTest : public SaveSharingTest,
							 public ::testing::WithParamInterface<SharingCase> {};

// Every call succeeds, every writer's last value is in the file at the end, and the file reads
// as a message whenever the library reads it.
TEST_P(SaveSharingTableTest, NoCallFailsAndNoValueIsLost)
{
	const SharingCase& sharing = GetParam();
	const std::string seconds = "1.5";
	const std::string count = "300";
	const std::string worker = VORN_SAVE_WORKER;

	std::vector<std::string> fields;
	std::vector<Child> children;
	for (int i = 0; i < sharing.processes; i++) {
		fields.push_back("process " + std::to_string(i));
		children.push_back(
			Start({worker, "write", fDirectory.Path(), fields.back(), seconds, count}));
	}
	for (int i = 0; i < sharing.toolLoops; i++) {
		fields.push_back("tool " + std::to_string(i));
		children.push_back(Start({worker, "tool", VORN_SETTINGS_PROGRAM, fDirectory.Path(),
			fields.back(), seconds, count}));
	}
	Child reader = Start({worker, "read", fDirectory.Path(), seconds});

	struct ThreadResult {
		long last = -1;
		long failures = 0;
	};
	std::vector<ThreadResult> threadResults(size_t(sharing.threads));
	std::vector<std::thread> threads;
	bigtime_t deadline = system_time() + 1500000;
	for (int i = 0; i < sharing.threads; i++) {
		threads.emplace_back([this, i, deadline, &threadResults] {
			MSave save("thread");
			std::string field = "thread " + std::to_string(i);
			for (long n = 0; n < 300 && system_time() < deadline; n++) {
				std::string value = field + " " + std::to_string(n);
				if (save.AddString(Directory(), kFile, field.c_str(), value.c_str(), true)
					== B_OK) {
					threadResults[size_t(i)].last = n;
				} else
					threadResults[size_t(i)].failures++;
			}
		});
	}
	for (std::thread& thread : threads)
		thread.join();

	std::vector<long> lasts;
	for (size_t i = 0; i < children.size(); i++) {
		std::string output;
		EXPECT_TRUE(Finish(children[i], kTimeout, &output)) << fields[i];
		long last = -1;
		long failures = -1;
		EXPECT_EQ(std::sscanf(output.c_str(), "%ld %ld", &last, &failures), 2) << fields[i];
		EXPECT_EQ(failures, 0) << fields[i] << " had failed calls";
		EXPECT_GE(last, 0) << fields[i] << " wrote nothing";
		lasts.push_back(last);
	}
	std::string readerOutput;
	EXPECT_TRUE(Finish(reader, kTimeout, &readerOutput));
	long readerFailures = -1;
	long ignored;
	EXPECT_EQ(std::sscanf(readerOutput.c_str(), "%ld %ld", &ignored, &readerFailures), 2);
	EXPECT_EQ(readerFailures, 0) << "the reader's calls failed";

	for (int i = 0; i < sharing.threads; i++) {
		fields.push_back("thread " + std::to_string(i));
		EXPECT_EQ(threadResults[size_t(i)].failures, 0) << fields.back();
		lasts.push_back(threadResults[size_t(i)].last);
	}

	BMessage stored;
	ASSERT_TRUE(Stored(&stored));
	for (size_t i = 0; i < fields.size(); i++) {
		const char* text = nullptr;
		EXPECT_EQ(stored.FindString(fields[i].c_str(), &text), B_OK) << fields[i];
		if (text != nullptr) {
			EXPECT_EQ(std::string(text), fields[i] + " " + std::to_string(lasts[i]));
		}
	}
}

INSTANTIATE_TEST_SUITE_P(SaveSharing, SaveSharingTableTest, ::testing::ValuesIn(kSharingCases),
	[](const ::testing::TestParamInfo<SharingCase>& info) { return info.param.name; });

struct KillCase {
	const char* name;
	size_t valueSize;
	// How many of the seeds, and writers killed for each: a round costs a process start, and
	// with a long value a parse of megabytes, which the sanitizers make slow.
	size_t seeds;
	int roundsPerSeed;
	// The longest the writer runs before it is killed, in microseconds.
	bigtime_t longestRun;
};

const KillCase kKillCases[] = {
	{"SmallValue", 100, 12, 3, 20000},
	{"TwoMegabyteValue", 2 * 1024 * 1024, 6, 1, 100000},
};

class SaveKillTest : public SaveSharingTest, public ::testing::WithParamInterface<KillCase> {
protected:
	// Whether the file holds a readable message whose "big" is one letter size times.
	static ::testing::AssertionResult HoldsWholeValue(const std::string& path, size_t size,
		char* letter)
	{
		std::vector<unsigned char> bytes = ReadFileBytes(path);
		BMessage stored;
		if (stored.Unflatten(reinterpret_cast<const char*>(bytes.data()), ssize_t(bytes.size()))
			!= B_OK) {
			return ::testing::AssertionFailure() << path << " is torn";
		}
		const char* text = nullptr;
		ssize_t found = 0;
		if (stored.FindData("big", B_STRING_TYPE, reinterpret_cast<const void**>(&text), &found)
				!= B_OK
			|| size_t(found) != size + 1) {
			return ::testing::AssertionFailure() << path << " lacks the value or its length";
		}
		if (std::string(text, size) != std::string(size, text[0]))
			return ::testing::AssertionFailure() << path << ": the value mixes two writes";
		*letter = text[0];
		return ::testing::AssertionSuccess();
	}
};

// A writer killed by SIGKILL at a random moment leaves the old value or the new one, whole.
TEST_P(SaveKillTest, KilledWriterLeavesOldOrNewValueWhole)
{
	const KillCase& killCase = GetParam();
	MSave save("seed");
	std::string first(killCase.valueSize, 'z');
	ASSERT_EQ(save.AddString(Directory(), kFile, "big", first.c_str(), true), B_OK);

	std::vector<uint32_t> seeds = TestSeeds();
	seeds.resize(std::min(seeds.size(), killCase.seeds));
	int changed = 0;
	for (uint32_t seed : seeds) {
		SeedTrace trace(seed);
		std::mt19937 random(seed);
		std::uniform_int_distribution<bigtime_t> runTime(0, killCase.longestRun);
		for (int round = 0; round < killCase.roundsPerSeed; round++) {
			Child writer = Start(
				{VORN_SAVE_WORKER, "churn", fDirectory.Path(), std::to_string(killCase.valueSize)});
			ASSERT_GT(writer.pid, 0);
			// The moment is counted from the writer's first write, however slow its start.
			char line[8];
			struct pollfd ready = {writer.output, POLLIN, 0};
			ASSERT_EQ(poll(&ready, 1, int(kTimeout / 1000)), 1) << "the writer never wrote";
			ASSERT_GT(read(writer.output, line, sizeof(line)), 0);
			snooze(runTime(random));
			kill(writer.pid, SIGKILL);
			std::string ignored;
			Finish(writer, kTimeout, &ignored);

			char letter = 0;
			ASSERT_TRUE(HoldsWholeValue(FilePath(), killCase.valueSize, &letter))
				<< "round " << round;
			if (letter != 'z')
				changed++;
			// A new file is named only once it is whole, just before it is renamed over the
			// old one: a writer killed in between leaves a whole one, never a part.
			for (const auto& entry : std::filesystem::directory_iterator(fDirectory.Path())) {
				if (entry.path().filename() == kFile)
					continue;
				ASSERT_TRUE(HoldsWholeValue(entry.path(), killCase.valueSize, &letter))
					<< "round " << round << ": a part of a new file is left behind";
				std::filesystem::remove(entry.path());
			}
		}
	}
	EXPECT_GT(changed, 0);
}

INSTANTIATE_TEST_SUITE_P(SaveSharing, SaveKillTest, ::testing::ValuesIn(kKillCases),
	[](const ::testing::TestParamInfo<KillCase>& info) { return info.param.name; });

// Holds the file's lock as another updater would.
class LockHolder {
public:
	explicit LockHolder(const std::string& path) :
		fDescriptor(open(path.c_str(), O_RDONLY | O_CLOEXEC))
	{
		if (fDescriptor >= 0 && flock(fDescriptor, LOCK_EX) != 0) {
			close(fDescriptor);
			fDescriptor = -1;
		}
	}
	~LockHolder() { Release(); }

	bool Holds() const { return fDescriptor >= 0; }
	void Release()
	{
		if (fDescriptor >= 0)
			close(fDescriptor);
		fDescriptor = -1;
	}

private:
	int fDescriptor;
};

TEST_F(SaveSharingTest, LockHeldPastTheLimitTimesOutAndWritesNothing)
{
	// The wait is shortened for the test, unless an earlier test of this process already
	// locked a file: the bound is read once a process.
	setenv("VORN_FILE_LOCK_TIMEOUT_MS", "200", 1);
	MSave save("test");
	ASSERT_EQ(save.AddFloat(Directory(), kFile, "number", 5.0f, true), B_OK);
	std::vector<unsigned char> before = ReadFileBytes(FilePath());

	LockHolder holder(FilePath());
	ASSERT_TRUE(holder.Holds());

	// Two objects wait at once, so that the test waits out the limit only once.
	MSave other("other");
	std::atomic<int32> otherResult = 1;
	std::thread adding(
		[&] { otherResult = other.AddString(Directory(), kFile, "name", "text", true); });
	float value = 0;
	bigtime_t start = system_time();
	EXPECT_EQ(save.FindFloat(Directory(), kFile, "number", &value, 1.5f), 5);
	bigtime_t waited = system_time() - start;
	adding.join();

	EXPECT_EQ(otherResult, B_TIMED_OUT);
	// The working message still held the stored value.
	EXPECT_EQ(value, 5.0f);
	EXPECT_GE(waited, BPrivate::file_lock_timeout(B_FILE_LOCK_TIMEOUT));
	EXPECT_EQ(ReadFileBytes(FilePath()), before);

	holder.Release();
	EXPECT_EQ(other.AddString(Directory(), kFile, "name", "text", true), B_OK);
}

// While a call waits for the lock, the file is replaced by another writer's rename: the call
// works on the new file, so neither the other writer's field nor its own is lost. With a
// second name for the old file, the old file keeps a name and is told apart by its identity.
TEST_F(SaveSharingTest, CallThatWaitedStartsOverOnAFileRenamedOverIt)
{
	for (bool hardLink : {false, true}) {
		SCOPED_TRACE(hardLink ? "with a second name" : "with one name");
		unlink(FilePath().c_str());
		unlink(fDirectory.File("second name").c_str());
		MSave save("test");
		ASSERT_EQ(save.AddString(Directory(), kFile, "old", "old value", true), B_OK);
		if (hardLink) {
			ASSERT_EQ(link(FilePath().c_str(), fDirectory.File("second name").c_str()), 0);
		}

		LockHolder holder(FilePath());
		ASSERT_TRUE(holder.Holds());
		std::atomic<int32> result = 1;
		std::thread adding(
			[&] { result = save.AddString(Directory(), kFile, "mine", "my value", true); });
		// The call has opened the old file, and waits for its lock.
		EXPECT_TRUE(WaitUntil([&] { return OpenDescriptorsOf(FilePath()) == 2; }));

		BMessage replacement;
		replacement.AddString("theirs", "their value");
		std::vector<char> bytes(size_t(replacement.FlattenedSize()));
		ASSERT_EQ(replacement.Flatten(bytes.data(), ssize_t(bytes.size())), B_OK);
		std::string temporary = fDirectory.File("replacement");
		WriteFileBytes(temporary, std::vector<unsigned char>(bytes.begin(), bytes.end()));
		ASSERT_EQ(rename(temporary.c_str(), FilePath().c_str()), 0);
		holder.Release();
		adding.join();

		EXPECT_EQ(result, B_OK);
		BMessage stored;
		ASSERT_TRUE(Stored(&stored));
		EXPECT_TRUE(stored.HasString("theirs"));
		EXPECT_TRUE(stored.HasString("mine"));
	}
}

} // namespace
