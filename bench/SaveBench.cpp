// The cost of one settings call against the floor under it: the same system calls made by hand
// on the same bytes, in alternating batches in one run, so that both see the same machine: a
// call that changes nothing against the same bytes written back in place by hand, calls that
// change the file against a durable replace made by hand. And the heap one call takes, over the
// file's size, for the worst case of many tiny fields.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include <Message.h>

#include <vorn/Save.h>

#include "AlternatingTimer.h"
#include "HeapCounter.h"
#include "TinyFields.h"

namespace {

const char* kFile = "bench.settings";

class SettingsDirectory {
public:
	SettingsDirectory()
	{
		const char* base = std::getenv("TMPDIR");
		fPath = std::string(base != nullptr ? base : "/tmp") + "/vorn-bench-XXXXXX";
		if (mkdtemp(fPath.data()) == nullptr)
			std::abort();
	}
	~SettingsDirectory()
	{
		unlink(File().c_str());
		rmdir(fPath.c_str());
	}
	BPath Path() const { return BPath(fPath.c_str()); }
	std::string File() const { return fPath + "/" + kFile; }

private:
	std::string fPath;
};

void
WriteWhole(const std::string& path, const std::vector<char>& bytes)
{
	int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
	if (file < 0 || write(file, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
		std::abort();
	close(file);
}

// Writes a file of the given number of string fields, as MSave would have left it.
void
FillSettings(const std::string& path, int fields)
{
	BMessage message;
	for (int i = 0; i < fields; i++) {
		std::string name = "field " + std::to_string(i);
		message.AddString(name.c_str(), "a typical value");
	}
	std::vector<char> bytes(size_t(message.FlattenedSize()));
	message.Flatten(bytes.data(), ssize_t(bytes.size()));
	WriteWhole(path, bytes);
}

// What a settings call that leaves the bytes as they were does in system calls, without the
// library: lock, read the whole file (with room for a byte more than the last read found, so
// that one read sees the end; fstat only for a file longer than that), write the same bytes back
// over its start through the same descriptor, whatever their size (bytes rewritten as they were
// cannot tear), and let the lock go. As MSave's file does, the descriptor stays open until the next
// call closes it.
void
HandMadeInPlace(const std::string& path, std::vector<char>& buffer, int* held)
{
	if (*held >= 0)
		close(*held);
	int locked = open(path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
	flock(locked, LOCK_EX | LOCK_NB);
	buffer.resize(buffer.size() + 1);
	ssize_t got = read(locked, buffer.data(), buffer.size());
	size_t filled = got > 0 ? size_t(got) : 0;
	if (filled == buffer.size()) {
		struct stat info;
		fstat(locked, &info);
		buffer.resize(size_t(info.st_size));
		got = read(locked, buffer.data() + filled, buffer.size() - filled);
		filled += got > 0 ? size_t(got) : 0;
	}
	buffer.resize(filled);
	benchmark::DoNotOptimize(pwrite(locked, buffer.data(), buffer.size(), 0));
	flock(locked, LOCK_UN);
	*held = locked;
}

// A durable replace made by hand, the floor of a call that changes the file: lock, read, a new
// file with no name in the same directory holding the bytes (one byte changed, so that the
// bytes are new each time), its data synced, named, renamed over the old one, and the directory
// synced.
void
HandMadeDurableReplace(const std::string& path, std::vector<char>& buffer, int* held)
{
	if (*held >= 0)
		close(*held);
	int locked = open(path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
	flock(locked, LOCK_EX | LOCK_NB);
	struct stat info;
	fstat(locked, &info);
	buffer.resize(size_t(info.st_size));
	benchmark::DoNotOptimize(read(locked, buffer.data(), buffer.size()));
	buffer.back() ^= 1;
	std::string directory = path.substr(0, path.rfind('/'));
	int file = open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
	fchmod(file, info.st_mode & 07777);
	benchmark::DoNotOptimize(write(file, buffer.data(), buffer.size()));
	fdatasync(file);
	std::string source = "/proc/self/fd/" + std::to_string(file);
	std::string temporary = directory + "/.bench.settings.hand";
	linkat(AT_FDCWD, source.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW);
	rename(temporary.c_str(), path.c_str());
	int folder = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	fsync(folder);
	close(folder);
	close(locked);
	*held = file;
}

// The counters of a settings call timed against the hand-made system calls on the file at path.
void
ReportAgainstHandMade(benchmark::State& state, const bench_support::AlternatingTiming& timing,
	const std::string& path)
{
	state.counters["cycle_us"] = timing.first / 1000;
	state.counters["syscalls_us"] = timing.second / 1000;
	state.counters["ratio"] = timing.Ratio();
	state.counters["batch"] = double(timing.batch);
	struct stat info;
	stat(path.c_str(), &info);
	state.counters["file_bytes"] = double(info.st_size);
}

// A FindFloat of a field that exists, on a file of range(0) string fields, against the same
// system calls made by hand: the medians of alternating batches (AlternatingTimer.h), a call's
// microseconds in the counters, and their ratio.
void
BM_CycleAgainstHandMade(benchmark::State& state)
{
	int fields = int(state.range(0));
	SettingsDirectory directory;
	FillSettings(directory.File(), fields);
	MSave save("bench");
	float value = 0;
	BPath settingsDirectory = directory.Path();
	save.FindFloat(settingsDirectory, kFile, "volume", &value, 0.5f);
	std::string path = directory.File();
	std::vector<char> buffer;
	int held = -1;

	bench_support::AlternatingTiming timing;
	for (auto _ : state) {
		timing = bench_support::time_alternating(
			[&] {
				benchmark::DoNotOptimize(
					save.FindFloat(settingsDirectory, kFile, "volume", &value, 0.5f));
			},
			[&] { HandMadeInPlace(path, buffer, &held); });
	}
	close(held);
	ReportAgainstHandMade(state, timing, path);
}
BENCHMARK(BM_CycleAgainstHandMade)
	->Arg(20)
	->Arg(1000)
	->Arg(10000)
	->Iterations(1)
	->Unit(benchmark::kMillisecond);

// A call that changes the file, against a durable replace made by hand: two objects take
// turns, each storing its own value of one field, so that every call reads bytes it did not
// write, parses them, changes the field, flattens the message anew and makes the change
// durable. A float's change lies in one sector: written in place and synced.
void
BM_ChangedFileAgainstHandMade(benchmark::State& state)
{
	int fields = int(state.range(0));
	SettingsDirectory directory;
	FillSettings(directory.File(), fields);
	MSave first("first");
	MSave second("second");
	BPath settingsDirectory = directory.Path();
	first.AddFloat(settingsDirectory, kFile, "volume", 1.0f, true);
	second.AddFloat(settingsDirectory, kFile, "volume", 2.0f, true);
	std::string path = directory.File();
	std::vector<char> buffer;
	int held = -1;
	int64_t turn = 0;

	bench_support::AlternatingTiming timing;
	for (auto _ : state) {
		timing = bench_support::time_alternating(
			[&] {
				MSave& save = turn % 2 == 0 ? first : second;
				float value = turn % 2 == 0 ? 1.0f : 2.0f;
				turn++;
				benchmark::DoNotOptimize(
					save.AddFloat(settingsDirectory, kFile, "volume", value, true));
			},
			[&] { HandMadeDurableReplace(path, buffer, &held); });
	}
	close(held);
	ReportAgainstHandMade(state, timing, path);
}
BENCHMARK(BM_ChangedFileAgainstHandMade)
	->Arg(20)
	->Arg(1000)
	->Arg(10000)
	->Iterations(1)
	->Unit(benchmark::kMillisecond);

// The same with a change that spans sectors: the objects take turns storing their own text of
// 1000 bytes, so that each call goes through a new file.
void
BM_ChangedTextAgainstHandMade(benchmark::State& state)
{
	int fields = int(state.range(0));
	SettingsDirectory directory;
	FillSettings(directory.File(), fields);
	MSave first("first");
	MSave second("second");
	BPath settingsDirectory = directory.Path();
	std::string texts[2] = {std::string(1000, 'a'), std::string(1000, 'b')};
	first.AddString(settingsDirectory, kFile, "text", texts[0].c_str(), true);
	second.AddString(settingsDirectory, kFile, "text", texts[1].c_str(), true);
	std::string path = directory.File();
	std::vector<char> buffer;
	int held = -1;
	int64_t turn = 0;

	bench_support::AlternatingTiming timing;
	for (auto _ : state) {
		timing = bench_support::time_alternating(
			[&] {
				MSave& save = turn % 2 == 0 ? first : second;
				const std::string& text = texts[turn % 2];
				turn++;
				benchmark::DoNotOptimize(
					save.AddString(settingsDirectory, kFile, "text", text.c_str(), true));
			},
			[&] { HandMadeDurableReplace(path, buffer, &held); }, 15, 2e7);
	}
	close(held);
	ReportAgainstHandMade(state, timing, path);
}
BENCHMARK(BM_ChangedTextAgainstHandMade)
	->Arg(20)
	->Arg(1000)
	->Iterations(1)
	->Unit(benchmark::kMillisecond);

// The heap an object takes during one FindString, at its highest, over the file's size, on a
// file of nothing but one-byte fields of about range(0) bytes: in a new object's first call, and
// in the same object's next call after another writer changed every value (its working message
// still holds the old ones while it reads the new); and what the object keeps between calls.
void
BM_CallHeapTinyFields(benchmark::State& state)
{
	size_t size = size_t(state.range(0));
	SettingsDirectory directory;
	std::string path = directory.File();
	HeapCount firstCall;
	HeapCount changedCall;
	HeapCount kept;
	for (auto _ : state) {
		std::vector<char> bytes = tiny_fields_message(size);
		state.counters["file_bytes"] = double(bytes.size());
		state.counters["fields"] = double(tiny_fields_count(bytes));

		WriteWhole(path, bytes);
		std::vector<char>().swap(bytes);

		BString value;
		heap_count_start();
		MSave* save = new MSave("bench");
		status_t status = save->FindString(directory.Path(), kFile, "name", &value, "text");
		firstCall = heap_count_now();
		if (status != B_OK)
			state.SkipWithError("the first call failed");
		kept = heap_count_now();

		std::vector<char> changed = tiny_fields_message(size, 1);
		WriteWhole(path, changed);
		std::vector<char>().swap(changed);
		heap_count_forget_peak();
		status = save->FindString(directory.Path(), kFile, "name", &value, "text");
		changedCall = heap_count_now();
		if (status != B_OK)
			state.SkipWithError("the call after the change failed");
		delete save;
	}
	double fileBytes = state.counters["file_bytes"];
	state.counters["first_peak/size"] = double(firstCall.peakBytes) / fileBytes;
	state.counters["changed_peak/size"] = double(changedCall.peakBytes) / fileBytes;
	state.counters["kept/size"] = double(kept.liveBytes) / fileBytes;
}
// Room for the field the call adds under the 64 MiB that MSave reads.
BENCHMARK(BM_CallHeapTinyFields)
	->Arg(1 << 20)
	->Arg((64 << 20) - 4096)
	->Iterations(1)
	->Unit(benchmark::kMillisecond);

// A FindFloat of a field that exists, 1000 times, on a file of range(0) string fields: for
// counting its system calls (strace -c -f), which the fixed count makes comparable.
void
BM_FindFloatCounted(benchmark::State& state)
{
	SettingsDirectory directory;
	FillSettings(directory.File(), int(state.range(0)));
	MSave save("bench");
	BPath settingsDirectory = directory.Path();
	float value = 0;
	save.FindFloat(settingsDirectory, kFile, "volume", &value, 0.5f);
	for (auto _ : state) {
		benchmark::DoNotOptimize(save.FindFloat(settingsDirectory, kFile, "volume", &value, 0.5f));
	}
}
BENCHMARK(BM_FindFloatCounted)->Arg(20)->Arg(1000)->Iterations(1000);

void
BM_AddStringReplacing(benchmark::State& state)
{
	SettingsDirectory directory;
	FillSettings(directory.File(), 20);
	MSave save("bench");
	for (auto _ : state)
		benchmark::DoNotOptimize(
			save.AddString(directory.Path(), kFile, "field 7", "another value", true));
}
BENCHMARK(BM_AddStringReplacing);

} // namespace
