/*
 * Builds flattened messages from equal-sized records and recovers the field count from the byte
 * length alone, so both functions must share the same header, record and end-marker sizes.
 */
#include "TinyFields.h"

#include <cstdint>
#include <cstring>

namespace {

const size_t kHeaderSize = 17;
const size_t kRecordSize = 14;

} // namespace

std::vector<char>
tiny_fields_message(size_t size, unsigned char first)
{
	// Rounds down to whole records: size 100 gives 82 / 14 = 5 fields and a message of 88 bytes.
	// The size must be at least 18, or the unsigned subtraction wraps.
	size_t count = (size - kHeaderSize - 1) / kRecordSize;
	std::vector<char> bytes(kHeaderSize + count * kRecordSize + 1);
	uint32_t total = uint32_t(bytes.size());
	const uint8_t header[kHeaderSize] = {0x31, 0x42, 0x4F, 0x46, 0, 0, 0, 0, uint8_t(total),
		uint8_t(total >> 8), uint8_t(total >> 16), uint8_t(total >> 24), 0, 0, 0, 0, 1};
	std::memcpy(bytes.data(), header, sizeof(header));
	char* record = bytes.data() + kHeaderSize;
	for (size_t i = 0; i < count; i++, record += kRecordSize) {
		// valid, mini, fixed size, single value; 'BYTE'; 1 data byte; a 6-byte name.
		const char kStart[] = {0x0F, 'E', 'T', 'Y', 'B', 1, 6};
		std::memcpy(record, kStart, sizeof(kStart));
		size_t number = i;
		// Base 26, lowest digit first: field 27 is named "bbaaaa".
		for (int digit = 0; digit < 6; digit++, number /= 26)
			record[7 + digit] = char('a' + number % 26);
		record[13] = char(first + i);
	}
	bytes.back() = 0;
	return bytes;
}

size_t
tiny_fields_count(const std::vector<char>& bytes)
{
	return (bytes.size() - kHeaderSize - 1) / kRecordSize;
}
