/*
 * Checks a field name's length and turns an index's text into a number, leaving *index alone on
 * failure.
 */
#include "FieldName.h"

#include <charconv>

namespace {

const size_t kMaxNameLength = 255;

} // namespace

bool
CheckFieldName(std::string_view name, std::string* problem)
{
	if (name.empty()) {
		*problem = "a field name cannot be empty";
		return false;
	}
	if (name.size() > kMaxNameLength) {
		*problem = "a field name is at most " + std::to_string(kMaxNameLength) + " bytes";
		return false;
	}
	return true;
}

bool
ParseIndex(std::string_view text, int32* index, std::string* problem)
{
	int32 value = 0;
	std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), value);
	// from_chars takes a minus sign, so it is refused here, "-0" included. "12x" fails because
	// parsing stops before the end, and a number beyond int32 through result.ec.
	if (text.empty() || text[0] == '-' || result.ec != std::errc()
		|| result.ptr != text.data() + text.size()) {
		*problem = "'" + std::string(text) + "' is not an index (0, 1, 2, ...)";
		return false;
	}
	*index = value;
	return true;
}
