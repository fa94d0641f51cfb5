// A message read whole for flattening, with the messages inside it kept as messages of their
// own rather than as bytes. Flattening the tree writes each level once, however deep the
// nesting goes; reading each level into a message and flattening it on its own would copy
// everything below it once for every level above.
//
// Plain data on the caller's objects, safe from any thread on distinct objects.
#ifndef VORN_APP_MESSAGE_TREE_H
#define VORN_APP_MESSAGE_TREE_H

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "MessageFields.h"

namespace BPrivate {

struct MessageTree {
	uint32 what = 0;
	// Every B_MESSAGE_TYPE value holds the index of its child, a uint32.
	BMessage::Fields fields;
	std::vector<std::unique_ptr<MessageTree>> children;
	// Worked out by flatten_message_tree.
	size_t flattenedSize = 0;
};

// Makes child the next value of field, a B_MESSAGE_TYPE field of tree. May throw
// std::bad_alloc. Here, not with the flattening, so that the readers that fill a tree need
// nothing of the writer that flattens it.
inline void
add_tree_child(MessageTree& tree, MessageField& field, std::unique_ptr<MessageTree> child)
{
	uint32 index = uint32(tree.children.size());
	tree.children.push_back(std::move(child));
	field.AppendItem(&index, sizeof(index));
}

// The whole tree as vorn writes it, in the old little-endian form. May throw std::bad_alloc.
std::vector<uint8> flatten_message_tree(MessageTree& tree);

} // namespace BPrivate

#endif
