// What the message code knows about the types of field values: which types have values of one
// fixed size, and which numbers inside a value change when the byte order does.
//
// Values of every type are kept as bytes in the order of the machine that runs the code; a type
// not listed here is carried as opaque bytes. Plain functions, safe from any thread.
#ifndef VORN_APP_MESSAGE_TYPES_H
#define VORN_APP_MESSAGE_TYPES_H

#include <cstddef>

#include <SupportDefs.h>

namespace BPrivate {

// The size in bytes of every value of type, or 0 when the type's values may have any size or
// the type is not one this code models.
size_t fixed_type_size(type_code type);

// Reverses the byte order of each number inside one value of type, in place. A value of a
// fixed-size type may have another size than the type's (the platform's programs store six
// doubles as one B_DOUBLE_TYPE value): every whole number in it is reversed, and a tail shorter
// than one number is left as it is. Values of other types (strings, messages, raw and unknown
// bytes) are left exactly as they are.
void swap_value(type_code type, void* value, size_t size);

// A short lower-case name for a modelled type ("int32", "string"), or nullptr for any other.
const char* type_name(type_code type);

// The name of the type's constant ("B_INT32_TYPE") for every type TypeConstants.h names, or
// nullptr for any other.
const char* type_constant_name(type_code type);

} // namespace BPrivate

#endif
