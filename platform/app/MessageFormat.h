// Reading and writing the flattened forms of a message, with the details that BMessage's own
// calls do not report: which form the bytes held, and where and why reading stopped.
#ifndef VORN_APP_MESSAGE_FORMAT_H
#define VORN_APP_MESSAGE_FORMAT_H

#include <cstddef>
#include <vector>

#include <Message.h>

namespace BPrivate {

enum class MessageForm {
	kOldLittleEndian,
	kOldBigEndian,
	kNative,
};

// "old little-endian", "old big-endian" or "native".
const char* message_form_name(MessageForm form);

struct UnflattenReport {
	MessageForm form = MessageForm::kOldLittleEndian;
	// On failure: the offset of the byte where the damage was found, counted from the start of
	// the outermost message, and a short English reason ("field name runs past the end").
	size_t errorOffset = 0;
	const char* reason = nullptr;
};

// Reads one message from exactly size bytes (a message shorter than size is B_BAD_DATA), as
// BMessage::Unflatten does, and fills report (when given) either way. target is untouched on
// failure.
status_t unflatten_message(const void* data, size_t size, BMessage* target,
	UnflattenReport* report);

// How many bytes the message at data claims to hold, from its header alone: B_OK with *size
// set, or B_NOT_A_MESSAGE / B_BAD_DATA. Lets a stream reader learn how much to read.
status_t flattened_message_size(const void* header, size_t available, size_t* size);

} // namespace BPrivate

#endif
