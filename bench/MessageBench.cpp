// Flattening, reading and finding in messages: a typical settings message of 20 fields, a
// large one (500 fields, a field of 10 000 int32 values and 1 000 strings), and the worst case
// for memory, a message of nothing but one-byte fields, up to a 64 MiB file of them. The heap
// counters say how many allocations a read makes a field and how high the heap rises, as a
// multiple of the flattened size.
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <DataIO.h>
#include <Message.h>

#include "HeapCounter.h"
#include "TinyFields.h"

namespace {

BMessage
SettingsMessage()
{
	BMessage message(0x70726566);
	for (int i = 0; i < 5; i++) {
		std::string index = std::to_string(i);
		message.AddBool(("show_" + index).c_str(), i % 2 == 0);
		message.AddFloat(("scale_" + index).c_str(), 1.25f * float(i));
		std::string path = "/boot/home/config/settings/" + index;
		message.AddString(("path_" + index).c_str(), path.c_str());
		message.AddInt32(("count_" + index).c_str(), i * 1000);
	}
	return message;
}

BMessage
LargeMessage()
{
	BMessage message(0x6C617267);
	for (int i = 0; i < 500; i++)
		message.AddString(("field " + std::to_string(i)).c_str(), "a value of middling length");
	for (int i = 0; i < 10000; i++)
		message.AddInt32("numbers", i);
	for (int i = 0; i < 1000; i++)
		message.AddString("strings", ("string number " + std::to_string(i)).c_str());
	return message;
}

std::vector<char>
Flattened(const BMessage& message)
{
	std::vector<char> bytes(size_t(message.FlattenedSize()));
	message.Flatten(bytes.data(), ssize_t(bytes.size()));
	return bytes;
}

void
Flatten(benchmark::State& state, const BMessage& message)
{
	std::vector<char> bytes(size_t(message.FlattenedSize()));
	for (auto _ : state) {
		message.Flatten(bytes.data(), ssize_t(bytes.size()));
		benchmark::DoNotOptimize(bytes.data());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void
Unflatten(benchmark::State& state, const BMessage& message)
{
	std::vector<char> bytes = Flattened(message);
	for (auto _ : state) {
		BMessage read;
		read.Unflatten(bytes.data(), ssize_t(bytes.size()));
		benchmark::DoNotOptimize(read);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void
BM_FlattenSettings(benchmark::State& state)
{
	Flatten(state, SettingsMessage());
}
BENCHMARK(BM_FlattenSettings);

void
BM_FlattenSettingsToStream(benchmark::State& state)
{
	BMessage message = SettingsMessage();
	for (auto _ : state) {
		BMallocIO stream;
		message.Flatten(&stream);
		benchmark::DoNotOptimize(stream.Buffer());
	}
}
BENCHMARK(BM_FlattenSettingsToStream);

void
BM_UnflattenSettings(benchmark::State& state)
{
	Unflatten(state, SettingsMessage());
}
BENCHMARK(BM_UnflattenSettings);

void
BM_UnflattenSettingsFromStream(benchmark::State& state)
{
	std::vector<char> bytes = Flattened(SettingsMessage());
	for (auto _ : state) {
		BMemoryIO stream(static_cast<const void*>(bytes.data()), bytes.size());
		BMessage read;
		read.Unflatten(&stream);
		benchmark::DoNotOptimize(read);
	}
}
BENCHMARK(BM_UnflattenSettingsFromStream);

void
BM_FindSettings(benchmark::State& state)
{
	BMessage message = SettingsMessage();
	for (auto _ : state) {
		bool show;
		float scale;
		const char* path;
		int32 count;
		benchmark::DoNotOptimize(message.FindBool("show_3", &show));
		benchmark::DoNotOptimize(message.FindFloat("scale_4", &scale));
		benchmark::DoNotOptimize(message.FindString("path_0", &path));
		benchmark::DoNotOptimize(message.FindInt32("count_2", &count));
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * 4);
}
BENCHMARK(BM_FindSettings);

void
BM_BuildSettings(benchmark::State& state)
{
	for (auto _ : state)
		benchmark::DoNotOptimize(SettingsMessage());
}
BENCHMARK(BM_BuildSettings);

void
BM_FlattenLarge(benchmark::State& state)
{
	Flatten(state, LargeMessage());
}
BENCHMARK(BM_FlattenLarge);

void
BM_UnflattenLarge(benchmark::State& state)
{
	Unflatten(state, LargeMessage());
}
BENCHMARK(BM_UnflattenLarge);

void
BM_FindLarge(benchmark::State& state)
{
	BMessage message = LargeMessage();
	for (auto _ : state) {
		int32 number;
		const char* string;
		benchmark::DoNotOptimize(message.FindString("field 437", &string));
		benchmark::DoNotOptimize(message.FindInt32("numbers", 9876, &number));
		benchmark::DoNotOptimize(message.FindString("strings", 999, &string));
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * 3);
}
BENCHMARK(BM_FindLarge);

// A settings file of many fields, as vorn-bench-save's: range(0) string fields of 16 bytes.
BMessage
ManyFieldsMessage(int fields)
{
	BMessage message(0x70726566);
	for (int i = 0; i < fields; i++)
		message.AddString(("field " + std::to_string(i)).c_str(), "a typical value");
	return message;
}

void
BM_FlattenManyFields(benchmark::State& state)
{
	Flatten(state, ManyFieldsMessage(int(state.range(0))));
}
BENCHMARK(BM_FlattenManyFields)->Arg(1000)->Arg(10000);

void
BM_UnflattenManyFields(benchmark::State& state)
{
	Unflatten(state, ManyFieldsMessage(int(state.range(0))));
}
BENCHMARK(BM_UnflattenManyFields)->Arg(1000)->Arg(10000);

// A stream that takes every byte and keeps none.
class NullStream : public BDataIO {
public:
	ssize_t Write(const void*, size_t size) override { return ssize_t(size); }
};

void
SetHeapCounters(benchmark::State& state, const HeapCount& count, size_t fields, size_t size)
{
	state.counters["allocations/field"] = double(count.allocations) / double(fields);
	state.counters["peak/size"] = double(count.peakBytes) / double(size);
	state.counters["fields"] = double(fields);
}

// Reading a buffer into an empty message: the heap the message takes, over the buffer's size.
void
BM_UnflattenTinyFields(benchmark::State& state)
{
	std::vector<char> bytes = tiny_fields_message(size_t(state.range(0)));
	size_t fields = tiny_fields_count(bytes);
	HeapCount count;
	for (auto _ : state) {
		BMessage read;
		heap_count_start();
		if (read.Unflatten(bytes.data(), ssize_t(bytes.size())) != B_OK)
			state.SkipWithError("the message does not read");
		count = heap_count_now();
		benchmark::DoNotOptimize(read);
	}
	SetHeapCounters(state, count, fields, bytes.size());
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_UnflattenTinyFields)
	->Arg(64 << 10)
	->Arg(1 << 20)
	->Arg(64 << 20)
	->Iterations(1)
	->Unit(benchmark::kMillisecond);

// What a settings cycle does to the message: read it from a stream into an empty message and
// flatten it back to a stream; the heap includes the bytes read and the bytes written.
void
BM_CycleTinyFields(benchmark::State& state)
{
	std::vector<char> bytes = tiny_fields_message(size_t(state.range(0)));
	size_t fields = tiny_fields_count(bytes);
	HeapCount count;
	for (auto _ : state) {
		BMemoryIO input(static_cast<const void*>(bytes.data()), bytes.size());
		NullStream output;
		BMessage read;
		heap_count_start();
		if (read.Unflatten(&input) != B_OK || read.Flatten(&output) != B_OK)
			state.SkipWithError("the message does not read or write");
		count = heap_count_now();
		benchmark::DoNotOptimize(read);
	}
	SetHeapCounters(state, count, fields, bytes.size());
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_CycleTinyFields)
	->Arg(1 << 20)
	->Arg(64 << 20)
	->Iterations(1)
	->Unit(benchmark::kMillisecond);

void
BM_UnflattenSettingsAllocations(benchmark::State& state)
{
	std::vector<char> bytes = Flattened(SettingsMessage());
	HeapCount count;
	for (auto _ : state) {
		BMessage read;
		heap_count_start();
		read.Unflatten(bytes.data(), ssize_t(bytes.size()));
		count = heap_count_now();
		benchmark::DoNotOptimize(read);
	}
	SetHeapCounters(state, count, 20, bytes.size());
}
BENCHMARK(BM_UnflattenSettingsAllocations);

} // namespace
