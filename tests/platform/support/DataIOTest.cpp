/*
 * The tests drive ReadExactly and WriteExactly through a stream that moves only a few bytes per
 * call, then check the memory streams BMemoryIO and BMallocIO at the edges of their range.
 * ChunkedIO keeps its settings and results in public fields, which a test sets before the first
 * transfer and reads afterwards. Both memory streams run through the same seek table, so they have
 * to agree on positions and on refusals. The remaining cases use ends, negative offsets and values
 * near INT64_MAX, where a careless sum would overflow.
 */
#include <DataIO.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A sequential stream over a byte string that moves at most fChunk bytes per call and can be
// told to fail after a number of bytes.
class ChunkedIO : public BDataIO {
public:
	// The chunk has to be at least 1, because with 0 a read returns 0 and looks like the end of
	// the stream.
	ChunkedIO(std::string data, size_t chunk) : fData(std::move(data)), fChunk(chunk) {}

	ssize_t Read(void* buffer, size_t size) override
	{
		// The test looks at the position already reached, so a chunk that crosses fFailAt still
		// succeeds and the call after it fails.
		if (fFailAt >= 0 && fPosition >= size_t(fFailAt))
			return B_IO_ERROR;
		// The count never exceeds what is left, so fPosition cannot pass the size and the
		// subtraction cannot wrap. At the end the count is 0, which a reader takes as the end of
		// the stream.
		size_t count = std::min({size, fChunk, fData.size() - fPosition});
		memcpy(buffer, fData.data() + fPosition, count);
		fPosition += count;
		return ssize_t(count);
	}

	ssize_t Write(const void* buffer, size_t size) override
	{
		if (fFailAt >= 0 && fWritten.size() >= size_t(fFailAt))
			return B_DEVICE_FULL;
		// A full stream answers 0 instead of an error, which WriteExactly has to report as
		// B_PARTIAL_WRITE. Returning here also keeps the subtraction below from wrapping.
		if (fWritten.size() >= fCapacity)
			return 0;
		size_t count = std::min({size, fChunk, fCapacity - fWritten.size()});
		fWritten.append(static_cast<const char*>(buffer), count);
		return ssize_t(count);
	}

	std::string fData;
	size_t fChunk;
	size_t fPosition = 0;
	std::string fWritten;
	size_t fCapacity = SIZE_MAX;
	// A negative value turns the failure off, while 0 would fail the very first call.
	ssize_t fFailAt = -1;
};

TEST(BDataIOTest, BaseStreamSupportsNothing)
{
	BDataIO stream;
	char byte = 0;
	EXPECT_EQ(B_NOT_SUPPORTED, stream.Read(&byte, 1));
	EXPECT_EQ(B_NOT_SUPPORTED, stream.Write(&byte, 1));
	// Starting at 99 shows that the 0 is stored by ReadExactly even when the call fails.
	size_t moved = 99;
	EXPECT_EQ(B_NOT_SUPPORTED, stream.ReadExactly(&byte, 1, &moved));
	EXPECT_EQ(0u, moved);
}

TEST(BDataIOTest, ReadExactlyJoinsShortReads)
{
	// At three bytes per call, seven bytes take at least three reads.
	ChunkedIO stream("abcdefghij", 3);
	char buffer[8] = {};
	size_t bytesRead = 0;
	EXPECT_EQ(B_OK, stream.ReadExactly(buffer, 7, &bytesRead));
	EXPECT_EQ(7u, bytesRead);
	EXPECT_EQ("abcdefg", std::string(buffer, 7));

	// Three bytes are left: the end of the stream comes before the fourth.
	EXPECT_EQ(B_PARTIAL_READ, stream.ReadExactly(buffer, 4, &bytesRead));
	EXPECT_EQ(3u, bytesRead);
	EXPECT_EQ("hij", std::string(buffer, 3));
}

TEST(BDataIOTest, ReadExactlyPassesOnTheStreamError)
{
	ChunkedIO stream("abcdefghij", 2);
	// Two reads of two bytes reach position 4 and the next one fails, so the count reports the
	// four bytes that arrived before the error.
	stream.fFailAt = 4;
	char buffer[10];
	size_t bytesRead = 0;
	EXPECT_EQ(B_IO_ERROR, stream.ReadExactly(buffer, 10, &bytesRead));
	EXPECT_EQ(4u, bytesRead);
	// The stream would still fail at this position, so a request for nothing must succeed without
	// passing on an error. It also works without a count pointer.
	EXPECT_EQ(B_OK, stream.ReadExactly(buffer, 0));
}

TEST(BDataIOTest, WriteExactlyReportsPartialWriteAndErrors)
{
	ChunkedIO full("", 2);
	// With chunks of two the stream takes 2, 2 and 1 bytes, then answers 0.
	full.fCapacity = 5;
	size_t written = 0;
	EXPECT_EQ(B_PARTIAL_WRITE, full.WriteExactly("abcdefgh", 8, &written));
	EXPECT_EQ(5u, written);
	EXPECT_EQ("abcde", full.fWritten);

	ChunkedIO failing("", 3);
	// The first chunk of three is accepted and the second call fails, because three bytes are then
	// written.
	failing.fFailAt = 3;
	EXPECT_EQ(B_DEVICE_FULL, failing.WriteExactly("abcdefgh", 8, &written));
	EXPECT_EQ(3u, written);

	ChunkedIO fine("", 3);
	EXPECT_EQ(B_OK, fine.WriteExactly("abcdefgh", 8, &written));
	EXPECT_EQ("abcdefgh", fine.fWritten);
}

// The field expected holds either the new position or an error code. The two can share a field
// because error codes are negative.
struct SeekCase {
	off_t start;
	off_t offset;
	uint32 mode;
	off_t expected;
};

// On a stream of 10 bytes.
const SeekCase kSeekCases[] = {
	{0, 4, SEEK_SET, 4},
	{3, 4, SEEK_CUR, 7},
	{3, -3, SEEK_CUR, 0},
	{0, -2, SEEK_END, 8},
	{0, 5, SEEK_END, 15},
	{0, -1, SEEK_SET, B_BAD_VALUE},
	{3, -4, SEEK_CUR, B_BAD_VALUE},
	{0, -11, SEEK_END, B_BAD_VALUE},
	{5, INT64_MAX, SEEK_CUR, B_BAD_VALUE},
	{0, INT64_MAX, SEEK_END, B_BAD_VALUE},
	{0, 1, 7, B_BAD_VALUE},
};

// The function has to return void, because a failing ASSERT_EQ returns from it without a value.
void
CheckSeekTable(BPositionIO& stream)
{
	for (const SeekCase& test : kSeekCases) {
		SCOPED_TRACE("start " + std::to_string(test.start) + " offset "
			+ std::to_string(test.offset) + " mode " + std::to_string(test.mode));
		// Each row sets its own start, so no row depends on where the one before it ended.
		ASSERT_EQ(test.start, stream.Seek(test.start, SEEK_SET));
		EXPECT_EQ(test.expected, stream.Seek(test.offset, test.mode));
		// A refused seek must leave the position alone: from 3, an offset of -4 fails and the
		// position is still 3. A seek past the end is accepted, as with 10 + 5 = 15.
		EXPECT_EQ(test.expected >= 0 ? test.expected : test.start, stream.Position());
	}
}

TEST(BMemoryIOTest, SeekFollowsTheTable)
{
	char data[10] = {};
	BMemoryIO stream(data, sizeof(data));
	CheckSeekTable(stream);
}

TEST(BMallocIOTest, SeekFollowsTheTable)
{
	BMallocIO stream;
	ASSERT_EQ(B_OK, stream.SetSize(10));
	CheckSeekTable(stream);
}

TEST(BMemoryIOTest, ReadStopsAtTheEnd)
{
	const char data[] = "0123456789";
	// The length of 10 leaves out the NUL that ends the literal.
	BMemoryIO stream(data, 10);
	char buffer[16] = {};
	// Sixteen bytes are asked for, but only 10 - 6 = 4 remain.
	EXPECT_EQ(4, stream.ReadAt(6, buffer, sizeof(buffer)));
	EXPECT_EQ("6789", std::string(buffer, 4));
	EXPECT_EQ(0, stream.ReadAt(10, buffer, 1));
	EXPECT_EQ(0, stream.ReadAt(INT64_MAX, buffer, 1));
	EXPECT_EQ(B_BAD_VALUE, stream.ReadAt(-1, buffer, 1));

	// The reads at explicit offsets have not moved the position, so this one starts at 0.
	EXPECT_EQ(3, stream.Read(buffer, 3));
	EXPECT_EQ(3, stream.Position());
	EXPECT_EQ(7, stream.Read(buffer, sizeof(buffer)));
	EXPECT_EQ("3456789", std::string(buffer, 7));
	EXPECT_EQ(0, stream.Read(buffer, 1));
	EXPECT_EQ(10, stream.Position());
}

TEST(BMemoryIOTest, ConstDataIsNeverWritten)
{
	const char data[4] = {'a', 'b', 'c', 'd'};
	// The const array makes the stream read-only; the same calls on a writable array are accepted
	// in the tests below.
	BMemoryIO stream(data, sizeof(data));
	EXPECT_EQ(B_NOT_ALLOWED, stream.WriteAt(0, "x", 1));
	EXPECT_EQ(B_NOT_ALLOWED, stream.Write("x", 1));
	EXPECT_EQ(B_NOT_ALLOWED, stream.SetSize(2));
	EXPECT_EQ(0, stream.Position());
	EXPECT_EQ(0, memcmp(data, "abcd", 4));
	off_t size = 0;
	EXPECT_EQ(B_OK, stream.GetSize(&size));
	EXPECT_EQ(4, size);
}

TEST(BMemoryIOTest, WritesNeverPassTheBuffer)
{
	// Guard bytes on both sides of the six bytes the stream is given.
	char memory[10];
	memset(memory, '#', sizeof(memory));
	BMemoryIO stream(memory + 2, 6);

	// The stream covers memory[2] to memory[7], so from offset 2 only four of the eight bytes fit.
	EXPECT_EQ(4, stream.WriteAt(2, "abcdefgh", 8));
	EXPECT_EQ(0, stream.WriteAt(6, "z", 1));
	EXPECT_EQ(0, stream.WriteAt(INT64_MAX, "z", 1));
	EXPECT_EQ(B_BAD_VALUE, stream.WriteAt(-1, "z", 1));
	EXPECT_EQ("####abcd##", std::string(memory, 10));

	ASSERT_EQ(4, stream.Seek(4, SEEK_SET));
	size_t written = 0;
	// Two bytes remain after position 4, so "WX" is stored and the rest is reported as a partial
	// write.
	EXPECT_EQ(B_PARTIAL_WRITE, stream.WriteExactly("WXYZ", 4, &written));
	EXPECT_EQ(2u, written);
	EXPECT_EQ("####abWX##", std::string(memory, 10));
}

TEST(BMemoryIOTest, SetSizeStaysWithinTheBuffer)
{
	char memory[8] = "abcdefg";
	BMemoryIO stream(memory, 8);
	EXPECT_EQ(B_OK, stream.SetSize(3));
	char buffer[8];
	EXPECT_EQ(3, stream.ReadAt(0, buffer, 8));
	EXPECT_EQ(0, stream.ReadAt(3, buffer, 8));
	// A size beyond the buffer and a negative size are told apart by their error codes.
	EXPECT_EQ(B_NOT_ALLOWED, stream.SetSize(9));
	EXPECT_EQ(B_BAD_VALUE, stream.SetSize(-1));

	// A write past the size, within the buffer, brings the size along.
	EXPECT_EQ(1, stream.WriteAt(5, "Z", 1));
	off_t size = 0;
	EXPECT_EQ(B_OK, stream.GetSize(&size));
	// The byte at offset 5 makes the size 5 + 1 = 6, although it was 3 before.
	EXPECT_EQ(6, size);
	EXPECT_EQ(B_BAD_VALUE, stream.GetSize(nullptr));
}

TEST(BMallocIOTest, WritePastTheEndZeroFillsTheGap)
{
	BMallocIO stream;
	EXPECT_EQ(2, stream.WriteAt(0, "ab", 2));
	EXPECT_EQ(2, stream.WriteAt(5, "cd", 2));
	// This is an assertion because the comparison below reads seven bytes from the buffer.
	ASSERT_EQ(7u, stream.BufferLength());
	const char* bytes = static_cast<const char*>(stream.Buffer());
	// The explicit lengths are needed, since a string built from a plain literal would end at the
	// first NUL.
	EXPECT_EQ(std::string("ab\0\0\0cd", 7), std::string(bytes, 7));

	// The same through the position.
	ASSERT_EQ(10, stream.Seek(10, SEEK_SET));
	EXPECT_EQ(1, stream.Write("e", 1));
	EXPECT_EQ(11, stream.Position());
	// The buffer is fetched again because a write that grows it may move the memory.
	bytes = static_cast<const char*>(stream.Buffer());
	EXPECT_EQ(std::string("ab\0\0\0cd\0\0\0e", 11), std::string(bytes, 11));
}

TEST(BMallocIOTest, WriteWhoseEndOverflowsIsRefused)
{
	BMallocIO stream;
	ASSERT_EQ(3, stream.WriteAt(0, "abc", 3));
	EXPECT_EQ(B_BAD_VALUE, stream.WriteAt(INT64_MAX - 1, "abc", 3));
	EXPECT_EQ(B_BAD_VALUE, stream.WriteAt(INT64_MAX, "a", 1));
	EXPECT_EQ(B_BAD_VALUE, stream.WriteAt(-1, "a", 1));
	// The source holds two bytes, so this size has to be refused before anything is copied.
	EXPECT_EQ(B_BAD_VALUE, stream.WriteAt(0, "a", SIZE_MAX));
	EXPECT_EQ(3u, stream.BufferLength());

	// Through the position: a seek near the limit, then a write that would pass it.
	ASSERT_EQ(INT64_MAX - 1, stream.Seek(INT64_MAX - 1, SEEK_SET));
	EXPECT_EQ(B_BAD_VALUE, stream.Write("abc", 3));
	// A refused write must not move the position, nor may the buffer grow.
	EXPECT_EQ(INT64_MAX - 1, stream.Position());
	EXPECT_EQ(3u, stream.BufferLength());
}

TEST(BMallocIOTest, SetSizeCutsAndZeroFills)
{
	BMallocIO stream;
	ASSERT_EQ(6, stream.Write("abcdef", 6));
	EXPECT_EQ(B_OK, stream.SetSize(2));
	// Cutting the size leaves the position at 6, now past the end, so the read that follows
	// returns 0.
	EXPECT_EQ(6, stream.Position());
	char buffer[8];
	EXPECT_EQ(0, stream.Read(buffer, 8));
	EXPECT_EQ(B_OK, stream.SetSize(4));
	EXPECT_EQ(4, stream.ReadAt(0, buffer, 8));
	// The old "cd" must not come back when the size grows from 2 to 4 again.
	EXPECT_EQ(std::string("ab\0\0", 4), std::string(buffer, 4));
	EXPECT_EQ(B_BAD_VALUE, stream.SetSize(-1));
	off_t size = 0;
	EXPECT_EQ(B_OK, stream.GetSize(&size));
	EXPECT_EQ(4, size);
}

TEST(BMallocIOTest, ReadExactlyOverTheStream)
{
	BMallocIO stream;
	ASSERT_EQ(B_OK, stream.WriteExactly("hello", 5));
	// The write left the position at 5, so without this seek there would be nothing to read.
	ASSERT_EQ(0, stream.Seek(0, SEEK_SET));
	char buffer[8];
	size_t bytesRead = 0;
	EXPECT_EQ(B_PARTIAL_READ, stream.ReadExactly(buffer, 8, &bytesRead));
	EXPECT_EQ(5u, bytesRead);
	EXPECT_EQ("hello", std::string(buffer, 5));
}

} // namespace
