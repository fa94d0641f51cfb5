// The layout of a message for people, used by show and by get for nested messages, and the
// whole of what show prints.
#ifndef VORN_SETTINGS_SHOW_H
#define VORN_SETTINGS_SHOW_H

#include <cstdio>
#include <vector>

#include <app/FlatMessage.h>
#include "SettingsFile.h"

// Prints the what code, the field count and every field with its values, each line indented by
// indent spaces; nested messages are indented further.
void PrintMessageBody(FILE* output, const BPrivate::FlatMessage& message, int indent);

// What show prints for a decoded file, as text or as JSON. The message is emptied: it is
// printed from its flattening, which takes its place.
void PrintDecodedMessage(FILE* output, DecodedMessage& decoded, bool json);

// What show prints for a file's bytes: a message held as vorn writes it is printed from the
// bytes themselves, anything else decoded first. Returns false, with *failure filled and
// nothing printed, when the bytes do not start with a readable message.
bool PrintSettingsBytes(FILE* output, const std::vector<char>& bytes, bool json,
	DecodeFailure* failure);

#endif
