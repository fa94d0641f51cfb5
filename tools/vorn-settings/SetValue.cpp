/*
 * Turns the text of a value from the command line into the bytes a message stores for it.
 * ValueOptions ties each option name to a type code, FindValueOption looks a name up in that
 * table, and ParseNewValue picks the conversion by the type code. Numbers go through ParseOne, and
 * points, rectangles and colours through ParseList, which calls ParseOne for each part. The
 * conversions append to the bytes as they go, so after a failure these may hold part of a value
 * and must not be used.
 */
#include "SetValue.h"

#include <charconv>
#include <cstring>
#include <limits>

#include <TypeConstants.h>

namespace {

// The whole text must be the number, within the range of T: for uint8 "12x", "300" and "-1" all
// fail. The plus is dropped only when no minus follows, so that "+-5" stays refused instead of
// being read as -5.
template<typename T>
bool
ParseNumber(std::string_view text, T* value)
{
	// A leading plus reads as people mean it; from_chars takes none.
	if (text.size() > 1 && text[0] == '+' && text[1] != '-')
		text.remove_prefix(1);
	std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), *value);
	return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
}

template<typename T>
void
AppendBytes(std::string* bytes, T value)
{
	// Copies the value as it lies in memory, hence in this machine's byte order.
	bytes->append(reinterpret_cast<const char*>(&value), sizeof(value));
}

template<typename T>
bool
ParseOne(std::string_view text, std::string* bytes)
{
	T value;
	if (!ParseNumber(text, &value))
		return false;
	AppendBytes(bytes, value);
	return true;
}

// Numbers separated by commas, each maybe with spaces around it: "1.5, 2".
template<typename T>
bool
ParseList(std::string_view text, size_t count, std::string* bytes)
{
	for (size_t i = 0; i < count; i++) {
		// The last part takes all that is left, so a surplus number fails in ParseOne: with count
		// 2, "1,2,3" gives "1" and then "2,3". Too few numbers fail on the missing comma.
		size_t comma = i + 1 < count ? text.find(',') : text.size();
		if (comma == std::string_view::npos)
			return false;
		std::string_view part = text.substr(0, comma);
		while (!part.empty() && part.front() == ' ')
			part.remove_prefix(1);
		while (!part.empty() && part.back() == ' ')
			part.remove_suffix(1);
		if (!ParseOne<T>(part, bytes))
			return false;
		text.remove_prefix(comma == text.size() ? comma : comma + 1);
	}
	return text.empty();
}

bool
ParseColour(std::string_view text, std::string* bytes)
{
	// Alpha is opaque unless given.
	if (ParseList<uint8>(text, 4, bytes))
		return true;
	// The attempt at four parts leaves bytes behind when it fails: "10,20,30" has already added 10
	// and 20 before the comma after 30 is missed. They must go, or the colour would have six bytes
	// instead of four.
	bytes->clear();
	if (!ParseList<uint8>(text, 3, bytes))
		return false;
	bytes->push_back(char(255));
	return true;
}

template<typename T>
std::string
IntegerRange()
{
	return "an integer from " + std::to_string(std::numeric_limits<T>::min()) + " to "
		+ std::to_string(std::numeric_limits<T>::max());
}

} // namespace

const std::vector<ValueOption>&
ValueOptions()
{
	// kOptions keeps bare pointers into these strings, so they must be static, built first and
	// never changed.
	static const std::string kRanges[] = {
		IntegerRange<int8>(),
		IntegerRange<int16>(),
		IntegerRange<int32>(),
		IntegerRange<int64>(),
		IntegerRange<uint8>(),
		IntegerRange<uint16>(),
		IntegerRange<uint32>(),
		IntegerRange<uint64>(),
	};
	// A new row also needs a case in ParseNewValue; without one, every text for it is refused.
	static const std::vector<ValueOption> kOptions = {
		{"--bool", B_BOOL_TYPE, "true, false, 1 or 0"},
		{"--int8", B_INT8_TYPE, kRanges[0].c_str()},
		{"--int16", B_INT16_TYPE, kRanges[1].c_str()},
		{"--int32", B_INT32_TYPE, kRanges[2].c_str()},
		{"--int64", B_INT64_TYPE, kRanges[3].c_str()},
		{"--uint8", B_UINT8_TYPE, kRanges[4].c_str()},
		{"--uint16", B_UINT16_TYPE, kRanges[5].c_str()},
		{"--uint32", B_UINT32_TYPE, kRanges[6].c_str()},
		{"--uint64", B_UINT64_TYPE, kRanges[7].c_str()},
		{"--float", B_FLOAT_TYPE, "a real number within the range of a float"},
		{"--double", B_DOUBLE_TYPE, "a real number within the range of a double"},
		{"--point", B_POINT_TYPE, "two reals X,Y"},
		{"--rect", B_RECT_TYPE, "four reals LEFT,TOP,RIGHT,BOTTOM"},
		{"--colour", B_RGB_COLOR_TYPE, "RED,GREEN,BLUE or RED,GREEN,BLUE,ALPHA, each 0 to 255"},
		{"--string", B_STRING_TYPE, "any text"},
	};
	return kOptions;
}

const ValueOption*
FindValueOption(std::string_view name)
{
	for (const ValueOption& option : ValueOptions()) {
		if (option.option == name)
			return &option;
	}
	return nullptr;
}

bool
ParseNewValue(const ValueOption& option, std::string_view text, NewValue* value,
	std::string* problem)
{
	value->type = option.type;
	value->fixedSize = option.type != B_STRING_TYPE;
	value->bytes.clear();
	bool parsed = false;
	switch (option.type) {
		case B_BOOL_TYPE:
			parsed = text == "true" || text == "1" || text == "false" || text == "0";
			value->bytes.push_back(text == "true" || text == "1" ? 1 : 0);
			break;
		case B_INT8_TYPE:
			parsed = ParseOne<int8>(text, &value->bytes);
			break;
		case B_INT16_TYPE:
			parsed = ParseOne<int16>(text, &value->bytes);
			break;
		case B_INT32_TYPE:
			parsed = ParseOne<int32>(text, &value->bytes);
			break;
		case B_INT64_TYPE:
			parsed = ParseOne<int64>(text, &value->bytes);
			break;
		case B_UINT8_TYPE:
			parsed = ParseOne<uint8>(text, &value->bytes);
			break;
		case B_UINT16_TYPE:
			parsed = ParseOne<uint16>(text, &value->bytes);
			break;
		case B_UINT32_TYPE:
			parsed = ParseOne<uint32>(text, &value->bytes);
			break;
		case B_UINT64_TYPE:
			parsed = ParseOne<uint64>(text, &value->bytes);
			break;
		case B_FLOAT_TYPE:
			parsed = ParseOne<float>(text, &value->bytes);
			break;
		case B_DOUBLE_TYPE:
			parsed = ParseOne<double>(text, &value->bytes);
			break;
		case B_POINT_TYPE:
			parsed = ParseList<float>(text, 2, &value->bytes);
			break;
		case B_RECT_TYPE:
			parsed = ParseList<float>(text, 4, &value->bytes);
			break;
		case B_RGB_COLOR_TYPE:
			parsed = ParseColour(text, &value->bytes);
			break;
		case B_STRING_TYPE:
			value->bytes.assign(text);
			// The terminating NUL is part of the stored value, so "ab" takes 3 bytes. A NUL within
			// the text is refused, as the string would end there for its readers.
			value->bytes.push_back('\0');
			parsed = text.find('\0') == std::string_view::npos;
			break;
	}
	if (!parsed) {
		*problem = "'" + std::string(text) + "' is not a value for " + std::string(option.option)
			+ ": expected " + option.expected;
	}
	return parsed;
}
