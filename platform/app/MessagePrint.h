// The readable dump of a message that BMessage::PrintToStream writes: one line for the message,
// one for each value, nested messages indented inside their field.
//
// A plain function on a message the caller holds, safe from any thread for distinct messages.
#ifndef VORN_APP_MESSAGE_PRINT_H
#define VORN_APP_MESSAGE_PRINT_H

#include <string>

#include <Message.h>

namespace BPrivate {

// The whole dump, ending in a newline. May throw std::bad_alloc.
std::string describe_message(const BMessage& message);

} // namespace BPrivate

#endif
