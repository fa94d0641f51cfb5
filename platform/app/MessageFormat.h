// Reading and writing the flattened forms of a message, with the details that BMessage's own
// calls do not report: which form the bytes held, and where and why reading stopped. Chooses
// the form by the magic number and gives the form's reader the hook that reads the messages
// nested inside.
//
// Plain functions on the caller's objects, safe from any thread on distinct objects.
#ifndef VORN_APP_MESSAGE_FORMAT_H
#define VORN_APP_MESSAGE_FORMAT_H

#include <cstddef>
#include <vector>

#include <Message.h>

#include "MessageReader.h"

namespace BPrivate {

// "old little-endian", "old big-endian" or "native".
const char* message_form_name(MessageForm form);

// Reads one message from exactly size bytes (a message shorter than size is B_BAD_DATA), as
// BMessage::Unflatten does, and fills report (when given) either way. target is untouched on
// failure.
status_t unflatten_message(const void* data, size_t size, BMessage* target,
	UnflattenReport* report);

// Checks the message held in exactly size bytes by the rules unflatten_message reads by,
// keeping nothing of it, and fills report as unflatten_message does. *canonical says whether the
// bytes are the message as vorn writes it, so that a reader may take them as they are.
status_t check_message(const void* data, size_t size, UnflattenReport* report, bool* canonical);

// How many bytes the message at data claims to hold, from its header alone: B_OK with *size
// set, or B_NOT_A_MESSAGE / B_BAD_DATA. Lets a stream reader learn how much to read.
status_t flattened_message_size(const void* header, size_t available, size_t* size);

// How many bytes from the start flattened_message_size needs to learn a message's size, by the
// 4-byte magic at data: 12 for the old form, 48 for the native one, 0 for no known magic.
size_t size_header_length(const uint8* data);

// Reads a message given as a value to store in another one, and puts in *flattened its bytes
// as vorn writes them: B_BAD_DATA when they hold no readable message. The value lies one level
// below the message that stores it. May throw std::bad_alloc.
status_t canonical_message_value(const uint8* data, size_t size, std::vector<uint8>* flattened);

} // namespace BPrivate

#endif
