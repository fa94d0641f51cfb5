/*
 * Turns the names and values that a reader has cut out of flattened bytes into fields, refusing
 * those that break the rules. add_read_field comes first and yields the field that add_read_value
 * or add_fixed_values then fills. Nested messages go through the context's hook, and all levels
 * share one report.
 */
#include "MessageReader.h"

#include <memory>
#include <string_view>

#include <TypeConstants.h>

#include "MessageTree.h"
#include "MessageTypes.h"

namespace BPrivate {

status_t
ReadContext::Fail(size_t offset, status_t code, const char* reason)
{
	// A null reason means that nothing is recorded yet, so the innermost fault stays while the
	// failure passes outwards. With baseOffset 40, a fault at offset 12 is reported at 52.
	if (report != nullptr && report->reason == nullptr) {
		report->errorOffset = baseOffset + offset;
		report->reason = reason;
	}
	return code;
}

ReadContext
ReadContext::Nested(size_t offset) const
{
	// The copy shares the report, canonical and tree pointers with the outer context.
	ReadContext nested = *this;
	nested.depth = depth + 1;
	nested.baseOffset = baseOffset + offset;
	return nested;
}

bool
is_acceptable_value(type_code type, const void* data, size_t size)
{
	// Tested first, or size - 1 below would wrap around.
	if (size == 0)
		return false;
	if (type == B_STRING_TYPE && static_cast<const uint8*>(data)[size - 1] != '\0')
		return false;
	return true;
}

status_t
add_read_field(BMessage::Fields* fields, const uint8* name, size_t nameLength, type_code type,
	bool fixedSize, size_t offset, ReadContext& context, MessageField** field)
{
	if (nameLength == 0)
		return context.Fail(offset, B_BAD_DATA, "field name is empty");
	if (nameLength > 255)
		return context.Fail(offset, B_BAD_DATA, "field name is longer than 255 bytes");
	std::string_view nameView(reinterpret_cast<const char*>(name), nameLength);
	if (nameView.find('\0') != std::string_view::npos)
		return context.Fail(offset, B_BAD_DATA, "field name holds a NUL");
	// One look-up for the check and the add; a failed read throws the fields away.
	bool added;
	*field = &fields->FindOrAdd(nameView, type, fixedSize && type != B_MESSAGE_TYPE, &added);
	if (!added)
		return context.Fail(offset, B_BAD_DATA, "two fields have the same name");
	// *field is already set here, so it is of use to the caller only after B_OK.
	if (type == B_ANY_TYPE)
		return context.Fail(offset, B_BAD_DATA, "field has the wildcard type 'ANYT'");
	return B_OK;
}

status_t
add_read_value(MessageField& field, const uint8* data, size_t size, bool swap, size_t offset,
	ReadContext& context)
{
	if (size == 0)
		return context.Fail(offset, B_BAD_DATA, "field value of 0 bytes");

	// The first value sets the size for the rest: with sizes 4, 4 and 8, the third is refused.
	type_code type = field.Type();
	if (field.IsFixedSize() && field.CountItems() > 0 && size != field.ItemSize())
		return context.Fail(offset, B_BAD_DATA, "fixed-size field values differ in size");

	if (type == B_STRING_TYPE && data[size - 1] != '\0')
		return context.Fail(offset + size - 1, B_BAD_DATA, "string value lacks its NUL");

	if (type == B_MESSAGE_TYPE) {
		// Tested before the hook is called, which bounds the recursion: a message at depth 63 may
		// hold another, one at depth 64 may not.
		if (context.depth >= kMaxMessageDepth)
			return context.Fail(offset, B_BAD_DATA, "messages nested too deeply");
		if (context.readNested == nullptr)
			return context.Fail(offset, B_BAD_DATA, "nested messages are not read here");
		ReadContext nested = context.Nested(offset);
		if (context.tree != nullptr) {
			auto child = std::make_unique<MessageTree>();
			// The copied context still points at the parent's tree; without this the child's
			// contents would land there.
			nested.tree = child.get();
			if (context.readNested(data, size, nested, nullptr) != B_OK)
				return B_BAD_DATA;
			// Attached only once it has read cleanly; on failure the unique_ptr frees the child.
			add_tree_child(*context.tree, field, std::move(child));
			return B_OK;
		}
		std::vector<uint8> flattened;
		// A nested message that is no message at all still leaves the outer one damaged.
		if (context.readNested(data, size, nested, context.checkOnly ? nullptr : &flattened)
			!= B_OK) {
			return B_BAD_DATA;
		}
		if (!context.checkOnly)
			field.AppendItem(flattened.data(), flattened.size());
		return B_OK;
	}

	if (context.checkOnly && (!field.IsFixedSize() || field.CountItems() > 0))
		return B_OK;
	uint8* stored = field.AppendItem(data, size);
	// The swap works on the stored copy, leaving the input bytes untouched.
	if (swap && fixed_type_size(type) != 0)
		swap_value(type, stored, size);
	return B_OK;
}

status_t
add_fixed_values(MessageField& field, const uint8* data, size_t itemSize, uint32 count, bool swap,
	size_t offset, ReadContext& context)
{
	if (!context.checkOnly)
		field.ReserveData(size_t(count) * itemSize);
	// The caller has checked that count * itemSize bytes lie at data. A count of 0 succeeds and
	// adds nothing; a bad value ends the loop with the earlier ones still in the field.
	for (uint32 i = 0; i < count; i++) {
		status_t status = add_read_value(field, data + i * itemSize, itemSize, swap,
			offset + i * itemSize, context);
		if (status != B_OK)
			return status;
	}
	return B_OK;
}

} // namespace BPrivate
