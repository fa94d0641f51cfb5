// The layout of a message for people, used by show and by get for nested messages.
#ifndef VORN_SETTINGS_SHOW_H
#define VORN_SETTINGS_SHOW_H

#include <cstdio>

#include "FlatMessage.h"

// Prints the what code, the field count and every field with its values, each line indented by
// indent spaces; nested messages are indented further.
void PrintMessageBody(FILE* output, const FlatMessage& message, int indent);

#endif
