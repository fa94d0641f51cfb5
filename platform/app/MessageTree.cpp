/*
 * Flattens a tree of messages into one buffer in two passes. WorkOutSizes stores each tree's size
 * from the leaves up, then WriteTree writes from the root down, with TreeValues supplying the
 * children wherever write_old_form asks for a message value. The second pass relies on the sizes
 * the first one left in flattenedSize.
 */
#include "MessageTree.h"

#include <cstring>

#include <TypeConstants.h>

#include "MessageFormatOld.h"

namespace BPrivate {

namespace {

// A tree's values: its children where its messages are, everything else as stored.
class TreeValues : public OldFormValues {
public:
	explicit TreeValues(const MessageTree& tree) : fTree(tree) {}

	size_t Size(const MessageField& field, int32 index) const override
	{
		if (field.Type() != B_MESSAGE_TYPE)
			return OldFormValues::Size(field, index);
		return _Child(field, index).flattenedSize;
	}

	void Write(const MessageField& field, int32 index, uint8* destination) const override;

private:
	const MessageTree& _Child(const MessageField& field, int32 index) const
	{
		uint32 child;
		// Copied out, because the item's bytes need not be aligned for a uint32.
		std::memcpy(&child, field.ItemAt(index).data(), sizeof(child));
		return *fTree.children[child];
	}

	const MessageTree& fTree;
};

void
WriteTree(const MessageTree& tree, uint8* destination)
{
	write_old_form(tree.what, tree.fields, TreeValues(tree), destination, tree.flattenedSize);
}

void
TreeValues::Write(const MessageField& field, int32 index, uint8* destination) const
{
	if (field.Type() != B_MESSAGE_TYPE)
		OldFormValues::Write(field, index, destination);
	else
		WriteTree(_Child(field, index), destination);
}

// Each tree's size once its children's are known.
void
WorkOutSizes(MessageTree& tree)
{
	// Children go first: old_form_size asks TreeValues for their sizes and would otherwise be told
	// the initial 0.
	for (const std::unique_ptr<MessageTree>& child : tree.children)
		WorkOutSizes(*child);
	tree.flattenedSize = old_form_size(tree.fields, TreeValues(tree));
}

} // namespace

std::vector<uint8>
flatten_message_tree(MessageTree& tree)
{
	WorkOutSizes(tree);
	std::vector<uint8> bytes(tree.flattenedSize);
	WriteTree(tree, bytes.data());
	return bytes;
}

} // namespace BPrivate
