// A small, strict JSON reader for checking what vorn-settings prints: the whole text must be one
// value, with nothing but white space around it. Numbers keep their text, so that tests can
// check it digit for digit.
#ifndef VORN_TESTS_JSON_READER_H
#define VORN_TESTS_JSON_READER_H

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// Turns JSON text into a tree of JsonValue by recursive descent: Parse starts ReadValue at the
// first character, ReadValue looks at one character to choose the kind of value and calls itself
// for members and items, and one position moves forward through the text. A fault throws
// std::runtime_error with that position, so no half-read tree gets out. In a JsonValue the type
// tells which of the other fields count: text for numbers and strings, boolean for true and false,
// items for arrays, and the two member lists for objects.
struct JsonValue {
	enum Type {
		kNull,
		kBool,
		kNumber,
		kString,
		kArray,
		kObject,
	};

	Type type = kNull;
	bool boolean = false;
	std::string text;
	std::vector<JsonValue> items;
	// An object's members in order: names[i] holds values[i]. Two lists, because a pair holding
	// a JsonValue cannot be named inside JsonValue itself.
	std::vector<std::string> memberNames;
	std::vector<JsonValue> memberValues;

	// Goes through a double, which cannot hold each 64-bit integer; compare text where the digits
	// matter.
	double Number() const { return std::strtod(text.c_str(), nullptr); }

	// The member of that name; throws when there is none, so that a test fails plainly.
	const JsonValue& operator[](const std::string& name) const
	{
		// With a name given twice the first member is found; the reader keeps both.
		for (size_t i = 0; i < memberNames.size(); i++) {
			if (memberNames[i] == name)
				return memberValues[i];
		}
		throw std::runtime_error("no member \"" + name + "\"");
	}

	// Throws std::out_of_range for an index past the end, and so for a value that is not an array.
	const JsonValue& operator[](size_t index) const { return items.at(index); }

	const std::vector<std::string>& MemberNames() const { return memberNames; }
};

class JsonReader {
public:
	// Throws std::runtime_error, with the offset, for anything that is not JSON.
	static JsonValue Parse(const std::string& text)
	{
		JsonReader reader(text);
		JsonValue value = reader.ReadValue(0);
		reader.SkipSpace();
		// ReadValue stops right after its value, so "1 2" is caught only here.
		if (reader.fPosition != text.size())
			reader.Fail("text after the value");
		return value;
	}

private:
	// Keeps a reference, not a copy: the text must outlive the reader, as it does within Parse.
	explicit JsonReader(const std::string& text) : fText(text) {}

	[[noreturn]] void Fail(const std::string& what) const
	{
		throw std::runtime_error("JSON at " + std::to_string(fPosition) + ": " + what);
	}

	void SkipSpace()
	{
		while (fPosition < fText.size()
			&& (fText[fPosition] == ' ' || fText[fPosition] == '\n' || fText[fPosition] == '\t'
				|| fText[fPosition] == '\r')) {
			fPosition++;
		}
	}

	// Gives a NUL at the end of the text, which matches no character the callers look for, so a
	// text that ends early runs into their Fail calls.
	char Peek() const { return fPosition < fText.size() ? fText[fPosition] : '\0'; }

	void Expect(char character)
	{
		SkipSpace();
		if (Peek() != character)
			Fail(std::string("expected '") + character + "'");
		fPosition++;
	}

	// Moves on only when the whole word matches, so a failed try leaves the position for the next
	// one.
	bool TakeWord(const char* word)
	{
		std::string expected(word);
		if (fText.compare(fPosition, expected.size(), expected) != 0)
			return false;
		fPosition += expected.size();
		return true;
	}

	// The outermost value has depth 0 and each array or object adds one. Message level 64 starts
	// at depth 256 and its values lie at 260, under the limit of 264.
	JsonValue ReadValue(int depth)
	{
		// A message level takes four JSON levels (message, fields, field, values), and messages
		// nest 64 deep below the outermost.
		if (depth > 4 * 65 + 4)
			Fail("nested too deep");
		SkipSpace();
		JsonValue value;
		char next = Peek();
		if (next == '{') {
			value.type = JsonValue::kObject;
			fPosition++;
			SkipSpace();
			if (Peek() == '}') {
				fPosition++;
				return value;
			}
			while (true) {
				SkipSpace();
				if (Peek() != '"')
					Fail("expected a member name");
				std::string name = ReadString();
				Expect(':');
				value.memberNames.push_back(name);
				// The name is pushed just before its value, which keeps the two lists the same
				// length.
				value.memberValues.push_back(ReadValue(depth + 1));
				SkipSpace();
				if (Peek() == ',') {
					// After a comma the loop demands another member name, so a comma before the
					// closing brace fails.
					fPosition++;
					continue;
				}
				Expect('}');
				return value;
			}
		}
		if (next == '[') {
			value.type = JsonValue::kArray;
			fPosition++;
			SkipSpace();
			if (Peek() == ']') {
				fPosition++;
				return value;
			}
			while (true) {
				// A comma before the closing bracket fails as well, since ReadValue finds no value
				// at "]".
				value.items.push_back(ReadValue(depth + 1));
				SkipSpace();
				if (Peek() == ',') {
					fPosition++;
					continue;
				}
				Expect(']');
				return value;
			}
		}
		if (next == '"') {
			value.type = JsonValue::kString;
			value.text = ReadString();
			return value;
		}
		if (TakeWord("true")) {
			value.type = JsonValue::kBool;
			value.boolean = true;
			return value;
		}
		if (TakeWord("false")) {
			value.type = JsonValue::kBool;
			return value;
		}
		// kNull is the type a JsonValue starts with, so nothing needs setting.
		if (TakeWord("null"))
			return value;
		// What is left must be a number; a misspelt word such as "tru" ends in ReadNumber's
		// "expected a value".
		value.type = JsonValue::kNumber;
		value.text = ReadNumber();
		return value;
	}

	static bool IsDigit(char character) { return character >= '0' && character <= '9'; }

	std::string ReadNumber()
	{
		size_t start = fPosition;
		if (Peek() == '-')
			fPosition++;
		// A leading zero stands alone: of "01" only "0" is taken, and the "1" then fails as text
		// that does not belong there.
		if (Peek() == '0') {
			fPosition++;
		} else if (IsDigit(Peek())) {
			while (IsDigit(Peek()))
				fPosition++;
		} else {
			Fail("expected a value");
		}
		if (Peek() == '.') {
			fPosition++;
			if (!IsDigit(Peek()))
				Fail("expected a digit after the point");
			while (IsDigit(Peek()))
				fPosition++;
		}
		if (Peek() == 'e' || Peek() == 'E') {
			fPosition++;
			if (Peek() == '+' || Peek() == '-')
				fPosition++;
			if (!IsDigit(Peek()))
				Fail("expected a digit in the exponent");
			while (IsDigit(Peek()))
				fPosition++;
		}
		return fText.substr(start, fPosition - start);
	}

	uint32_t ReadHex4()
	{
		if (fPosition + 4 > fText.size())
			Fail("short \\u escape");
		uint32_t value = 0;
		for (int i = 0; i < 4; i++) {
			char digit = fText[fPosition++];
			// Four bits for each digit, the highest first: "00e9" gives 0xE9.
			value <<= 4;
			if (IsDigit(digit))
				value |= uint32_t(digit - '0');
			else if (digit >= 'a' && digit <= 'f')
				value |= uint32_t(digit - 'a' + 10);
			else if (digit >= 'A' && digit <= 'F')
				value |= uint32_t(digit - 'A' + 10);
			else
				Fail("bad \\u escape");
		}
		return value;
	}

	// Uses the shortest form for the code point: 0xE9 becomes the two bytes C3 A9.
	static void AppendUtf8(std::string& text, uint32_t codePoint)
	{
		if (codePoint < 0x80) {
			text += char(codePoint);
		} else if (codePoint < 0x800) {
			text += char(0xC0 | (codePoint >> 6));
			text += char(0x80 | (codePoint & 0x3F));
		} else if (codePoint < 0x10000) {
			text += char(0xE0 | (codePoint >> 12));
			text += char(0x80 | ((codePoint >> 6) & 0x3F));
			text += char(0x80 | (codePoint & 0x3F));
		} else {
			text += char(0xF0 | (codePoint >> 18));
			text += char(0x80 | ((codePoint >> 12) & 0x3F));
			text += char(0x80 | ((codePoint >> 6) & 0x3F));
			text += char(0x80 | (codePoint & 0x3F));
		}
	}

	std::string ReadString()
	{
		// Skips the opening quote, which both callers have seen with Peek.
		fPosition++;
		std::string text;
		while (true) {
			if (fPosition >= fText.size())
				Fail("unterminated string");
			unsigned char character = static_cast<unsigned char>(fText[fPosition++]);
			if (character == '"')
				return text;
			// JSON wants control characters escaped; the cast to unsigned above keeps UTF-8 bytes
			// from 0x80 up from looking smaller than 0x20.
			if (character < 0x20)
				Fail("control character in a string");
			if (character != '\\') {
				text += char(character);
				continue;
			}
			if (fPosition >= fText.size())
				Fail("unterminated escape");
			char escape = fText[fPosition++];
			switch (escape) {
				case '"':
				case '\\':
				case '/':
					text += escape;
					break;
				case 'b':
					text += '\b';
					break;
				case 'f':
					text += '\f';
					break;
				case 'n':
					text += '\n';
					break;
				case 'r':
					text += '\r';
					break;
				case 't':
					text += '\t';
					break;
				case 'u': {
					uint32_t codePoint = ReadHex4();
					if (codePoint >= 0xD800 && codePoint < 0xDC00) {
						if (!TakeWord("\\u"))
							Fail("lone surrogate");
						uint32_t low = ReadHex4();
						if (low < 0xDC00 || low > 0xDFFF)
							Fail("bad surrogate pair");
						codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (low - 0xDC00);
					} else if (codePoint >= 0xDC00 && codePoint <= 0xDFFF) {
						Fail("lone surrogate");
					}
					AppendUtf8(text, codePoint);
					break;
				}
				default:
					Fail("bad escape");
			}
		}
	}

	const std::string& fText;
	size_t fPosition = 0;
};

#endif
