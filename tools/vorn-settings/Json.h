// The JSON form of a message, for scripts and diffs.
//
// {"form": ..., "what": ..., "fields": [{"name": ..., "type": ..., "values": [...]}, ...]}, with
// the fields in the message's order, two spaces of indent a level, and one value a line, so
// that two dumps compare line by line. docs/vorn-settings.md gives every value's form.
#ifndef VORN_SETTINGS_JSON_H
#define VORN_SETTINGS_JSON_H

#include <cstdio>

#include <app/FlatMessage.h>

// form is the top-level message's form name; nested messages have none of their own. The text
// goes out as it is made, a buffer at a time.
void PrintJsonMessage(FILE* output, const BPrivate::FlatMessage& message, const char* form);

#endif
