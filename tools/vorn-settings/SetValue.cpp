/*
 * Builds the command line options from the table of value types and turns an option's text into
 * the bytes of a value. ValueOptions makes the list once, in table order, and the lookups, the
 * help and the error text all walk that list. ParseNewValue follows the option's pointer back to
 * its table row, and for numbers runs the parsing templates with the C++ type the row calls for,
 * so that type alone sets the range and width.
 */
#include "SetValue.h"

#include <charconv>
#include <cstring>
#include <iterator>
#include <limits>
#include <type_traits>
#include <utility>

#include <app/MessageTypes.h>

namespace {

template<typename T>
bool
ParseNumber(std::string_view text, T* value)
{
	// A leading plus reads as people mean it; from_chars takes none.
	if (text.size() > 1 && text[0] == '+' && text[1] != '-')
		text.remove_prefix(1);
	// from_chars skips no spaces and reports a number outside T's range instead of wrapping it:
	// "300" fails for an 8-bit T. "+-5" still has its plus here and fails too.
	std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), *value);
	// The end check refuses text with something left over: "12x" parses as 12 but stops at the x.
	return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
}

template<typename T>
void
AppendBytes(std::string* bytes, T value)
{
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
		// The last part takes all the remaining text, so a surplus number is refused: with count
		// 2, "1,2,3" leaves "2,3", which is no number.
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

// The numbers of a value of the type, as many as it holds, separated by commas when several; a
// value that may leave out its last number gets the largest one for it.
template<typename T>
bool
ParseNumbers(const BPrivate::ValueType& type, std::string_view text, std::string* bytes)
{
	size_t count = BPrivate::number_count(type);
	// A single number is not trimmed as list parts are: " 5" is refused here.
	if (count == 1)
		return ParseOne<T>(text, bytes);
	if (ParseList<T>(text, count, bytes))
		return true;
	if (!type.option.lastPartOptional)
		return false;
	// The failed try may have appended numbers already: "1, 2" with count 3 leaves the 1 behind,
	// which would otherwise be stored twice.
	bytes->clear();
	if (!ParseList<T>(text, count - 1, bytes))
		return false;
	AppendBytes(bytes, std::numeric_limits<T>::max());
	return true;
}

// "from -128 to 127"
template<typename T>
std::string
IntegerRange()
{
	// to_string promotes 8-bit types to int, so they print as digits, not as characters.
	return "from " + std::to_string(std::numeric_limits<T>::min()) + " to "
		+ std::to_string(std::numeric_limits<T>::max());
}

} // namespace

const std::vector<ValueOption>&
ValueOptions()
{
	// What an integer may be, for errors and for the help, made once; empty for other types.
	static const std::vector<std::pair<std::string, std::string>> kRanges = [] {
		std::vector<std::pair<std::string, std::string>> ranges;
		for (const BPrivate::ValueType& type : BPrivate::kValueTypes) {
			std::string range;
			if (BPrivate::holds_numbers(type) && type.option.expected == nullptr) {
				range = BPrivate::visit_number_type(type,
					[]<typename T>(std::type_identity<T>) { return IntegerRange<T>(); });
			}
			// Rows without a range get an entry too, so that an index into the table is also one
			// into kRanges.
			ranges.push_back({range.empty() ? "" : "an integer " + range,
				range.empty() ? "" : "a decimal integer " + range});
		}
		return ranges;
	}();
	// The options keep pointers into the strings of kRanges, which must therefore be built first
	// and never change afterwards.
	static const std::vector<ValueOption> kOptions = [] {
		std::vector<ValueOption> options;
		for (size_t i = 0; i < std::size(BPrivate::kValueTypes); i++) {
			const BPrivate::ValueType& type = BPrivate::kValueTypes[i];
			const BPrivate::SetOption& option = type.option;
			if (option.name == nullptr)
				continue;
			const char* expected
				= option.expected != nullptr ? option.expected : kRanges[i].first.c_str();
			const char* help = option.help != nullptr ? option.help
				: option.expected != nullptr          ? option.expected
													  : kRanges[i].second.c_str();
			options.push_back({option.name, option.otherName != nullptr ? option.otherName : "",
				type.type, option.argument, expected, help, &type});
		}
		return options;
	}();
	return kOptions;
}

const ValueOption*
FindValueOption(std::string_view name)
{
	for (const ValueOption& option : ValueOptions()) {
		// Without the empty check, an empty name would match the first option that has no other
		// spelling.
		if (option.option == name || (!option.otherOption.empty() && option.otherOption == name))
			return &option;
	}
	return nullptr;
}

const ValueOption*
FindValueOption(type_code type)
{
	for (const ValueOption& option : ValueOptions()) {
		if (option.type == type)
			return &option;
	}
	return nullptr;
}

std::string
ValueOptionsHelp()
{
	// The text of each option starts in this column, below its option when that is longer.
	const size_t kTextColumn = 19;
	std::string help;
	for (const ValueOption& option : ValueOptions()) {
		std::string line = "  " + std::string(option.option) + " " + option.argument;
		// A line of 18 characters still gets one space before the text; one of 19 would touch it,
		// so the text moves down.
		if (line.size() < kTextColumn)
			line.append(kTextColumn - line.size(), ' ');
		else
			line += "\n" + std::string(kTextColumn, ' ');
		help += line + option.help + "\n";
	}
	return help;
}

std::string
ValueOptionsList()
{
	const std::vector<ValueOption>& options = ValueOptions();
	std::string list;
	for (size_t i = 0; i < options.size(); i++) {
		if (i > 0)
			list += i + 1 < options.size() ? ", " : " or ";
		list += options[i].option;
	}
	return list;
}

bool
ParseNewValue(const ValueOption& option, std::string_view text, NewValue* value,
	std::string* problem)
{
	const BPrivate::ValueType& type = *option.valueType;
	value->type = option.type;
	value->fixedSize = type.size != 0;
	// The number parsers only append, so a reused value must start empty.
	value->bytes.clear();
	bool parsed = false;
	switch (type.form) {
		case BPrivate::ValueForm::kBool:
			parsed = text == "true" || text == "1" || text == "false" || text == "0";
			// Unmatched text stores a 0 as well; after a false return the bytes mean nothing.
			value->bytes.push_back(text == "true" || text == "1" ? 1 : 0);
			break;
		case BPrivate::ValueForm::kSigned:
		case BPrivate::ValueForm::kUnsigned:
		case BPrivate::ValueForm::kReal:
			parsed = BPrivate::visit_number_type(type, [&]<typename T>(std::type_identity<T>) {
				return ParseNumbers<T>(type, text, &value->bytes);
			});
			break;
		case BPrivate::ValueForm::kString:
			value->bytes.assign(text);
			value->bytes.push_back('\0');
			// Text with a NUL inside is refused, since the stored string would seem to end there;
			// empty text is accepted as a lone NUL.
			parsed = text.find('\0') == std::string_view::npos;
			break;
		case BPrivate::ValueForm::kMessage:
		case BPrivate::ValueForm::kBytes:
			break;
	}
	if (!parsed) {
		*problem = "'" + std::string(text) + "' is not a value for " + std::string(option.option)
			+ ": expected " + option.expected;
	}
	return parsed;
}
