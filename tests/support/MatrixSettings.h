// The settings files of tests/data/settings/matrix-*.settings: one message in each form holding
// values of fixed-size types whose size is not the type's (B_DOUBLE_TYPE values of 48 bytes,
// six doubles each, as the platform's drawing programs store affine matrices), among plain
// fields. What the message holds is written out here field by field, independently of the
// readers, so that a test can compare what was read against it value by value and byte by
// byte.
#ifndef VORN_TESTS_MATRIX_SETTINGS_H
#define VORN_TESTS_MATRIX_SETTINGS_H

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Message.h>
#include <TypeConstants.h>

#include "support/TempDirectory.h"

namespace matrix_settings {

using Bytes = std::vector<unsigned char>;

// The same message in the old little-endian form, the old big-endian form and the native form.
// vorn writes every one of them back as the bytes of the first.
inline const char* const kFiles[] = {
	"matrix-old-little-endian.settings",
	"matrix-old-big-endian.settings",
	"matrix-native.settings",
};
inline const char kWrittenForm[] = "matrix-old-little-endian.settings";

inline const uint32 kWhat = B_FOUR_CHAR_CODE("shap");

inline std::string
FilePath(const char* leaf)
{
	return TestDataPath(std::string("settings/") + leaf);
}

template<typename Number>
Bytes
NumberBytes(std::initializer_list<Number> numbers)
{
	Bytes bytes;
	for (Number number : numbers) {
		unsigned char part[sizeof(Number)];
		std::memcpy(part, &number, sizeof(Number));
		bytes.insert(bytes.end(), part, part + sizeof(Number));
	}
	return bytes;
}

struct Field {
	const char* name;
	type_code type;
	bool fixedSize;
	// Each value's bytes in the machine's order.
	std::vector<Bytes> values;
};

inline std::vector<Field>
Fields()
{
	return {
		{"name", B_STRING_TYPE, false, {{'a', 'r', 'r', 'o', 'w', 0}}},
		{"transformation", B_DOUBLE_TYPE, true, {NumberBytes<double>({1, 0, 0, 1, 10.5, -20})}},
		{"scale", B_DOUBLE_TYPE, true, {NumberBytes<double>({0.25})}},
		{"cache matrix", B_DOUBLE_TYPE, true,
			{NumberBytes<double>({2, 0, 0, 2, 0, 0}), NumberBytes<double>({0.5, 0, 0, 0.5, 3, 4})}},
		{"flags", B_INT32_TYPE, true, {NumberBytes<int32>({7})}},
		{"outline", B_POINT_TYPE, false, {NumberBytes<float>({1, 2, 3, 4})}},
		// Shorter than one double: kept as it was read, in either byte order.
		{"short", B_DOUBLE_TYPE, true, {{1, 2, 3, 4}}},
	};
}

// Checks the message field by field, in order, and each value byte for byte.
inline void
ExpectMatrixMessage(const BMessage& message)
{
	EXPECT_EQ(message.what, kWhat);
	std::vector<Field> fields = Fields();
	ASSERT_EQ(message.CountNames(B_ANY_TYPE), int32(fields.size()));
	for (size_t i = 0; i < fields.size(); i++) {
		const Field& field = fields[i];
		SCOPED_TRACE(field.name);
		char* name = nullptr;
		type_code type = 0;
		int32 count = 0;
		ASSERT_EQ(message.GetInfo(B_ANY_TYPE, int32(i), &name, &type, &count), B_OK);
		EXPECT_STREQ(name, field.name);
		EXPECT_EQ(type, field.type);
		bool fixedSize = !field.fixedSize;
		ASSERT_EQ(message.GetInfo(field.name, &type, &fixedSize), B_OK);
		EXPECT_EQ(fixedSize, field.fixedSize);
		ASSERT_EQ(count, int32(field.values.size()));
		for (int32 index = 0; index < count; index++) {
			const void* data = nullptr;
			ssize_t size = 0;
			ASSERT_EQ(message.FindData(field.name, field.type, index, &data, &size), B_OK);
			const unsigned char* bytes = static_cast<const unsigned char*>(data);
			EXPECT_EQ(Bytes(bytes, bytes + size), field.values[size_t(index)]) << "value " << index;
		}
	}
}

} // namespace matrix_settings

#endif
