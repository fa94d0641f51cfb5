/*
 * Answers questions about a type code by looking it up in the table of MessageTypes.h, with 0,
 * nullptr or no change for a code not found there.
 */
#include "MessageTypes.h"

#include <algorithm>

namespace BPrivate {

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
	// With 4-byte numbers and size 10, this reverses at offsets 0 and 4, then stops as 8 + 4
	// exceeds 10.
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
