// A message written part by part comes out byte for byte as BMessage flattens the same message:
// at the edges of the short sizes (255 bytes of data, 255 values), with single and many values,
// fixed and variable layouts, and messages nested inside, written in place.
#include <app/OldFormBuilder.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Message.h>
#include <TypeConstants.h>

namespace {

using Bytes = std::vector<uint8>;

// A message as a list of parts, which both ways of writing it are given.
struct Parts {
	struct Field {
		std::string name;
		type_code type;
		bool fixedSize;
		// The values of a field of any type but B_MESSAGE_TYPE, or its messages.
		std::vector<Bytes> values;
		std::vector<Parts> messages;
	};
	uint32 what = 0;
	std::vector<Field> fields;
};

Bytes
Flattened(const BMessage& message)
{
	Bytes bytes(size_t(message.FlattenedSize()));
	EXPECT_EQ(message.Flatten(reinterpret_cast<char*>(bytes.data()), ssize_t(bytes.size())), B_OK);
	return bytes;
}

BMessage
AsMessage(const Parts& parts)
{
	BMessage message(parts.what);
	for (const Parts::Field& field : parts.fields) {
		for (const Bytes& value : field.values) {
			EXPECT_EQ(message.AddData(field.name.c_str(), field.type, value.data(),
						  ssize_t(value.size()), field.fixedSize),
				B_OK);
		}
		for (const Parts& inner : field.messages) {
			Bytes bytes = Flattened(AsMessage(inner));
			EXPECT_EQ(message.AddData(field.name.c_str(), B_MESSAGE_TYPE, bytes.data(),
						  ssize_t(bytes.size()), false),
				B_OK);
		}
	}
	return message;
}

void
Build(const Parts& parts, BPrivate::OldFormBuilder* builder)
{
	builder->BeginMessage(parts.what);
	for (const Parts::Field& field : parts.fields) {
		builder->BeginField(field.name, field.type, field.fixedSize,
			field.values.size() + field.messages.size());
		for (const Bytes& value : field.values)
			builder->AddValue(value);
		for (const Parts& inner : field.messages)
			Build(inner, builder);
		builder->EndField();
	}
	builder->EndMessage();
}

Bytes
Int32s(size_t count)
{
	Bytes bytes(4);
	bytes[0] = uint8(count);
	return bytes;
}

std::vector<Bytes>
Values(size_t count, size_t size)
{
	std::vector<Bytes> values;
	for (size_t i = 0; i < count; i++)
		values.push_back(Bytes(size, uint8(i + 1)));
	return values;
}

Bytes
String(size_t length)
{
	Bytes bytes(length, 'x');
	bytes.push_back(0);
	return bytes;
}

TEST(OldFormBuilderTest, WritesWhatBMessageFlattens)
{
	Parts empty;
	Parts leaf{0x6C656166, {{"label", B_STRING_TYPE, false, {String(5)}, {}}}};
	Parts middle{0x6D69646C,
		{{"inner", B_MESSAGE_TYPE, false, {}, {leaf, empty}},
			{"depth", B_INT32_TYPE, true, {Int32s(2)}, {}}}};
	// A message of more than 255 bytes, so that the field that holds it takes the long sizes.
	Parts large{1, {{"text", B_STRING_TYPE, false, {String(300)}, {}}}};

	const struct {
		const char* name;
		Parts parts;
	} cases[] = {
		{"an empty message", {0x61626364, {}}},
		{"one value", {0, {{"a", B_INT32_TYPE, true, {Int32s(7)}, {}}}}},
		{"63 int32 values, 252 bytes", {0, {{"a", B_INT32_TYPE, true, Values(63, 4), {}}}}},
		{"64 int32 values, 256 bytes", {0, {{"a", B_INT32_TYPE, true, Values(64, 4), {}}}}},
		{"255 bools", {0, {{"b", B_BOOL_TYPE, true, Values(255, 1), {}}}}},
		{"256 bools", {0, {{"b", B_BOOL_TYPE, true, Values(256, 1), {}}}}},
		{"one byte each, 300 values", {0, {{"b", B_UINT8_TYPE, true, Values(300, 1), {}}}}},
		{"a string padded to 248 bytes", {0, {{"s", B_STRING_TYPE, false, {String(243)}, {}}}}},
		{"a string padded to 256 bytes", {0, {{"s", B_STRING_TYPE, false, {String(244)}, {}}}}},
		{"strings", {0, {{"s", B_STRING_TYPE, false, {String(0), String(9), String(1000)}, {}}}}},
		{"int32 values of variable size", {0, {{"v", B_INT32_TYPE, false, Values(3, 4), {}}}}},
		{"raw values of one size", {0, {{"r", B_RAW_TYPE, true, Values(5, 3), {}}}}},
		{"an unknown type", {0, {{"u", 0x41424344, false, Values(2, 17), {}}}}},
		{"a name of 255 bytes", {0, {{std::string(255, 'n'), B_INT8_TYPE, true, {{9}}, {}}}}},
		{"nested messages",
			{0x70726566,
				{{"m", B_MESSAGE_TYPE, false, {}, {middle, empty}},
					{"after", B_FLOAT_TYPE, true, {Bytes(4, 0x3F)}, {}}}}},
		{"a nested message of more than 255 bytes",
			{0, {{"m", B_MESSAGE_TYPE, false, {}, {large}}}}},
		{"300 empty messages", {0, {{"m", B_MESSAGE_TYPE, false, {}, std::vector<Parts>(300)}}}},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.name);
		BPrivate::OldFormBuilder builder;
		Build(testCase.parts, &builder);
		EXPECT_FALSE(builder.Overflowed());
		EXPECT_EQ(Bytes(builder.Bytes().begin(), builder.Bytes().end()),
			Flattened(AsMessage(testCase.parts)));
	}
}

// The data of the open field is counted without the framing of its values.
TEST(OldFormBuilderTest, CountsTheOpenFieldsDataAsStored)
{
	BPrivate::OldFormBuilder builder;
	builder.BeginMessage(0);
	builder.BeginField("s", B_STRING_TYPE, false, 2);
	builder.AddValue(String(2));
	EXPECT_EQ(builder.FieldDataSize(), 3u);
	builder.AddValue(String(9));
	EXPECT_EQ(builder.FieldDataSize(), 13u);
	builder.EndField();
	builder.BeginField("m", B_MESSAGE_TYPE, false, 1);
	builder.BeginMessage(0);
	builder.EndMessage();
	EXPECT_EQ(builder.FieldDataSize(), 18u);
	builder.EndField();
	builder.EndMessage();
}

} // namespace
