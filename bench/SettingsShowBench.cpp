// vorn-settings show and show --json on the tool's own code (vorn_settings_core), from the
// file's bytes to the printed text (written to /dev/null), as the command does it: a file in
// vorn's own form is checked and printed from its bytes, any other decoded, flattened and
// printed. Two curves:
// - field count: a message of N int32 fields, 1 000 up to 3 000 000 (a 50 MB file);
// - nesting depth: one 63 MiB raw value at the bottom of 1 to 64 nested messages, with the
//   file in vorn's own form (old little-endian) and in the old big-endian form, whose nested
//   messages are read into a tree and flattened anew.
// Linear means the time per field stays flat along the first curve and the time stays flat
// along the second; "peak/size" is the heap the step takes at its highest over the file's size.
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "HeapCounter.h"
#include "SettingsFile.h"
#include "Show.h"

namespace {

constexpr uint32 kWhat = 0x70726566;
constexpr uint32 kInt32Type = 0x4C4F4E47;
constexpr uint32 kRawType = 0x52415754;
constexpr uint32 kMessageType = 0x4D534747;
constexpr size_t kPayloadSize = 63 << 20;

// Old-form bytes written by hand, in either byte order; little-endian, they are what vorn writes.
class OldFormWriter {
public:
	explicit OldFormWriter(std::endian order) : fOrder(order) {}

	void UInt8(uint8 value) { fBytes.push_back(char(value)); }

	void UInt32(uint32 value)
	{
		for (int i = 0; i < 4; i++) {
			int shift = fOrder == std::endian::little ? 8 * i : 24 - 8 * i;
			fBytes.push_back(char(uint8(value >> shift)));
		}
	}

	void Bytes(const void* data, size_t size)
	{
		fBytes.insert(fBytes.end(), static_cast<const char*>(data),
			static_cast<const char*>(data) + size);
	}

	// A field of one value: a fixed-size one as it is, a variable-size one framed and padded.
	void Field(const std::string& name, uint32 type, const void* data, size_t size, bool fixed)
	{
		size_t framed = fixed ? size : (4 + size + 7) & ~size_t(7);
		bool mini = framed <= 255;
		UInt8(uint8(0x01 | (mini ? 0x02 : 0) | (fixed ? 0x04 : 0) | 0x08));
		UInt32(type);
		if (mini)
			UInt8(uint8(framed));
		else
			UInt32(uint32(framed));
		UInt8(uint8(name.size()));
		Bytes(name.data(), name.size());
		if (!fixed)
			UInt32(uint32(size));
		Bytes(data, size);
		fBytes.resize(fBytes.size() + framed - size - (fixed ? 0 : 4), 0);
	}

	// The whole message around the fields written so far: header, fields, end marker.
	std::vector<char> Finish(uint32 what)
	{
		std::vector<char> fields;
		fields.swap(fBytes);
		UInt32(0x464F4231);
		UInt32(0);
		UInt32(uint32(17 + fields.size() + 1));
		UInt32(what);
		UInt8(0x01);
		// The header's checksum: bytes 8 to 16 summed as big-endian groups of four, the last
		// byte added alone.
		const uint8* header = reinterpret_cast<const uint8*>(fBytes.data());
		uint32 checksum = header[16];
		for (size_t i = 8; i < 16; i += 4) {
			checksum += uint32(header[i]) << 24 | uint32(header[i + 1]) << 16
				| uint32(header[i + 2]) << 8 | header[i + 3];
		}
		std::vector<char> sum;
		sum.swap(fBytes);
		UInt32(checksum);
		std::memcpy(sum.data() + 4, fBytes.data(), 4);
		fBytes.swap(sum);
		Bytes(fields.data(), fields.size());
		UInt8(0);
		return std::move(fBytes);
	}

private:
	std::endian fOrder;
	std::vector<char> fBytes;
};

std::vector<char>
ManyFields(int64_t count)
{
	OldFormWriter writer(std::endian::little);
	for (int64_t i = 0; i < count; i++) {
		int32 value = int32(i);
		std::string name = std::to_string(i);
		name.insert(name.begin(), 'f');
		writer.Field(name, kInt32Type, &value, 4, true);
	}
	return writer.Finish(kWhat);
}

std::vector<char>
DeepMessage(int64_t depth, std::endian order)
{
	OldFormWriter writer(order);
	std::vector<char> payload(kPayloadSize, '\xab');
	writer.Field("payload", kRawType, payload.data(), payload.size(), false);
	std::vector<char> message = writer.Finish(kWhat);
	for (int64_t level = 1; level < depth; level++) {
		int32 value = int32(level);
		writer.Field("level", kInt32Type, &value, 4, true);
		writer.Field("child", kMessageType, message.data(), message.size(), false);
		message = writer.Finish(kWhat);
	}
	return message;
}

// One show of the file's bytes, as the command makes it.
void
Show(benchmark::State& state, const std::vector<char>& bytes, bool json)
{
	FILE* output = std::fopen("/dev/null", "w");
	HeapCount count;
	for (auto _ : state) {
		heap_count_start();
		DecodeFailure failure;
		if (!PrintSettingsBytes(output, bytes, json, &failure)) {
			state.SkipWithError(failure.reason.c_str());
			break;
		}
		std::fflush(output);
		count = heap_count_now();
	}
	std::fclose(output);
	state.counters["peak/size"] = double(count.peakBytes) / double(bytes.size());
	state.counters["MB"] = double(bytes.size()) / 1e6;
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void
BM_ShowFields(benchmark::State& state)
{
	std::vector<char> bytes = ManyFields(state.range(1));
	Show(state, bytes, state.range(0) != 0);
	state.SetItemsProcessed(int64_t(state.iterations()) * state.range(1));
}
BENCHMARK(BM_ShowFields)
	->ArgNames({"json", "fields"})
	->ArgsProduct({{0, 1}, {1000, 10000, 100000, 1000000, 3000000}})
	->Unit(benchmark::kMillisecond);

void
BM_ShowDepth(benchmark::State& state)
{
	std::endian order = state.range(1) != 0 ? std::endian::big : std::endian::little;
	std::vector<char> bytes = DeepMessage(state.range(2), order);
	Show(state, bytes, state.range(0) != 0);
}
BENCHMARK(BM_ShowDepth)
	->ArgNames({"json", "big_endian", "depth"})
	->ArgsProduct({{0, 1}, {0, 1}, {1, 4, 16, 32, 64}})
	->Iterations(2)
	->Unit(benchmark::kMillisecond);

} // namespace
