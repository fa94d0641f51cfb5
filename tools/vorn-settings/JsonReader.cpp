#include "JsonReader.h"

#include <cstdint>
#include <unordered_set>

#include <support/Utf8.h>

namespace {

class Parser {
public:
	Parser(std::string_view text, size_t maxDepth, JsonFault* fault)
		:
		fText(text),
		fMaxDepth(maxDepth),
		fFault(fault)
	{
	}

	bool ParseDocument(JsonValue* value)
	{
		if (!_ParseValue(value, 0))
			return false;
		_SkipSpace();
		if (fPosition != fText.size())
			return _Fail("text after the JSON value");
		return true;
	}

private:
	bool _Fail(const std::string& reason)
	{
		size_t line = 1;
		size_t column = 1;
		for (size_t i = 0; i < fPosition && i < fText.size(); i++) {
			if (fText[i] == '\n') {
				line++;
				column = 1;
			} else {
				column++;
			}
		}
		fFault->line = line;
		fFault->column = column;
		fFault->reason = reason;
		return false;
	}

	void _SkipSpace()
	{
		while (fPosition < fText.size()) {
			char character = fText[fPosition];
			if (character != ' ' && character != '\t' && character != '\n' && character != '\r')
				break;
			if (character == '\n') {
				fLine++;
				fLineStart = fPosition + 1;
			}
			fPosition++;
		}
	}

	bool _Literal(std::string_view word)
	{
		if (fText.substr(fPosition, word.size()) != word)
			return _Fail("not a JSON value");
		fPosition += word.size();
		return true;
	}

	bool _ParseValue(JsonValue* value, size_t depth)
	{
		_SkipSpace();
		value->line = fLine;
		value->column = fPosition - fLineStart + 1;
		if (fPosition == fText.size())
			return _Fail("the text ends where a value should be");
		char character = fText[fPosition];
		switch (character) {
			case '{':
				return _ParseObject(value, depth + 1);
			case '[':
				return _ParseArray(value, depth + 1);
			case '"':
				value->type = JsonValue::kString;
				return _ParseString(&value->text);
			case 't':
				value->type = JsonValue::kBool;
				value->boolean = true;
				return _Literal("true");
			case 'f':
				value->type = JsonValue::kBool;
				return _Literal("false");
			case 'n':
				value->type = JsonValue::kNull;
				return _Literal("null");
			default:
				if (character == '-' || (character >= '0' && character <= '9'))
					return _ParseNumber(value);
				return _Fail("not a JSON value");
		}
	}

	bool _ParseObject(JsonValue* value, size_t depth)
	{
		if (depth > fMaxDepth)
			return _Fail("nested too deeply");
		value->type = JsonValue::kObject;
		fPosition++;
		_SkipSpace();
		if (fPosition < fText.size() && fText[fPosition] == '}') {
			fPosition++;
			return true;
		}
		std::unordered_set<std::string> names;
		while (true) {
			_SkipSpace();
			if (fPosition == fText.size() || fText[fPosition] != '"')
				return _Fail("a member name in double quotes expected");
			size_t nameStart = fPosition;
			std::string name;
			if (!_ParseString(&name))
				return false;
			if (!names.insert(name).second) {
				fPosition = nameStart;
				return _Fail("member \"" + name + "\" given twice");
			}
			_SkipSpace();
			if (fPosition == fText.size() || fText[fPosition] != ':')
				return _Fail("':' expected after the member name");
			fPosition++;
			value->members.emplace_back(std::move(name), JsonValue());
			if (!_ParseValue(&value->members.back().second, depth))
				return false;
			_SkipSpace();
			if (fPosition < fText.size() && fText[fPosition] == ',') {
				fPosition++;
				continue;
			}
			if (fPosition < fText.size() && fText[fPosition] == '}') {
				fPosition++;
				return true;
			}
			return _Fail("',' or '}' expected");
		}
	}

	bool _ParseArray(JsonValue* value, size_t depth)
	{
		if (depth > fMaxDepth)
			return _Fail("nested too deeply");
		value->type = JsonValue::kArray;
		fPosition++;
		_SkipSpace();
		if (fPosition < fText.size() && fText[fPosition] == ']') {
			fPosition++;
			return true;
		}
		while (true) {
			value->items.emplace_back();
			if (!_ParseValue(&value->items.back(), depth))
				return false;
			_SkipSpace();
			if (fPosition < fText.size() && fText[fPosition] == ',') {
				fPosition++;
				continue;
			}
			if (fPosition < fText.size() && fText[fPosition] == ']') {
				fPosition++;
				return true;
			}
			return _Fail("',' or ']' expected");
		}
	}

	bool _Digits()
	{
		size_t start = fPosition;
		while (fPosition < fText.size() && fText[fPosition] >= '0' && fText[fPosition] <= '9')
			fPosition++;
		return fPosition > start;
	}

	bool _ParseNumber(JsonValue* value)
	{
		size_t start = fPosition;
		if (fText[fPosition] == '-')
			fPosition++;
		if (fPosition < fText.size() && fText[fPosition] == '0') {
			fPosition++;
		} else if (!_Digits()) {
			return _Fail("a digit expected");
		}
		if (fPosition < fText.size() && fText[fPosition] == '.') {
			fPosition++;
			if (!_Digits())
				return _Fail("a digit expected after the decimal point");
		}
		if (fPosition < fText.size() && (fText[fPosition] == 'e' || fText[fPosition] == 'E')) {
			fPosition++;
			if (fPosition < fText.size() && (fText[fPosition] == '+' || fText[fPosition] == '-'))
				fPosition++;
			if (!_Digits())
				return _Fail("a digit expected in the exponent");
		}
		value->type = JsonValue::kNumber;
		value->text = fText.substr(start, fPosition - start);
		return true;
	}

	bool _ParseHex4(uint32_t* code)
	{
		if (fText.size() - fPosition < 4)
			return _Fail("four hex digits expected after \\u");
		*code = 0;
		for (int i = 0; i < 4; i++) {
			char digit = fText[fPosition];
			uint32_t nibble;
			if (digit >= '0' && digit <= '9')
				nibble = uint32_t(digit - '0');
			else if (digit >= 'a' && digit <= 'f')
				nibble = uint32_t(digit - 'a' + 10);
			else if (digit >= 'A' && digit <= 'F')
				nibble = uint32_t(digit - 'A' + 10);
			else
				return _Fail("four hex digits expected after \\u");
			*code = *code << 4 | nibble;
			fPosition++;
		}
		return true;
	}

	static void _AppendUtf8(std::string* text, uint32_t code)
	{
		if (code < 0x80) {
			*text += char(code);
		} else if (code < 0x800) {
			*text += char(0xC0 | code >> 6);
			*text += char(0x80 | (code & 0x3F));
		} else if (code < 0x10000) {
			*text += char(0xE0 | code >> 12);
			*text += char(0x80 | (code >> 6 & 0x3F));
			*text += char(0x80 | (code & 0x3F));
		} else {
			*text += char(0xF0 | code >> 18);
			*text += char(0x80 | (code >> 12 & 0x3F));
			*text += char(0x80 | (code >> 6 & 0x3F));
			*text += char(0x80 | (code & 0x3F));
		}
	}

	bool _ParseString(std::string* text)
	{
		fPosition++;
		while (true) {
			if (fPosition == fText.size())
				return _Fail("the string does not end");
			unsigned char character = static_cast<unsigned char>(fText[fPosition]);
			if (character == '"') {
				fPosition++;
				return true;
			}
			if (character < 0x20)
				return _Fail("a control character inside a string (write it as \\u00XX)");
			if (character >= 0x80) {
				size_t end = fPosition;
				bool wellFormed = false;
				BPrivate::decode_utf8(fText.data(), fText.size(), &end, &wellFormed);
				if (!wellFormed)
					return _Fail("bytes that are not UTF-8 inside a string");
				text->append(fText.substr(fPosition, end - fPosition));
				fPosition = end;
				continue;
			}
			if (character != '\\') {
				*text += char(character);
				fPosition++;
				continue;
			}
			fPosition++;
			if (fPosition == fText.size())
				return _Fail("the string does not end");
			char escape = fText[fPosition++];
			switch (escape) {
				case '"':
				case '\\':
				case '/':
					*text += escape;
					break;
				case 'b':
					*text += '\b';
					break;
				case 'f':
					*text += '\f';
					break;
				case 'n':
					*text += '\n';
					break;
				case 'r':
					*text += '\r';
					break;
				case 't':
					*text += '\t';
					break;
				case 'u': {
					uint32_t code;
					if (!_ParseHex4(&code))
						return false;
					if (code >= 0xDC00 && code <= 0xDFFF)
						return _Fail("a lone low surrogate in \\u escapes");
					if (code >= 0xD800 && code <= 0xDBFF) {
						uint32_t low;
						if (fText.substr(fPosition, 2) != "\\u")
							return _Fail("a high surrogate without its low one");
						fPosition += 2;
						if (!_ParseHex4(&low))
							return false;
						if (low < 0xDC00 || low > 0xDFFF)
							return _Fail("a high surrogate without its low one");
						code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
					}
					_AppendUtf8(text, code);
					break;
				}
				default:
					fPosition--;
					return _Fail("an unknown escape in a string");
			}
		}
	}

	std::string_view fText;
	size_t fMaxDepth;
	JsonFault* fFault;
	size_t fPosition = 0;
	size_t fLine = 1;
	size_t fLineStart = 0;
};

} // namespace

JsonValue::JsonValue() = default;
JsonValue::JsonValue(const JsonValue& other) = default;
JsonValue::JsonValue(JsonValue&& other) noexcept = default;
JsonValue& JsonValue::operator=(const JsonValue& other) = default;
JsonValue& JsonValue::operator=(JsonValue&& other) noexcept = default;
JsonValue::~JsonValue() = default;

const JsonValue*
JsonValue::Member(std::string_view name) const
{
	for (const auto& member : members) {
		if (member.first == name)
			return &member.second;
	}
	return nullptr;
}

bool
ParseJson(std::string_view text, size_t maxDepth, JsonValue* value, JsonFault* fault)
{
	Parser parser(text, maxDepth, fault);
	return parser.ParseDocument(value);
}
