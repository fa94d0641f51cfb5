// Checks on what the command line gives as a field name or an index.
#ifndef VORN_SETTINGS_FIELD_NAME_H
#define VORN_SETTINGS_FIELD_NAME_H

#include <string>
#include <string_view>

#include <SupportDefs.h>

// Field names are 1 to 255 bytes. Returns false with the problem in *problem otherwise.
bool CheckFieldName(std::string_view name, std::string* problem);

// A value index: decimal digits only, within int32. Returns false with the problem otherwise.
bool ParseIndex(std::string_view text, int32* index, std::string* problem);

#endif
