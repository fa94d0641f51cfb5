// A strict JSON reader for load: the whole text must be one value with nothing but white space
// around it. It reports the first fault with its line and column (both from 1; columns count
// bytes), and keeps numbers as their text, so that each is converted to the field's own type
// without a detour through double.
#ifndef VORN_SETTINGS_JSON_READER_H
#define VORN_SETTINGS_JSON_READER_H

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct JsonValue {
	enum Type {
		kNull,
		kBool,
		kNumber,
		kString,
		kArray,
		kObject,
	};

	// Made where JsonValue is complete: the members below hold JsonValues themselves.
	JsonValue();
	JsonValue(const JsonValue& other);
	JsonValue(JsonValue&& other) noexcept;
	JsonValue& operator=(const JsonValue& other);
	JsonValue& operator=(JsonValue&& other) noexcept;
	~JsonValue();

	Type type = kNull;
	bool boolean = false;
	// A number's text as written, or a string's bytes (UTF-8).
	std::string text;
	std::vector<JsonValue> items;
	std::vector<std::pair<std::string, JsonValue>> members;
	// Where the value starts in the text.
	size_t line = 0;
	size_t column = 0;

	// The member of that name, or nullptr.
	const JsonValue* Member(std::string_view name) const;
};

struct JsonFault {
	size_t line = 0;
	size_t column = 0;
	std::string reason;
};

// Parses text into *value. Returns false with the first fault in *fault. Nesting deeper than
// maxDepth arrays and objects is refused, so that no input exhausts the stack.
bool ParseJson(std::string_view text, size_t maxDepth, JsonValue* value, JsonFault* fault);

#endif
