// The flattened forms of BMessage: the bytes vorn writes, the files of the platform it reads,
// and damaged input, which must fail cleanly and leave the target message alone.
#include <app/MessageFormat.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <DataIO.h>
#include <Message.h>
#include <TypeConstants.h>

#include <app/MessageFields.h>

#include "support/MatrixSettings.h"
#include "support/TempDirectory.h"

namespace {

using Bytes = std::vector<uint8>;

// Reads pairs of hex digits in either case and skips every other character, so the expected bytes
// can be written with spaces. A single digit left over at the end is dropped.
Bytes
Hex(std::string_view text)
{
	Bytes bytes;
	// -1 means that no first digit is waiting for its partner. For "4F", high becomes 4, and the F
	// then completes the byte 4 << 4 | 15 = 0x4F.
	int high = -1;
	for (char character : text) {
		int digit;
		if (character >= '0' && character <= '9')
			digit = character - '0';
		else if (character >= 'A' && character <= 'F')
			digit = character - 'A' + 10;
		else if (character >= 'a' && character <= 'f')
			digit = character - 'a' + 10;
		else
			continue;
		if (high < 0) {
			high = digit;
		} else {
			bytes.push_back(uint8(high << 4 | digit));
			high = -1;
		}
	}
	return bytes;
}

// Uses EXPECT, since the fatal ASSERT macros cannot be used in a function that returns a value. A
// missing file is therefore reported and comes back as an empty vector.
Bytes
Fixture(const char* name)
{
	Bytes bytes = ReadFileBytes(TestDataPath(name));
	EXPECT_FALSE(bytes.empty()) << "missing fixture " << name;
	return bytes;
}

// Bytes laid out by hand, integers little-endian.
class ByteWriter {
public:
	// Each writer method returns the writer itself, so a layout can be written as one chain in the
	// order of its bytes.
	ByteWriter& U8(uint8 value)
	{
		fBytes.push_back(value);
		return *this;
	}

	// Low byte first, with the wider methods built from the narrower: 0x1234 becomes 34 12, and
	// the 32-bit method writes its lower half first in the same way.
	ByteWriter& U16(uint16 value) { return U8(uint8(value)).U8(uint8(value >> 8)); }
	ByteWriter& U32(uint32 value) { return U16(uint16(value)).U16(uint16(value >> 16)); }
	// A four-character code stored as a little-endian uint32: its characters reversed.
	ByteWriter& Code(const char (&code)[5]) { return U32(B_FOUR_CHAR_CODE(code)); }

	ByteWriter& Text(std::string_view text)
	{
		fBytes.insert(fBytes.end(), text.begin(), text.end());
		return *this;
	}

	ByteWriter& Raw(const std::vector<uint8>& bytes)
	{
		fBytes.insert(fBytes.end(), bytes.begin(), bytes.end());
		return *this;
	}

	ByteWriter& Zeros(size_t count)
	{
		fBytes.insert(fBytes.end(), count, 0);
		return *this;
	}

	const std::vector<uint8>& Data() const { return fBytes; }

private:
	std::vector<uint8> fBytes;
};

// The header checksum as the format defines it: 4-byte groups read big-endian and summed, the
// bytes left over folded in big-endian and added.
uint32
RuleChecksum(const uint8* bytes, size_t size)
{
	// Additions wrap at 32 bits. For an empty message the nine bytes covered are 12 00 00 00, 00
	// 00 00 00 and 01, which gives 0x12000000 + 0 + 1 = 0x12000001, stored as 01 00 00 12.
	uint32 sum = 0;
	size_t i = 0;
	for (; i + 4 <= size; i += 4)
		sum += uint32(bytes[i]) << 24 | uint32(bytes[i + 1]) << 16 | uint32(bytes[i + 2]) << 8
			| bytes[i + 3];
	uint32 rest = 0;
	// Takes the one to three bytes left after the whole groups. The nine-byte header leaves one,
	// its flags.
	for (; i < size; i++)
		rest = rest << 8 | bytes[i];
	return sum + rest;
}

uint32
ReadUInt32(const Bytes& bytes, size_t offset)
{
	// The caller must make sure that four bytes are there from offset on; the index is not
	// checked.
	return uint32(bytes[offset]) | uint32(bytes[offset + 1]) << 8 | uint32(bytes[offset + 2]) << 16
		| uint32(bytes[offset + 3]) << 24;
}

// A little-endian old-form message around the given records, with a right size and checksum.
// extra is the target token and reply data that flags announce.
Bytes
OldMessage(uint32 what, const Bytes& records, uint8 flags = 0x01, const Bytes& extra = {})
{
	// 17 bytes of header, the optional header data, the records and one end marker. The message
	// with "n" = 7 has a 12-byte record, so 17 + 0 + 12 + 1 = 30.
	uint32 size = uint32(17 + extra.size() + records.size() + 1);
	ByteWriter writer;
	writer.Text("1BOF").U32(0).U32(size).U32(what).U8(flags).Raw(extra).Raw(records).U8(0);
	Bytes bytes = writer.Data();
	// The checksum can only be worked out once size and flags are in place. It covers what follows
	// the first eight bytes: size, what code, flags and the optional data, but not the records.
	uint32 checksum = RuleChecksum(bytes.data() + 8, 9 + extra.size());
	std::memcpy(bytes.data() + 4, &checksum, 4);
	return bytes;
}

// One field record, every part given: count is written unless the single-item flag is set,
// and sizes are one byte each when the mini flag is.
Bytes
Record(uint8 flags, const char (&type)[5], uint32 count, uint32 dataSize, std::string_view name,
	const Bytes& data, int nameLength = -1)
{
	// In the flags used here, 0x02 selects one-byte sizes, 0x04 marks values of one fixed size and
	// 0x08 a single value without a count. So 0x0F is one short fixed value, 0x0B one short
	// variable value and 0x05 several fixed values with full sizes.
	bool mini = (flags & 0x02) != 0;
	ByteWriter writer;
	writer.U8(flags).Code(type);
	if ((flags & 0x08) == 0) {
		if (mini)
			writer.U8(uint8(count));
		else
			writer.U32(count);
	}
	if (mini)
		writer.U8(uint8(dataSize));
	else
		writer.U32(dataSize);
	// A nameLength of 0 or more replaces the true length, which lets a damage case claim 200 bytes
	// for a one-letter name. The default of -1 writes the name's own size.
	writer.U8(uint8(nameLength < 0 ? name.size() : size_t(nameLength))).Text(name).Raw(data);
	return writer.Data();
}

// Variable-size values framed as the old form frames them: size, bytes, zeros to a multiple
// of 8.
Bytes
Framed(const std::vector<Bytes>& items)
{
	ByteWriter writer;
	for (const Bytes& item : items) {
		writer.U32(uint32(item.size())).Raw(item);
		// The four size bytes count toward the multiple of 8. Three bytes need one zero (4 + 3 + 1
		// = 8) and sixteen need four (4 + 16 + 4 = 24). The outer % 8 turns a result of 8 into 0
		// when nothing is missing.
		writer.Zeros((8 - (4 + item.size()) % 8) % 8);
	}
	return writer.Data();
}

Bytes
Int32Bytes(int32 value)
{
	// Data returns a reference into the temporary writer, but the bytes are copied into the result
	// before that writer is destroyed.
	return ByteWriter().U32(uint32(value)).Data();
}

Bytes
StringBytes(std::string_view text)
{
	Bytes bytes(text.begin(), text.end());
	// Strings are stored with their final zero, so "abc" counts as four bytes.
	bytes.push_back(0);
	return bytes;
}

// "n" = 7, the 30-byte message most damage cases start from.
Bytes
Int32Message()
{
	return OldMessage(0, Record(0x0F, "LONG", 1, 4, "n", Int32Bytes(7)));
}

// A message holding one message field "m" with the given message bytes.
Bytes
Wrap(const Bytes& inner)
{
	// Uses full four-byte sizes, so that inner messages of more than 255 bytes fit. Flag 0x09
	// carries no count because there is one value.
	return OldMessage(0,
		Record(0x09, "MSGG", 1, uint32(Framed({inner}).size()), "m", Framed({inner})));
}

// Builds the code at run time from a pointer, which must lead to at least four characters. The
// casts to uint8 keep characters above 127 from being sign-extended into the higher bytes.
uint32
CodeOf(const char* code)
{
	return uint32(uint8(code[0])) << 24 | uint32(uint8(code[1])) << 16 | uint32(uint8(code[2])) << 8
		| uint8(code[3]);
}

// Describes one field for NativeMessage. The flags used in these tests are 0x3 for values of a
// fixed size and 0x1 for variable ones.
struct NativeField {
	uint16 flags;
	std::string name;
	const char* type;
	uint32 count;
	// The values as the native form lays them out.
	Bytes data;
};

// A native message with a five-bucket hash table left empty (readers rebuild or skip it).
Bytes
NativeMessage(uint32 what, const std::vector<NativeField>& fields)
{
	Bytes area;
	ByteWriter table;
	for (const NativeField& field : fields) {
		// Taken before the name is appended, so it points at the field's name within the data
		// area; the values follow right after the name's zero. Each table entry is 2 + 2 + 4 * 5 =
		// 24 bytes, and its name length includes the zero.
		uint32 offset = uint32(area.size());
		area.insert(area.end(), field.name.begin(), field.name.end());
		area.push_back(0);
		area.insert(area.end(), field.data.begin(), field.data.end());
		table.U16(field.flags)
			.U16(uint16(field.name.size() + 1))
			.U32(CodeOf(field.type))
			.U32(field.count)
			.U32(uint32(field.data.size()))
			.U32(offset)
			.U32(0xFFFFFFFF);
	}
	ByteWriter writer;
	// The header is 4 + 4 + 4 + 6 * 4 + 3 * 4 = 48 bytes. The five buckets add 20, so the field
	// entries start at byte 68. The damage cases count on this.
	writer.Text("HMF1").U32(what).U32(1);
	for (int i = 0; i < 6; i++)
		writer.U32(0xFFFFFFFF);
	writer.U32(uint32(area.size())).U32(uint32(fields.size())).U32(5);
	for (int i = 0; i < 5; i++)
		writer.U32(0xFFFFFFFF);
	writer.Raw(table.Data()).Raw(area);
	return writer.Data();
}

Bytes
FlattenToBytes(const BMessage& message)
{
	// The buffer has exactly the announced size, so a Flatten that needs more than FlattenedSize
	// promised fails the check below.
	Bytes bytes(size_t(message.FlattenedSize()));
	EXPECT_EQ(message.Flatten(reinterpret_cast<char*>(bytes.data()), ssize_t(bytes.size())), B_OK);
	return bytes;
}

// A message with something of every kind, as vorn builds it.
BMessage
RichMessage()
{
	BMessage message(B_FOUR_CHAR_CODE("rich"));
	message.AddInt32("count", 3);
	message.AddInt32("count", -4);
	message.AddString("name", "settings");
	message.AddBool("enabled", true);
	message.AddFloat("scale", 0.5f);
	message.AddRect("frame", BRect(1, 2, 3, 4));
	BMessage child(B_FOUR_CHAR_CODE("chld"));
	child.AddString("leaf", "x");
	message.AddMessage("child", &child);
	// With its final zero this value takes 401 bytes, too many for one-byte sizes, so a rich
	// message holds both short and full records.
	std::string longText(400, 'y');
	message.AddString("long", longText.c_str());
	return message;
}

// Reads bytes the way a test wants to see them: into a message given a sentinel content first,
// so that a failure can be checked to leave it alone.
class MessageFormatTest : public testing::Test {
protected:
	void Flatten(const BMessage& message) { fBytes = FlattenToBytes(message); }
	void Load(const char* fixture) { fBytes = Fixture(fixture); }
	void SetByte(size_t offset, uint8 value) { fBytes.at(offset) = value; }

	// Stores the lowest byte first. The check comes before the writes, so an offset too near the
	// end changes nothing.
	void SetUInt32(size_t offset, uint32 value)
	{
		ASSERT_LE(offset + 4, fBytes.size());
		for (int i = 0; i < 4; i++)
			fBytes[offset + size_t(i)] = uint8(value >> (8 * i));
	}

	// Can only shorten the bytes; a size beyond the end leaves them as they are.
	void Truncate(size_t size) { fBytes.resize(std::min(size, fBytes.size())); }

	// Reads fBytes whole into fMessage. On failure checks that fMessage kept its sentinel.
	status_t Unflatten()
	{
		// The target starts with content that the test bytes do not hold, so both a partly filled
		// and a cleared target would differ from the sentinel. The second check makes sure that a
		// failure comes with a reason.
		BMessage sentinel(B_FOUR_CHAR_CODE("sent"));
		sentinel.AddString("untouched", "yes");
		fMessage = sentinel;
		status_t status
			= BPrivate::unflatten_message(fBytes.data(), fBytes.size(), &fMessage, &fReport);
		if (status != B_OK) {
			EXPECT_TRUE(BPrivate::messages_equal(fMessage, sentinel))
				<< "a failed read changed the target";
			EXPECT_NE(fReport.reason, nullptr);
		}
		return status;
	}

	Bytes fBytes;
	BMessage fMessage;
	// Filled by the reader: the form it recognized, and after a failure the reason and the offset
	// of the damage. Tests read it after calling Unflatten.
	BPrivate::UnflattenReport fReport;
};

TEST_F(MessageFormatTest, FlattensEmptyMessageTo18Bytes)
{
	BMessage message;
	// The smallest message: 17 bytes of header and the end marker.
	EXPECT_EQ(message.FlattenedSize(), 18);
	Flatten(message);
	EXPECT_EQ(fBytes, Hex("31 42 4F 46 01 00 00 12 12 00 00 00 00 00 00 00 01 00"));
}

struct ExactCase {
	const char* name;
	std::function<void(BMessage&)> build;
	const char* bytes;
};

TEST_F(MessageFormatTest, FlattensSmallMessagesByteForByte)
{
	// In "one int32" the header is followed by 0F for the flags, the type code LONG reversed, 04
	// for the data size, 01 6E for the name "n", 07 00 00 00 for the value and 00 as the end
	// marker. Together these are 30 bytes, the 1E in the header.
	const ExactCase cases[] = {
		{"what code only", [](BMessage& message) { message.what = 0x70726566; },
			"31 42 4F 46 71 72 65 78 12 00 00 00 66 65 72 70 01 00"},
		{"one int32", [](BMessage& message) { message.AddInt32("n", 7); },
			"31 42 4F 46 01 00 00 1E 1E 00 00 00 00 00 00 00 01"
			" 0F 47 4E 4F 4C 04 01 6E 07 00 00 00 00"},
		{"two bools",
			[](BMessage& message) {
				message.AddBool("b", true);
				message.AddBool("b", false);
			},
			"31 42 4F 46 01 00 00 1D 1D 00 00 00 00 00 00 00 01"
			" 07 4C 4F 4F 42 02 02 01 62 01 00 00"},
		{"two strings, zero padding",
			[](BMessage& message) {
				message.AddString("s", "a");
				message.AddString("s", "bc");
			},
			"31 42 4F 46 01 00 00 2B 2B 00 00 00 00 00 00 00 01"
			" 03 52 54 53 43 02 10 01 73 02 00 00 00 61 00 00 00 03 00 00 00 62 63 00 00 00"},
		{"the real file's string",
			[](BMessage& message) { message.AddString("types", "application/zip"); },
			"31 42 4F 46 01 00 00 36 36 00 00 00 00 00 00 00 01"
			" 0B 52 54 53 43 18 05 74 79 70 65 73"
			" 10 00 00 00 61 70 70 6C 69 63 61 74 69 6F 6E 2F 7A 69 70 00 00 00 00 00 00"},
	};
	for (const ExactCase& testCase : cases) {
		SCOPED_TRACE(testCase.name);
		BMessage message;
		testCase.build(message);
		Flatten(message);
		EXPECT_EQ(fBytes, Hex(testCase.bytes));
	}
}

TEST_F(MessageFormatTest, UsesShortSizesUpTo255DataBytes)
{
	// 255 is the last size that fits one byte. At 256 both count and size need four bytes, so the
	// flags change from 0x07 to 0x05.
	for (int count : {255, 256}) {
		SCOPED_TRACE(count);
		BMessage message;
		Bytes values;
		for (int i = 0; i < count; i++) {
			message.AddUInt8("u", uint8(i));
			values.push_back(uint8(i));
		}
		Flatten(message);
		if (count == 255)
			EXPECT_EQ(fBytes, OldMessage(0, Record(0x07, "UBYT", 255, 255, "u", values)));
		else
			EXPECT_EQ(fBytes, OldMessage(0, Record(0x05, "UBYT", 256, 256, "u", values)));
	}
}

TEST_F(MessageFormatTest, FlattensLargeFieldsWithFullSizes)
{
	BMessage message;
	for (int i = 0; i < 300; i++)
		message.AddInt8("big", int8(i));
	Bytes values;
	// Values above 127 wrap, but int8(i) and uint8(i) have the same bit pattern, so the bytes can
	// be compared.
	for (int i = 0; i < 300; i++)
		values.push_back(uint8(i));
	Flatten(message);
	EXPECT_EQ(fBytes, OldMessage(0, Record(0x05, "BYTE", 300, 300, "big", values)));

	BMessage text;
	std::string longText(300, 'z');
	// The stored value is 300 characters and a zero, 301 bytes. With the four size bytes that is
	// 305, padded to 312, the data size expected below.
	text.AddString("t", longText.c_str());
	Flatten(text);
	EXPECT_EQ(fBytes,
		OldMessage(0, Record(0x09, "CSTR", 1, 312, "t", Framed({StringBytes(longText)}))));
}

TEST_F(MessageFormatTest, WritesTheChecksumOfItsHeader)
{
	// The large codes push the sum past 32 bits, so they also check that it wraps.
	const uint32 whats[] = {0, 1, 0x70726566, 0xFFFFFFFF, 0x80000000};
	for (uint32 what : whats) {
		for (int fields = 0; fields < 3; fields++) {
			BMessage message(what);
			for (int i = 0; i < fields; i++) {
				// The first text is empty and the second has 97 characters, which gives each
				// message of the inner loop another size and so another checksum.
				std::string text(size_t(i) * 97, 'c');
				message.AddString(std::to_string(i).c_str(), text.c_str());
			}
			Flatten(message);
			SCOPED_TRACE(testing::Message() << "what " << what << ", size " << fBytes.size());
			// Nine bytes are enough, as these messages have neither target token nor reply data.
			EXPECT_EQ(ReadUInt32(fBytes, 4), RuleChecksum(fBytes.data() + 8, 9));
			EXPECT_EQ(ReadUInt32(fBytes, 8), fBytes.size());
		}
	}
}

TEST_F(MessageFormatTest, WritesFieldsInFirstAddedOrder)
{
	BMessage message;
	message.AddInt32("b", 1);
	message.AddInt32("a", 2);
	message.AddInt32("b", 3);
	Flatten(message);
	// The second value of "b" joins the field's first record, so "b" is written whole, as 1 and 3,
	// before "a".
	ByteWriter values;
	values.U32(1).U32(3);
	Bytes records = Record(0x07, "LONG", 2, 8, "b", values.Data());
	Bytes second = Record(0x0F, "LONG", 1, 4, "a", Int32Bytes(2));
	records.insert(records.end(), second.begin(), second.end());
	EXPECT_EQ(fBytes, OldMessage(0, records));
}

TEST_F(MessageFormatTest, ReadsTheRealR5File)
{
	Load("types-r5.bin");
	ASSERT_EQ(fBytes.size(), 54u);
	ASSERT_EQ(Unflatten(), B_OK);
	EXPECT_EQ(fReport.form, BPrivate::MessageForm::kOldLittleEndian);
	EXPECT_EQ(fMessage.what, 0u);
	EXPECT_EQ(fMessage.CountNames(B_ANY_TYPE), 1);
	const char* types = nullptr;
	ASSERT_EQ(fMessage.FindString("types", &types), B_OK);
	EXPECT_STREQ(types, "application/zip");

	// Written back, only the garbage in the padding changes: vorn writes zeros there.
	Bytes expected = fBytes;
	// The value's size starts at 29 and the 16 string bytes at 33, so the padding lies at 49 to
	// 52, just before the end marker at 53.
	std::fill(expected.begin() + 49, expected.begin() + 53, 0);
	EXPECT_EQ(FlattenToBytes(fMessage), expected);
}

TEST_F(MessageFormatTest, ReadsTheNativeMessage)
{
	Load("native-efgh.bin");
	ASSERT_EQ(fBytes.size(), 132u);
	ASSERT_EQ(Unflatten(), B_OK);
	EXPECT_EQ(fReport.form, BPrivate::MessageForm::kNative);
	EXPECT_EQ(fMessage.what, B_FOUR_CHAR_CODE("efgh"));
	uint8 uint8Value = 0;
	uint16 uint16Value = 0;
	EXPECT_EQ(fMessage.FindUInt8("UInt8", &uint8Value), B_OK);
	EXPECT_EQ(uint8Value, 0x61);
	EXPECT_EQ(fMessage.FindUInt16("UInt16", &uint16Value), B_OK);
	EXPECT_EQ(uint16Value, 1234);

	char* name = nullptr;
	// Index order is checked as well: the fields must keep the order they have in the file.
	ASSERT_EQ(fMessage.GetInfo(B_ANY_TYPE, 0, &name, nullptr), B_OK);
	EXPECT_STREQ(name, "UInt8");
	ASSERT_EQ(fMessage.GetInfo(B_ANY_TYPE, 1, &name, nullptr), B_OK);
	EXPECT_STREQ(name, "UInt16");

	// vorn writes it back in the old form, which reads as the same message.
	BMessage again;
	// The new bytes start with 0x31, the "1" of "1BOF", whereas a native message starts with "H".
	Bytes flattened = FlattenToBytes(fMessage);
	EXPECT_EQ(flattened[0], 0x31);
	ASSERT_EQ(again.Unflatten(reinterpret_cast<const char*>(flattened.data()),
				  ssize_t(flattened.size())),
		B_OK);
	EXPECT_TRUE(BPrivate::messages_equal(again, fMessage));
}

TEST_F(MessageFormatTest, ReadsTheBigEndianForm)
{
	Load("mixed-be.bin");
	ASSERT_EQ(Unflatten(), B_OK);
	EXPECT_EQ(fReport.form, BPrivate::MessageForm::kOldBigEndian);
	EXPECT_EQ(fMessage.what, B_FOUR_CHAR_CODE("pref"));

	int32 count = 0;
	EXPECT_EQ(fMessage.FindInt32("count", 0, &count), B_OK);
	EXPECT_EQ(count, 1);
	EXPECT_EQ(fMessage.FindInt32("count", 1, &count), B_OK);
	EXPECT_EQ(count, -2);
	const char* name = nullptr;
	EXPECT_EQ(fMessage.FindString("name", &name), B_OK);
	EXPECT_STREQ(name, "big");
	float scale = 0;
	EXPECT_EQ(fMessage.FindFloat("scale", &scale), B_OK);
	EXPECT_EQ(scale, 1.5f);
	BPoint where;
	EXPECT_EQ(fMessage.FindPoint("where", &where), B_OK);
	EXPECT_EQ(where, BPoint(2.5f, -1.0f));
	BRect frame;
	EXPECT_EQ(fMessage.FindRect("frame", &frame), B_OK);
	EXPECT_EQ(frame, BRect(0, 0, 639, 479));
	double ratio = 0;
	EXPECT_EQ(fMessage.FindDouble("ratio", &ratio), B_OK);
	EXPECT_EQ(ratio, 0.1);
	int16 shortValue = 0;
	EXPECT_EQ(fMessage.FindInt16("short", &shortValue), B_OK);
	EXPECT_EQ(shortValue, -300);
	int64 big = 0;
	EXPECT_EQ(fMessage.FindInt64("big", &big), B_OK);
	EXPECT_EQ(big, 0x0102030405060708);
	bool flag = false;
	EXPECT_EQ(fMessage.FindBool("flag", &flag), B_OK);
	EXPECT_TRUE(flag);

	// The color's four bytes are single channels, so the reader must not reverse them as it does
	// for the numbers above.
	const void* data = nullptr;
	ssize_t size = 0;
	ASSERT_EQ(fMessage.FindData("color", B_RGB_COLOR_TYPE, &data, &size), B_OK);
	EXPECT_EQ(Bytes(static_cast<const uint8*>(data), static_cast<const uint8*>(data) + size),
		Hex("0A 14 1E FF"));
	// A type vorn does not know keeps its bytes as they were found.
	ASSERT_EQ(fMessage.FindData("opaque", B_FOUR_CHAR_CODE("ABCD"), &data, &size), B_OK);
	EXPECT_EQ(Bytes(static_cast<const uint8*>(data), static_cast<const uint8*>(data) + size),
		Hex("01 02 03 04"));

	BMessage child;
	ASSERT_EQ(fMessage.FindMessage("child", &child), B_OK);
	EXPECT_EQ(child.what, B_FOUR_CHAR_CODE("chld"));
	uint16 n = 0;
	EXPECT_EQ(child.FindUInt16("n", &n), B_OK);
	EXPECT_EQ(n, 0x1234);

	BString longText;
	EXPECT_EQ(fMessage.FindString("long", &longText), B_OK);
	EXPECT_EQ(longText, BString(std::string(300, 'x').c_str()));

	// Written back little-endian, nested message included, it reads as the same message.
	Bytes flattened = FlattenToBytes(fMessage);
	BMessage again;
	// Checking the form again shows that the byte order of the source is not remembered when the
	// message is written.
	ASSERT_EQ(BPrivate::unflatten_message(flattened.data(), flattened.size(), &again, &fReport),
		B_OK);
	EXPECT_EQ(fReport.form, BPrivate::MessageForm::kOldLittleEndian);
	EXPECT_TRUE(BPrivate::messages_equal(again, fMessage));
}

TEST_F(MessageFormatTest, ReadsAWrongChecksum)
{
	fBytes = Int32Message();
	// The reader accepts a checksum that does not match; the value after it still comes through.
	SetUInt32(4, 0xDEADBEEF);
	ASSERT_EQ(Unflatten(), B_OK);
	int32 value = 0;
	EXPECT_EQ(fMessage.FindInt32("n", &value), B_OK);
	EXPECT_EQ(value, 7);
}

TEST_F(MessageFormatTest, ReadsHeaderTargetAndReplyData)
{
	struct HeaderCase {
		uint8 flags;
		size_t extra;
	};
	// Flag 0x02 announces a target token of 4 bytes and 0x04 reply data of 16, so 0x07 means 20.
	// The reader has to step over them to find the records.
	const HeaderCase cases[] = {{0x03, 4}, {0x05, 16}, {0x07, 20}};
	for (const HeaderCase& testCase : cases) {
		SCOPED_TRACE(int(testCase.flags));
		fBytes = OldMessage(5, Record(0x0F, "LONG", 1, 4, "n", Int32Bytes(7)), testCase.flags,
			Bytes(testCase.extra, 0xEE));
		ASSERT_EQ(Unflatten(), B_OK);
		EXPECT_EQ(fMessage.what, 5u);
		EXPECT_TRUE(fMessage.HasInt32("n"));
	}
}

TEST_F(MessageFormatTest, ReadsRecordsWithFullSizes)
{
	// What a writer that never uses the short sizes produces.
	ByteWriter values;
	// Three 32-bit values make the 12 data bytes announced below. The string record needs 8: four
	// for the size and four for "abc" with its zero.
	values.U32(1).U32(2).U32(3);
	Bytes records = Record(0x05, "LONG", 3, 12, "ints", values.Data());
	Bytes text = Record(0x09, "CSTR", 1, 8, "s", Framed({StringBytes("abc")}));
	records.insert(records.end(), text.begin(), text.end());
	fBytes = OldMessage(0, records);
	ASSERT_EQ(Unflatten(), B_OK);
	int32 value = 0;
	EXPECT_EQ(fMessage.FindInt32("ints", 2, &value), B_OK);
	EXPECT_EQ(value, 3);
	const char* string = nullptr;
	EXPECT_EQ(fMessage.FindString("s", &string), B_OK);
	EXPECT_STREQ(string, "abc");
}

TEST_F(MessageFormatTest, KeepsUnknownTypesThroughReadModifyWrite)
{
	// Two values share six bytes, so each is three bytes long, a size that no known type suggests.
	// The second field is framed: 4 + 1 and 4 + 3 bytes are each padded to 8, which makes 16.
	ByteWriter fixedValues;
	fixedValues.U8(1).U8(2).U8(3).U8(4).U8(5).U8(6);
	Bytes records = Record(0x07, "ABCD", 2, 6, "fixed", fixedValues.Data());
	Bytes variable = Record(0x03, "WXYZ", 2, 16, "variable", Framed({Hex("AA"), Hex("BB CC DD")}));
	records.insert(records.end(), variable.begin(), variable.end());
	fBytes = OldMessage(0, records);
	ASSERT_EQ(Unflatten(), B_OK);

	// Adding a field forces a true change of the message between reading and writing.
	fMessage.AddInt32("added", 1);
	Bytes written = FlattenToBytes(fMessage);
	BMessage again;
	ASSERT_EQ(BPrivate::unflatten_message(written.data(), written.size(), &again, nullptr), B_OK);

	type_code type = 0;
	bool fixedSize = false;
	int32 count = 0;
	ASSERT_EQ(again.GetInfo("fixed", &type, &fixedSize), B_OK);
	EXPECT_EQ(type, B_FOUR_CHAR_CODE("ABCD"));
	EXPECT_TRUE(fixedSize);
	ASSERT_EQ(again.GetInfo("variable", &type, &count), B_OK);
	EXPECT_EQ(type, B_FOUR_CHAR_CODE("WXYZ"));
	EXPECT_EQ(count, 2);
	ASSERT_EQ(again.GetInfo("variable", &type, &fixedSize), B_OK);
	EXPECT_FALSE(fixedSize);

	const void* data = nullptr;
	ssize_t size = 0;
	ASSERT_EQ(again.FindData("fixed", B_FOUR_CHAR_CODE("ABCD"), 1, &data, &size), B_OK);
	EXPECT_EQ(Bytes(static_cast<const uint8*>(data), static_cast<const uint8*>(data) + size),
		Hex("04 05 06"));
	ASSERT_EQ(again.FindData("variable", B_FOUR_CHAR_CODE("WXYZ"), 1, &data, &size), B_OK);
	EXPECT_EQ(Bytes(static_cast<const uint8*>(data), static_cast<const uint8*>(data) + size),
		Hex("BB CC DD"));

	// The unknown fields' records come out as they went in.
	Bytes expected = OldMessage(0, records);
	EXPECT_TRUE(
		std::search(written.begin(), written.end(), expected.begin() + 17, expected.end() - 1)
		!= written.end());
}

TEST_F(MessageFormatTest, KeepsValuesOfAnotherSizeThanTheirTypeByteForByte)
{
	for (const char* file : matrix_settings::kFiles) {
		SCOPED_TRACE(file);
		fBytes = ReadFileBytes(matrix_settings::FilePath(file));
		ASSERT_FALSE(fBytes.empty()) << "missing fixture " << file;
		ASSERT_EQ(Unflatten(), B_OK) << fReport.reason;
		matrix_settings::ExpectMatrixMessage(fMessage);
		// Every fixture is compared with the same file, so the forms they are read from must not
		// show in what is written.
		EXPECT_EQ(FlattenToBytes(fMessage),
			ReadFileBytes(matrix_settings::FilePath(matrix_settings::kWrittenForm)));
	}

	// Framed as well as fixed, and of sizes that are no multiple of the type's.
	Bytes records = Record(0x0F, "LONG", 1, 3, "three", Hex("01 02 03"));
	Bytes point = Record(0x0B, "BPNT", 1, 8, "half point", Framed({Hex("01 02 03 04")}));
	records.insert(records.end(), point.begin(), point.end());
	fBytes = OldMessage(0, records);
	ASSERT_EQ(Unflatten(), B_OK) << fReport.reason;
	EXPECT_EQ(FlattenToBytes(fMessage), fBytes);
}

TEST_F(MessageFormatTest, TypedFindsOfLongerValuesGiveTheirFirstNumber)
{
	for (const char* file : matrix_settings::kFiles) {
		SCOPED_TRACE(file);
		fBytes = ReadFileBytes(matrix_settings::FilePath(file));
		ASSERT_EQ(Unflatten(), B_OK) << fReport.reason;

		double number = -1;
		EXPECT_EQ(fMessage.FindDouble("transformation", &number), B_OK);
		EXPECT_EQ(number, 1.0);
		EXPECT_EQ(fMessage.FindDouble("cache matrix", 1, &number), B_OK);
		EXPECT_EQ(number, 0.5);
		EXPECT_EQ(fMessage.FindDouble("scale", &number), B_OK);
		EXPECT_EQ(number, 0.25);
		BPoint point(-1, -1);
		EXPECT_EQ(fMessage.FindPoint("outline", &point), B_OK);
		EXPECT_EQ(point, BPoint(1, 2));

		// Set to -1 again so that the 0.0 expected below must have been written by the failing
		// call. A value too short for a double gives B_BAD_DATA, yet HasDouble still reports the
		// field by its type.
		number = -1;
		EXPECT_EQ(fMessage.FindDouble("short", &number), B_BAD_DATA);
		EXPECT_EQ(number, 0.0);
		EXPECT_TRUE(fMessage.HasDouble("short"));
	}
}

TEST_F(MessageFormatTest, RejectsTruncationAtEveryLength)
{
	std::vector<std::pair<const char*, Bytes>> samples = {
		{"empty", FlattenToBytes(BMessage())},
		{"int32", Int32Message()},
		{"rich", FlattenToBytes(RichMessage())},
		{"types-r5.bin", Fixture("types-r5.bin")},
		{"native-efgh.bin", Fixture("native-efgh.bin")},
		{"mixed-be.bin", Fixture("mixed-be.bin")},
	};
	for (const auto& [name, bytes] : samples) {
		// Each shorter length is tried, from 0 up to one byte less than the whole.
		for (size_t length = 0; length < bytes.size(); length++) {
			SCOPED_TRACE(testing::Message() << name << " cut to " << length << " bytes");
			fBytes = Bytes(bytes.begin(), bytes.begin() + ptrdiff_t(length));
			status_t status = Unflatten();
			// Both codes are allowed because a cut within the first bytes leaves too little to
			// recognize a message at all, while later cuts leave a known form that is damaged.
			EXPECT_TRUE(status == B_BAD_DATA || status == B_NOT_A_MESSAGE) << status;
		}
	}
}

TEST_F(MessageFormatTest, RejectsUnknownMagic)
{
	// Among these, 31 42 4F 47 differs from a valid start only in its last byte, so the reader has
	// to compare all four.
	const char* magics[]
		= {"00 00 00 00", "31 42 4F 47", "46 4F 42 32", "48 4D 46 32", "31 46 4D 48"};
	for (const char* magic : magics) {
		SCOPED_TRACE(magic);
		fBytes = Int32Message();
		Bytes replacement = Hex(magic);
		std::copy(replacement.begin(), replacement.end(), fBytes.begin());
		EXPECT_EQ(Unflatten(), B_NOT_A_MESSAGE);
		EXPECT_EQ(fReport.errorOffset, 0u);
	}
}

// One kind of damage: how to make the bytes, what reading them gives, and where the damage is
// reported (counted from the start of the outermost message).
struct DamageCase {
	const char* name;
	// A function rather than ready bytes: the table is set up before main, and the fixtures should
	// not be read until the test that needs them runs.
	std::function<Bytes()> build;
	status_t status;
	// For nested damage this includes the outer layers. In a Wrap the data starts at 28 and the
	// inner message at 32, after its frame size, so a bad size field inside is at 32 + 8 = 40, and
	// one level deeper at 32 + 40 = 72.
	size_t offset;
};

// Lets the test framework print a failing parameter by its name.
std::ostream&
operator<<(std::ostream& stream, const DamageCase& damage)
{
	return stream << damage.name;
}

Bytes
Patched(Bytes bytes, size_t offset, uint32 value)
{
	// Works on a copy, so the caller's bytes stay whole. The checked at() throws for an offset
	// beyond the end instead of writing there.
	for (int i = 0; i < 4; i++)
		bytes.at(offset + size_t(i)) = uint8(value >> (8 * i));
	return bytes;
}

Bytes
PatchedByte(Bytes bytes, size_t offset, uint8 value)
{
	bytes.at(offset) = value;
	return bytes;
}

Bytes
Concatenated(const Bytes& first, const Bytes& second)
{
	Bytes bytes = first;
	bytes.insert(bytes.end(), second.begin(), second.end());
	return bytes;
}

// Offsets in a message of one record right after the 17-byte header: flags 17, type 18, then
// for a mini single record size 22, name length 23, name 24, data 25; for a full single record
// size 22, name length 26, name 27, data 28; for a full record with a count, count 22, size 26,
// name length 30, name 31, data 32.
const DamageCase kDamageCases[] = {
	{"HeaderTruncated",
		[] {
			Bytes bytes = Int32Message();
			// Keeps 9 of the 30 bytes. The damage is reported where the bytes stop, not where the
			// header began.
			return Bytes(bytes.begin(), bytes.begin() + 9);
		},
		B_BAD_DATA, 9},
	{"TotalSizePastTheEnd", [] { return Patched(Int32Message(), 8, 31); }, B_BAD_DATA, 8},
	{"TotalSizeShort", [] { return Patched(Int32Message(), 8, 29); }, B_BAD_DATA, 8},
	{"TotalSizeBelowHeader", [] { return Patched(Int32Message(), 8, 5); }, B_BAD_DATA, 8},
	{"TotalSizeOf2GB", [] { return Patched(Int32Message(), 8, 0x7FFFFFF0); }, B_BAD_DATA, 8},
	{"TotalSizeNegative", [] { return Patched(Int32Message(), 8, 0xFFFFFFFF); }, B_BAD_DATA, 8},
	{"FieldDataPastTheEnd",
		[] { return OldMessage(0, Record(0x0D, "LONG", 1, 0x7FFFFF00, "n", Int32Bytes(7))); },
		B_BAD_DATA, 22},
	{"FieldDataSizeNegative",
		[] { return OldMessage(0, Record(0x0D, "LONG", 1, 0xFFFFFFFF, "n", Int32Bytes(7))); },
		B_BAD_DATA, 22},
	{"FieldNamePastTheEnd",
		[] { return OldMessage(0, Record(0x0F, "LONG", 1, 4, "n", Int32Bytes(7), 200)); },
		B_BAD_DATA, 24},
	{"FieldNameEmpty", [] { return OldMessage(0, Record(0x0F, "LONG", 1, 4, "", Int32Bytes(7))); },
		B_BAD_DATA, 24},
	{"FieldNameWithNul",
		[] {
			// The length of 3 is given because a string_view made from the bare literal would stop
			// at the zero and hold only "a".
			return OldMessage(0,
				Record(0x0F, "LONG", 1, 4, std::string_view("a\0b", 3), Int32Bytes(7)));
		},
		B_BAD_DATA, 24},
	{"DuplicateFieldName",
		[] {
			// The first record fills bytes 17 to 28, so the second starts at 29 and its name is at
			// 29 + 7 = 36. The repeated name is reported there.
			Bytes record = Record(0x0F, "LONG", 1, 4, "n", Int32Bytes(7));
			return OldMessage(0, Concatenated(record, record));
		},
		B_BAD_DATA, 36},
	{"WildcardType", [] { return OldMessage(0, Record(0x0F, "ANYT", 1, 4, "n", Int32Bytes(7))); },
		B_BAD_DATA, 24},
	{"CountZero", [] { return OldMessage(0, Record(0x05, "LONG", 0, 4, "n", Int32Bytes(7))); },
		B_BAD_DATA, 22},
	{"CountNegative",
		[] { return OldMessage(0, Record(0x05, "LONG", 0xFFFFFFFF, 4, "n", Int32Bytes(7))); },
		B_BAD_DATA, 22},
	{"CountAbsurd",
		[] { return OldMessage(0, Record(0x05, "LONG", 0x7FFFFFFF, 4, "n", Int32Bytes(7))); },
		B_BAD_DATA, 26},
	{"CountAbsurdWithoutData",
		[] { return OldMessage(0, Record(0x05, "LONG", 0x7FFFFFFF, 0, "n", {})); }, B_BAD_DATA, 32},
	{"CountNotDividingFixedData",
		[] { return OldMessage(0, Record(0x05, "LONG", 3, 4, "n", Int32Bytes(7))); }, B_BAD_DATA,
		26},
	{"FixedValueOfZeroBytes", [] { return OldMessage(0, Record(0x0F, "ABCD", 1, 0, "n", {})); },
		B_BAD_DATA, 25},
	{"VariableValueOfZeroBytes",
		[] { return OldMessage(0, Record(0x0B, "CSTR", 1, 8, "n", Framed({{}}))); }, B_BAD_DATA,
		29},
	{"VariableValuePastItsField",
		[] {
			// The field has 8 data bytes, but its value claims 100. The claim stands at the start
			// of the data, offset 25.
			return OldMessage(0,
				Record(0x0B, "CSTR", 1, 8, "n", Patched(Framed({StringBytes("ab")}), 0, 100)));
		},
		B_BAD_DATA, 25},
	{"VariableValueSizeNegative",
		[] {
			// Adding the four size bytes to 0xFFFFFFFC gives 0 in 32 bits, a total that would seem
			// to fit. The reader must refuse the size all the same.
			return OldMessage(0,
				Record(0x0B, "CSTR", 1, 8, "n",
					Patched(Framed({StringBytes("ab")}), 0, 0xFFFFFFFC)));
		},
		B_BAD_DATA, 25},
	{"VariableDataLongerThanItsValues",
		[] {
			// The one value uses 8 of the 16 announced bytes. The rest is refused even though it
			// is all zeros, and the field's size at 22 is named as the damage.
			return OldMessage(0,
				Record(0x0B, "CSTR", 1, 16, "n",
					Concatenated(Framed({StringBytes("ab")}), Bytes(8, 0))));
		},
		B_BAD_DATA, 22},
	{"StringWithoutNul",
		[] { return OldMessage(0, Record(0x0B, "CSTR", 1, 8, "n", Framed({Hex("61 62 63")}))); },
		B_BAD_DATA, 31},
	{"EndMarkerMissing",
		[] {
			Bytes bytes = Int32Message();
			bytes.pop_back();
			// The size field is corrected to 29, so the size check passes and the reader gets as
			// far as the missing marker.
			return Patched(bytes, 8, uint32(bytes.size()));
		},
		B_BAD_DATA, 29},
	{"BytesAfterTheEndMarker",
		[] {
			Bytes bytes = Int32Message();
			bytes.push_back(0);
			// The size is raised to 31 to match, which leaves the byte after the marker at 29 as
			// the only damage.
			return Patched(bytes, 8, uint32(bytes.size()));
		},
		B_BAD_DATA, 30},
	{"NestedBytesNotAMessage",
		[] { return OldMessage(0, Record(0x0B, "MSGG", 1, 16, "m", Framed({Bytes(8, 'g')}))); },
		B_BAD_DATA, 29},
	{"NestedMessageDamaged", [] { return Wrap(Patched(FlattenToBytes(BMessage()), 8, 19)); },
		B_BAD_DATA, 40},
	{"NestedNestedMessageDamaged",
		[] { return Wrap(Wrap(Patched(FlattenToBytes(BMessage()), 8, 19))); }, B_BAD_DATA, 72},

	// The native form: header 48 bytes and a five-bucket table, so field entries from 68.
	{"NativeHeaderTruncated",
		[] {
			Bytes bytes = Fixture("native-efgh.bin");
			// One byte less than the 48 the native header takes.
			return Bytes(bytes.begin(), bytes.begin() + 47);
		},
		B_BAD_DATA, 47},
	{"NativeNotMarkedValid", [] { return Patched(Fixture("native-efgh.bin"), 8, 0); }, B_BAD_DATA,
		8},
	{"NativeDataSizePastTheEnd", [] { return Patched(Fixture("native-efgh.bin"), 36, 17); },
		B_BAD_DATA, 36},
	{"NativeFieldCountAbsurd", [] { return Patched(Fixture("native-efgh.bin"), 40, 0x7FFFFFFF); },
		B_BAD_DATA, 36},
	{"NativeTableSizeAbsurd", [] { return Patched(Fixture("native-efgh.bin"), 44, 0xFFFFFFFF); },
		B_BAD_DATA, 36},
	{"NativeFieldPastTheDataArea", [] { return Patched(Fixture("native-efgh.bin"), 68 + 16, 100); },
		B_BAD_DATA, 80},
	{"NativeFieldSizePastTheDataArea",
		[] { return Patched(Fixture("native-efgh.bin"), 68 + 12, 0xFFFFFFF0); }, B_BAD_DATA, 80},
	{"NativeNameWithoutNul", [] { return PatchedByte(Fixture("native-efgh.bin"), 121, 'X'); },
		B_BAD_DATA, 121},
	{"NativeNameEmpty",
		[] {
			Bytes bytes = Fixture("native-efgh.bin");
			// Byte 70 is the name length of the first entry, two bytes after its start at 68. A
			// length of 1 leaves room for the final zero alone, which means an empty name.
			bytes[70] = 1;
			return bytes;
		},
		B_BAD_DATA, 70},
	{"NativeCountZero", [] { return Patched(Fixture("native-efgh.bin"), 68 + 8, 0); }, B_BAD_DATA,
		76},
	{"NativeCountNotDividingFixedData",
		[] { return Patched(Fixture("native-efgh.bin"), 92 + 8, 3); }, B_BAD_DATA, 130},
	{"NativeDuplicateFieldName",
		[] {
			// Two 24-byte entries put the data area at 68 + 48 = 116. The first field takes 6
			// bytes of it, "a" with its zero and a 32-bit value, so the second name is at 122.
			return NativeMessage(1,
				{{0x3, "a", "LONG", 1, Int32Bytes(1)}, {0x3, "a", "LONG", 1, Int32Bytes(2)}});
		},
		B_BAD_DATA, 68 + 48 + 6},
	{"NativeVariableValuePastItsField",
		[] {
			// One entry puts the data area at 92, and the name with its zero takes two bytes. The
			// value's size is therefore at 94, where it claims 10 bytes although only 3 follow.
			return NativeMessage(1,
				{{0x1, "s", "CSTR", 1,
					Concatenated(ByteWriter().U32(10).Data(), StringBytes("ab"))}});
		},
		B_BAD_DATA, 94},
	{"NativeNestedMessageDamaged",
		[] {
			// An empty message of 18 bytes that claims 17. It begins at 98, after the two name
			// bytes at 92 and the four size bytes at 94, and its size field is 8 bytes further on.
			Bytes inner = Patched(FlattenToBytes(BMessage()), 8, 17);
			return NativeMessage(1,
				{{0x1, "m", "MSGG", 1,
					Concatenated(ByteWriter().U32(uint32(inner.size())).Data(), inner)}});
		},
		B_BAD_DATA, 98 + 8},
};

// Joins the helpers of the plain fixture with the case parameter, so each damage case runs as a
// test of its own.
class MessageFormatDamageTest : public MessageFormatTest,
								public testing::WithParamInterface<DamageCase> {};

TEST_P(MessageFormatDamageTest, UnflattenRejectsDamageCleanly)
{
	fBytes = GetParam().build();
	EXPECT_EQ(Unflatten(), GetParam().status) << (fReport.reason ? fReport.reason : "");
	EXPECT_EQ(fReport.errorOffset, GetParam().offset) << fReport.reason;

	// The public call, on the same bytes, fails with the same code and changes nothing.
	BMessage message(B_FOUR_CHAR_CODE("keep"));
	message.AddInt32("kept", 1);
	BMessage before = message;
	EXPECT_NE(message.Unflatten(reinterpret_cast<const char*>(fBytes.data()),
				  ssize_t(fBytes.size())),
		B_OK);
	EXPECT_TRUE(BPrivate::messages_equal(message, before));
}

// The framework uses the case names as test names, so each must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Damage, MessageFormatDamageTest, testing::ValuesIn(kDamageCases),
	[](const testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

TEST_F(MessageFormatTest, ReadsNestingUpToTheBound)
{
	// The leaf with 64 layers around it is the deepest nesting the reader accepts.
	Bytes bytes = FlattenToBytes(BMessage(B_FOUR_CHAR_CODE("leaf")));
	for (int depth = 0; depth < 64; depth++)
		bytes = Wrap(bytes);
	fBytes = bytes;
	ASSERT_EQ(Unflatten(), B_OK);

	BMessage inner = fMessage;
	// Taking the layers off one by one shows that the leaf survived, not only that the outermost
	// read succeeded.
	for (int depth = 0; depth < 64; depth++) {
		BMessage next;
		ASSERT_EQ(inner.FindMessage("m", &next), B_OK) << depth;
		inner = next;
	}
	EXPECT_EQ(inner.what, B_FOUR_CHAR_CODE("leaf"));
}

// A message field "m" holding inner as vorn itself writes it: short sizes, one value.
Bytes
WrapAsVornDoes(const Bytes& inner)
{
	// One-byte sizes are used up to 255 framed bytes and full sizes beyond, the same limit as in
	// Flatten.
	Bytes framed = Framed({inner});
	return OldMessage(0,
		Record(framed.size() <= 255 ? 0x0B : 0x09, "MSGG", 1, uint32(framed.size()), "m", framed));
}

TEST_F(MessageFormatTest, StoresNestedMessagesAsVornWritesThemWhateverTheirBytes)
{
	// Each holds "n" = 7, laid out as vorn writes it or in one of the ways it does not.
	Bytes padded = Framed({StringBytes("abcdef")});
	// "abcdef" with its zero is 7 bytes; with the size that makes 11, so five padding bytes follow
	// up to 16. The last byte is therefore padding, and the string itself is unchanged.
	padded.back() = 0xEE;
	struct NestedCase {
		const char* name;
		Bytes bytes;
		bool asVornWrites;
	};
	const NestedCase cases[] = {
		{"as vorn writes", Int32Message(), true},
		{"wrong checksum", Patched(Int32Message(), 4, 0xDEADBEEF), false},
		{"target token",
			OldMessage(0, Record(0x0F, "LONG", 1, 4, "n", Int32Bytes(7)), 0x03, Bytes(4, 0xEE)),
			false},
		{"full sizes", OldMessage(0, Record(0x0D, "LONG", 1, 4, "n", Int32Bytes(7))), false},
		{"a count of 1", OldMessage(0, Record(0x07, "LONG", 1, 4, "n", Int32Bytes(7))), false},
		{"padding not zero",
			OldMessage(0,
				Concatenated(Record(0x0F, "LONG", 1, 4, "n", Int32Bytes(7)),
					Record(0x0B, "CSTR", 1, uint32(padded.size()), "s", padded))),
			false},
		{"native", NativeMessage(0, {{0x3, "n", "LONG", 1, Int32Bytes(7)}}), false},
	};
	for (const NestedCase& testCase : cases) {
		SCOPED_TRACE(testCase.name);
		// Each case is wrapped twice, once with short sizes and once with full ones, so the layers
		// around it may also differ from what vorn writes.
		for (Bytes (*wrap)(const Bytes&) : {WrapAsVornDoes, Wrap}) {
			fBytes = wrap(wrap(testCase.bytes));
			ASSERT_EQ(Unflatten(), B_OK);
			BMessage message = fMessage;
			for (int level = 0; level < 2; level++) {
				const void* data = nullptr;
				ssize_t size = 0;
				ASSERT_EQ(message.FindData("m", B_MESSAGE_TYPE, &data, &size), B_OK);
				Bytes stored(static_cast<const uint8*>(data),
					static_cast<const uint8*>(data) + size);
				BMessage child;
				ASSERT_EQ(message.FindMessage("m", &child), B_OK);
				// What is stored is what flattening the message gives, byte for byte.
				EXPECT_EQ(stored, FlattenToBytes(child)) << "level " << level;
				// Level 1 holds the case's own bytes. They can be expected back unchanged only if
				// they were laid out as vorn writes them; the other layouts are stored rewritten.
				if (level == 1 && testCase.asVornWrites) {
					EXPECT_EQ(stored, testCase.bytes);
				}
				message = child;
			}
			int32 value = 0;
			EXPECT_EQ(message.FindInt32("n", &value), B_OK);
			EXPECT_EQ(value, 7);
		}
	}
}

TEST_F(MessageFormatTest, RejectsNestingPastTheBound)
{
	// 65 is the first depth beyond the bound, and 1000 goes far past it. The reason is compared
	// too, so that other damage cannot pass for this one.
	const int depths[] = {65, 66, 1000};
	for (int levels : depths) {
		SCOPED_TRACE(levels);
		Bytes bytes = FlattenToBytes(BMessage());
		for (int depth = 0; depth < levels; depth++)
			bytes = Wrap(bytes);
		fBytes = bytes;
		EXPECT_EQ(Unflatten(), B_BAD_DATA);
		EXPECT_STREQ(fReport.reason, "messages nested too deeply");
	}
}

TEST_F(MessageFormatTest, UnflattenReplacesTheWholeMessage)
{
	fBytes = Int32Message();
	BMessage message(B_FOUR_CHAR_CODE("old!"));
	message.AddString("old", "gone");
	ASSERT_EQ(message.Unflatten(reinterpret_cast<const char*>(fBytes.data()),
				  ssize_t(fBytes.size())),
		B_OK);
	EXPECT_EQ(message.what, 0u);
	EXPECT_FALSE(message.HasString("old"));
	EXPECT_TRUE(message.HasInt32("n"));
	EXPECT_EQ(message.CountNames(B_ANY_TYPE), 1);
}

TEST_F(MessageFormatTest, UnflattenOfABufferIgnoresBytesAfterTheMessage)
{
	fBytes = Concatenated(Int32Message(), Hex("DE AD BE EF 00 11"));
	BMessage message;
	EXPECT_EQ(message.Unflatten(reinterpret_cast<const char*>(fBytes.data()),
				  ssize_t(fBytes.size())),
		B_OK);
	EXPECT_TRUE(message.HasInt32("n"));

	// The private reader takes exactly the bytes it is given.
	EXPECT_EQ(Unflatten(), B_BAD_DATA);
	EXPECT_EQ(fReport.errorOffset, 8u);
}

TEST_F(MessageFormatTest, FlattenIntoASmallBufferFails)
{
	BMessage message = RichMessage();
	// One byte too small, and filled with 0xAA so that a failing Flatten that wrote anything would
	// be noticed.
	Bytes buffer(size_t(message.FlattenedSize()) - 1, 0xAA);
	EXPECT_EQ(message.Flatten(reinterpret_cast<char*>(buffer.data()), ssize_t(buffer.size())),
		B_BAD_VALUE);
	EXPECT_EQ(buffer, Bytes(buffer.size(), 0xAA));
	EXPECT_EQ(message.Flatten(static_cast<char*>(nullptr), 100), B_BAD_VALUE);
}

TEST_F(MessageFormatTest, FlattenIntoAVectorGivesTheBytesOfFlattenAndNothingElse)
{
	BMessage many(B_FOUR_CHAR_CODE("many"));
	// Many fields with values of their own, to go well beyond the handful of fields in the rich
	// message.
	for (int i = 0; i < 300; i++)
		many.AddString(("field " + std::to_string(i)).c_str(), "a value of some length");
	const BMessage messages[] = {BMessage(), RichMessage(), many};
	for (const BMessage& message : messages) {
		Bytes expected = FlattenToBytes(message);
		// Whatever the vector held, longer or shorter, is gone.
		for (size_t held : {size_t(0), size_t(3), expected.size() + 100}) {
			std::vector<char> buffer(held, '\x55');
			ASSERT_EQ(message.Flatten(&buffer), B_OK);
			EXPECT_EQ(Bytes(buffer.begin(), buffer.end()), expected) << held;
		}
		std::vector<char> buffer(10, '\x55');
		// The second argument is the largest size allowed. The exact size passes; one byte less
		// fails and leaves the vector empty instead of keeping its old content.
		EXPECT_EQ(message.Flatten(&buffer, expected.size()), B_OK);
		EXPECT_EQ(buffer.size(), expected.size());
		EXPECT_EQ(message.Flatten(&buffer, expected.size() - 1), B_BAD_VALUE);
		EXPECT_TRUE(buffer.empty());
	}
	EXPECT_EQ(RichMessage().Flatten(static_cast<std::vector<char>*>(nullptr)), B_BAD_VALUE);
}

// The values read from a message lie in blocks the fields share until a field outgrows its
// own; every change after the read, and every copy, must come out as it does for a message
// built by hand.
TEST_F(MessageFormatTest, FieldsReadChangeAndCopyAsFieldsBuilt)
{
	// Mixes long and short names, single and repeated strings and a run of numbers, so that the
	// changes below meet fields of different sizes and counts.
	auto build = [](BMessage& message) {
		message.AddString("a string longer than the inline room", "and a value as long");
		message.AddString("strings", "first of several strings");
		message.AddString("strings", "second of several strings");
		for (int32 i = 0; i < 40; i++)
			message.AddInt32("numbers", i);
		message.AddString("s", "short");
		message.AddString("last", "a value that fills a block of its own");
	};
	std::vector<std::pair<const char*, std::function<void(BMessage&)>>> changes = {
		{"nothing", [](BMessage&) {}},
		{"append to a single value",
			[](BMessage& m) { m.AddString("last", "another value, longer than the first"); }},
		{"append to fixed values", [](BMessage& m) { m.AddInt32("numbers", 1000); }},
		{"replace with a longer value",
			[](BMessage& m) {
				m.ReplaceString("strings", 1, "a second string much longer than before");
			}},
		{"replace with a shorter value", [](BMessage& m) { m.ReplaceString("strings", 0, "x"); }},
		{"remove a value", [](BMessage& m) { m.RemoveData("numbers", 3); }},
		{"remove a field",
			[](BMessage& m) { m.RemoveName("a string longer than the inline room"); }},
		{"add a field", [](BMessage& m) { m.AddString("new", "a new field after the read"); }},
	};
	for (const auto& [what, change] : changes) {
		SCOPED_TRACE(what);
		// The expected bytes come from a message that was built and changed but never read from
		// bytes, so they do not depend on the reader.
		BMessage built;
		build(built);
		change(built);
		Bytes expected = FlattenToBytes(built);

		BMessage source;
		build(source);
		Bytes bytes = FlattenToBytes(source);
		// Held by a pointer so that the message can be destroyed while its copies are still in
		// use.
		auto read = std::make_unique<BMessage>();
		ASSERT_EQ(BPrivate::unflatten_message(bytes.data(), bytes.size(), read.get(), nullptr),
			B_OK);
		change(*read);
		EXPECT_EQ(FlattenToBytes(*read), expected);

		// Copies outlive the message read.
		BMessage copied(*read);
		BMessage assigned;
		assigned.AddString("replaced", "by the assignment");
		assigned = *read;
		// Once the source is gone, a copy that still pointed into its storage could no longer be
		// relied on to give the expected bytes.
		read.reset();
		EXPECT_EQ(FlattenToBytes(copied), expected);
		EXPECT_EQ(FlattenToBytes(assigned), expected);

		// A message read over a message read.
		BMessage again;
		// The second read replaces a message whose values were themselves read, so nothing of the
		// first may remain.
		ASSERT_EQ(BPrivate::unflatten_message(bytes.data(), bytes.size(), &again, nullptr), B_OK);
		ASSERT_EQ(BPrivate::unflatten_message(expected.data(), expected.size(), &again, nullptr),
			B_OK);
		EXPECT_EQ(FlattenToBytes(again), expected);
	}
}

TEST_F(MessageFormatTest, FlattenedMessageSizeComesFromTheHeader)
{
	Bytes native = Fixture("native-efgh.bin");
	Bytes old = FlattenToBytes(RichMessage());
	struct SizeCase {
		const char* name;
		Bytes bytes;
		size_t available;
		status_t status;
		size_t size;
	};
	// The old forms need their first 12 bytes, which end with the size; the native form needs its
	// 48-byte header. A claimed size of 17 is refused because even an empty message takes 18.
	const SizeCase cases[] = {
		{"old form", old, 12, B_OK, old.size()},
		{"native form", native, 48, B_OK, 132},
		{"big-endian", Fixture("mixed-be.bin"), 12, B_OK, Fixture("mixed-be.bin").size()},
		{"old header short", old, 11, B_BAD_DATA, 0},
		{"native header short", native, 47, B_BAD_DATA, 0},
		{"no magic", Hex("00 01 02 03 04 05 06 07 08 09 0A 0B"), 12, B_NOT_A_MESSAGE, 0},
		{"too short for magic", old, 3, B_NOT_A_MESSAGE, 0},
		{"size below a header", Patched(old, 8, 17), 12, B_BAD_DATA, 0},
		{"size negative", Patched(old, 8, 0x80000000), 12, B_BAD_DATA, 0},
	};
	for (const SizeCase& testCase : cases) {
		SCOPED_TRACE(testCase.name);
		size_t size = 0;
		EXPECT_EQ(BPrivate::flattened_message_size(testCase.bytes.data(), testCase.available,
					  &size),
			testCase.status);
		// The size is compared only after success.
		if (testCase.status == B_OK) {
			EXPECT_EQ(size, testCase.size);
		}
	}
}

TEST_F(MessageFormatTest, NamesTheForms)
{
	EXPECT_STREQ(BPrivate::message_form_name(BPrivate::MessageForm::kOldLittleEndian),
		"old little-endian");
	EXPECT_STREQ(BPrivate::message_form_name(BPrivate::MessageForm::kOldBigEndian),
		"old big-endian");
	EXPECT_STREQ(BPrivate::message_form_name(BPrivate::MessageForm::kNative), "native");
}

// A stream over bytes in memory that records how it is used.
class RecordingStream : public BDataIO {
public:
	explicit RecordingStream(Bytes bytes = {}) : fBytes(std::move(bytes)) {}

	ssize_t Read(void* buffer, size_t size) override
	{
		// Noted before the error check, so the request of a failing read counts too.
		fLargestRead = std::max(fLargestRead, size);
		if (fReadError != B_OK)
			return fReadError;
		size_t count = std::min(size, fBytes.size() - fReadPosition);
		// At the end the count is 0 and the copy is skipped, since an empty vector may give a null
		// pointer, which memcpy must not get. The caller then sees a read of 0 bytes.
		if (count > 0)
			std::memcpy(buffer, fBytes.data() + fReadPosition, count);
		fReadPosition += count;
		return ssize_t(count);
	}

	ssize_t Write(const void* buffer, size_t size) override
	{
		// Failed writes are counted as well, so a second attempt after an error would show.
		fWrites++;
		if (fWriteError != B_OK)
			return fWriteError;
		size_t count = std::min(size, fWriteLimit);
		const uint8* bytes = static_cast<const uint8*>(buffer);
		fWritten.insert(fWritten.end(), bytes, bytes + count);
		return ssize_t(count);
	}

	Bytes fBytes;
	size_t fReadPosition = 0;
	size_t fLargestRead = 0;
	status_t fReadError = B_OK;

	Bytes fWritten;
	int fWrites = 0;
	// The largest size_t, which means no limit. A smaller value makes the stream accept only that
	// many bytes of each write.
	size_t fWriteLimit = size_t(-1);
	status_t fWriteError = B_OK;
};

TEST_F(MessageFormatTest, FlattenToAStreamIsOneWrite)
{
	BMessage message = RichMessage();
	RecordingStream stream;
	ssize_t size = 0;
	ASSERT_EQ(message.Flatten(&stream, &size), B_OK);
	// The message must arrive in a single Write; flattening it in pieces would raise the count.
	EXPECT_EQ(stream.fWrites, 1);
	EXPECT_EQ(stream.fWritten, FlattenToBytes(message));
	EXPECT_EQ(size, message.FlattenedSize());
}

TEST_F(MessageFormatTest, FlattenToAStreamReportsShortAndFailedWrites)
{
	BMessage message = RichMessage();
	RecordingStream shortStream;
	// The stream takes 10 bytes and reports success. Flatten must hand on that number with
	// B_PARTIAL_WRITE and must not try to write the rest.
	shortStream.fWriteLimit = 10;
	ssize_t size = 0;
	EXPECT_EQ(message.Flatten(&shortStream, &size), B_PARTIAL_WRITE);
	EXPECT_EQ(size, 10);
	EXPECT_EQ(shortStream.fWrites, 1);

	RecordingStream failing;
	failing.fWriteError = B_DEVICE_FULL;
	EXPECT_EQ(message.Flatten(&failing, &size), B_DEVICE_FULL);
	// The earlier call left 10 in size, so the 0 shows that a failed write resets it.
	EXPECT_EQ(size, 0);
	EXPECT_EQ(message.Flatten(static_cast<BDataIO*>(nullptr)), B_BAD_VALUE);
}

TEST_F(MessageFormatTest, UnflattenFromAStreamReadsOneMessageAndNothingAfter)
{
	// A settings file rewritten with a shorter message keeps the old message's tail.
	Bytes message = Int32Message();
	Bytes file = Concatenated(message, FlattenToBytes(RichMessage()));
	// Both a positioned and a plain stream are tried. A plain one cannot seek back, so the reader
	// must not take more than the 30 bytes of the first message.
	for (bool positioned : {false, true}) {
		SCOPED_TRACE(positioned ? "BMemoryIO" : "plain BDataIO");
		BMessage read;
		if (positioned) {
			BMemoryIO stream(static_cast<const void*>(file.data()), file.size());
			ASSERT_EQ(read.Unflatten(&stream), B_OK);
			EXPECT_EQ(stream.Position(), off_t(message.size()));
		} else {
			RecordingStream stream(file);
			ASSERT_EQ(read.Unflatten(&stream), B_OK);
			EXPECT_EQ(stream.fReadPosition, message.size());
		}
		EXPECT_TRUE(read.HasInt32("n"));
		EXPECT_EQ(read.CountNames(B_ANY_TYPE), 1);
	}
}

TEST_F(MessageFormatTest, UnflattenFromAStreamReadsEveryForm)
{
	const char* fixtures[] = {"types-r5.bin", "native-efgh.bin", "mixed-be.bin"};
	for (const char* fixture : fixtures) {
		SCOPED_TRACE(fixture);
		Load(fixture);
		// The five bytes behind the message must stay unread, whichever form its header has.
		RecordingStream stream(Concatenated(fBytes, Bytes(5, 0xFF)));
		BMessage fromStream;
		ASSERT_EQ(fromStream.Unflatten(&stream), B_OK);
		EXPECT_EQ(stream.fReadPosition, fBytes.size());
		ASSERT_EQ(Unflatten(), B_OK);
		EXPECT_TRUE(BPrivate::messages_equal(fromStream, fMessage));
	}
}

TEST_F(MessageFormatTest, UnflattenFromAStreamClaimingTooMuchFailsWithoutAllocatingIt)
{
	// 100 bytes that claim 2 GB.
	Bytes bytes = Patched(Int32Message(), 8, 0x7FFFFFF0);
	bytes.resize(100, 0);
	RecordingStream stream(bytes);
	BMessage message;
	message.AddInt32("kept", 1);
	EXPECT_EQ(message.Unflatten(&stream), B_BAD_DATA);
	// The claimed size must not become the size of a single read: no request may go beyond 64 KB,
	// although the header speaks of about 2 GB.
	EXPECT_LE(stream.fLargestRead, size_t(64 * 1024));
	EXPECT_TRUE(message.HasInt32("kept"));

	BMemoryIO memory(static_cast<const void*>(bytes.data()), bytes.size());
	EXPECT_EQ(message.Unflatten(&memory), B_BAD_DATA);
}

TEST_F(MessageFormatTest, UnflattenFromAStreamReportsShortAndFailedStreams)
{
	struct StreamCase {
		const char* name;
		Bytes bytes;
		status_t readError;
		status_t status;
	};
	Bytes message = FlattenToBytes(RichMessage());
	// Fewer than four bytes cannot hold the magic and count as no message. Once the magic is
	// there, a missing part is bad data, and an error of the stream itself is handed on unchanged.
	const StreamCase cases[] = {
		{"empty", {}, B_OK, B_NOT_A_MESSAGE},
		{"three bytes", Hex("31 42 4F"), B_OK, B_NOT_A_MESSAGE},
		{"not a message", Bytes(64, 'x'), B_OK, B_NOT_A_MESSAGE},
		{"header cut", Bytes(message.begin(), message.begin() + 10), B_OK, B_BAD_DATA},
		{"body cut", Bytes(message.begin(), message.end() - 1), B_OK, B_BAD_DATA},
		{"read error", message, B_IO_ERROR, B_IO_ERROR},
	};
	for (const StreamCase& testCase : cases) {
		SCOPED_TRACE(testCase.name);
		RecordingStream stream(testCase.bytes);
		stream.fReadError = testCase.readError;
		BMessage target;
		target.AddInt32("kept", 1);
		EXPECT_EQ(target.Unflatten(&stream), testCase.status);
		// A failure at any stage must leave the target's own field in place.
		EXPECT_TRUE(target.HasInt32("kept"));
	}
	EXPECT_EQ(BMessage().Unflatten(static_cast<BDataIO*>(nullptr)), B_BAD_VALUE);
}

TEST_F(MessageFormatTest, RoundTripsThroughAFile)
{
	TempDirectory directory;
	BMessage message = RichMessage();
	WriteFileBytes(directory.File("settings"), FlattenToBytes(message));
	fBytes = ReadFileBytes(directory.File("settings"));
	ASSERT_EQ(Unflatten(), B_OK);
	// Compares the messages rather than their bytes, so the content has to survive the way through
	// the file.
	EXPECT_TRUE(BPrivate::messages_equal(fMessage, message));
}

} // namespace
