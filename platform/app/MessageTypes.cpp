#include "MessageTypes.h"

#include <algorithm>
#include <iterator>

namespace BPrivate {

namespace {

// What the code that reads the table counts on, checked once here.
constexpr bool
IsSound(const ValueType& type)
{
	if (type.numberSize == 0 || (type.size != 0 && type.size % type.numberSize != 0))
		return false;
	if (type.form == ValueForm::kReal && type.numberSize != 4 && type.numberSize != 8)
		return false;
	if (holds_numbers(type)) {
		bool knownSize = type.numberSize == 1 || type.numberSize == 2 || type.numberSize == 4
			|| type.numberSize == 8;
		// A value of several numbers names each; a value of one has no names.
		if (!knownSize || type.size == 0 || (type.parts != nullptr) != (number_count(type) > 1))
			return false;
	} else if (type.numberSize != 1 || type.parts != nullptr) {
		return false;
	}
	if (type.form == ValueForm::kBool && type.size != 1)
		return false;
	// set writes only types it can read back, and reads integers by their range.
	bool settable = type.form != ValueForm::kMessage && type.form != ValueForm::kBytes;
	if ((type.option.name != nullptr) != settable)
		return false;
	bool integer = (type.form == ValueForm::kSigned || type.form == ValueForm::kUnsigned)
		&& type.parts == nullptr;
	return type.option.name == nullptr
		|| (type.option.argument != nullptr && (type.option.expected == nullptr) == integer
			&& (!integer || type.option.help == nullptr));
}

constexpr bool
IsSoundTable()
{
	for (size_t i = 0; i < std::size(kValueTypes); i++) {
		if (!IsSound(kValueTypes[i]))
			return false;
		for (size_t j = 0; j < i; j++) {
			if (kValueTypes[j].type == kValueTypes[i].type)
				return false;
		}
	}
	return true;
}

static_assert(IsSoundTable());

} // namespace

size_t
fixed_type_size(type_code type)
{
	const ValueType* entry = find_value_type(type);
	return entry != nullptr ? entry->size : 0;
}

void
swap_value(type_code type, void* value, size_t size)
{
	const ValueType* entry = find_value_type(type);
	if (entry == nullptr || entry->numberSize == 1)
		return;
	uint8* bytes = static_cast<uint8*>(value);
	for (size_t offset = 0; offset + entry->numberSize <= size; offset += entry->numberSize)
		std::reverse(bytes + offset, bytes + offset + entry->numberSize);
}

const char*
type_name(type_code type)
{
	const ValueType* entry = find_value_type(type);
	return entry != nullptr ? entry->name : nullptr;
}

const char*
type_constant_name(type_code type)
{
	const ValueType* entry = find_value_type(type);
	return entry != nullptr ? entry->constantName : nullptr;
}

} // namespace BPrivate
