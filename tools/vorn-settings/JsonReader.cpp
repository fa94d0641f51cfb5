/*
 * Checks a JSON text in one pass and lays its values out in a flat table, then answers questions
 * about them by stepping through that table. JsonDocument::Parse empties the tables and hands them
 * to a JsonParser, whose methods call one another down the nesting and share one position in the
 * text. A fault is recorded by _Fail, whose false is passed straight up. The slots and the kind
 * bytes grow together, one byte a slot, while decoded strings go to a store of their own. Value
 * finds its neighbours by adding up slot counts, which are complete only once parsing has
 * succeeded.
 */
#include "JsonReader.h"

#include <limits>
#include <unordered_set>

#include <support/Utf8.h>

// An object with more members than this finds a name given twice in a table of its names;
// a smaller one compares with the names before.
const uint32_t kLinearNameCheck = 16;

// Fills the tables of one document from one text. It writes to the document's own tables through
// references but copies its view of the text, so the document must have its text before the parser
// is made.
class JsonParser {
public:
	JsonParser(JsonDocument* document, size_t maxDepth, JsonFault* fault) :
		fDocument(document),
		fText(document->fText),
		fSlots(document->fSlots),
		fKinds(document->fKinds),
		fDecoded(document->fDecoded),
		fMaxDepth(maxDepth),
		fFault(fault)
	{
	}

	bool ParseDocument()
	{
		// Offsets, slot counts and decoded lengths are all kept in 32 bits. Bounding the text
		// bounds them too: no value takes more slots than it has bytes ([] has two of each), and
		// no escape decodes to more bytes than it is written with.
		if (fText.size() >= std::numeric_limits<uint32_t>::max())
			return _Fail("the text is 4 GiB or more");
		if (!_ParseValue(0))
			return false;
		_SkipSpace();
		if (fPosition != fText.size())
			return _Fail("text after the JSON value");
		return true;
	}

private:
	// Counts line and column from the start of the text up to fPosition, only now that they are
	// needed, so that reading keeps no count of them. A caller that wants another place reported
	// moves fPosition first. The result is false so that callers can return it directly.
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

	// Whether the next character is c, without taking it.
	bool _At(char c) const { return fPosition < fText.size() && fText[fPosition] == c; }

	// Takes the next character when it is c.
	bool _Take(char c)
	{
		if (!_At(c))
			return false;
		fPosition++;
		return true;
	}

	void _SkipSpace()
	{
		while (fPosition < fText.size()) {
			char character = fText[fPosition];
			if (character != ' ' && character != '\t' && character != '\n' && character != '\r')
				break;
			fPosition++;
		}
	}

	// Compares just the word's own length, so truex passes here; the caller then meets the x where
	// a comma, a bracket or the end should be, and refuses it.
	bool _Literal(std::string_view word)
	{
		if (fText.substr(fPosition, word.size()) != word)
			return _Fail("not a JSON value");
		fPosition += word.size();
		return true;
	}

	// Adds the first slot of the value that starts here and returns its index.
	size_t _AddNode(JsonDocument::Type type)
	{
		fSlots.push_back(uint32_t(fPosition));
		fKinds.push_back(type);
		return fSlots.size() - 1;
	}

	// Adds the slots of the array or object that starts here, as yet empty.
	size_t _AddContainer(JsonDocument::Type type)
	{
		size_t index = _AddNode(type);
		fSlots.push_back(uint32_t(JsonDocument::kContainerSlots));
		fKinds.push_back(0);
		return index;
	}

	// Counts from the container's own first slot to the end of the table, so it must run before
	// anything after the container is added. For [1,2] at index 0, the table then has 2 + 1 + 1
	// slots and 4 is stored.
	void _EndContainer(size_t index) { fSlots[index + 1] = uint32_t(fSlots.size() - index); }

	// depth is the number of containers around the value. With a limit of 2, [[1]] is read, while
	// [[[1]]] is refused at its third bracket.
	bool _ParseValue(size_t depth)
	{
		_SkipSpace();
		if (fPosition == fText.size())
			return _Fail("the text ends where a value should be");
		char character = fText[fPosition];
		switch (character) {
			case '{':
				return _ParseObject(depth + 1);
			case '[':
				return _ParseArray(depth + 1);
			case '"':
				// The slot is added before any character is taken, since _AddNode records
				// fPosition as the start of the value.
				return _ParseString(_AddNode(JsonDocument::kString));
			case 't':
				fKinds[_AddNode(JsonDocument::kBool)] |= JsonDocument::kTrueBit;
				return _Literal("true");
			case 'f':
				_AddNode(JsonDocument::kBool);
				return _Literal("false");
			case 'n':
				_AddNode(JsonDocument::kNull);
				return _Literal("null");
			default:
				if (character == '-' || (character >= '0' && character <= '9')) {
					_AddNode(JsonDocument::kNumber);
					return _ParseNumber();
				}
				return _Fail("not a JSON value");
		}
	}

	// The bytes of the string at index; valid until the next string is read.
	std::string_view _StringAt(size_t index) const { return fDocument->_TextOf(index); }

	// The index of the member after the one whose name is at index.
	size_t _NextMember(size_t index) const
	{
		// Two steps: over the name, which takes three slots when it holds escapes, then over its
		// value with all that it holds.
		size_t value = index + fDocument->_SlotsOf(index);
		return value + fDocument->_SlotsOf(value);
	}

	// Whether the object at index already has a member named as the string at nameIndex, its
	// count members before it (names and values alternating after its slots).
	bool _HasName(size_t index, uint32_t count, size_t nameIndex,
		std::unordered_set<std::string>* names)
	{
		std::string_view name = _StringAt(nameIndex);
		size_t first = index + JsonDocument::kContainerSlots;
		if (count < kLinearNameCheck) {
			size_t other = first;
			for (uint32_t i = 0; i < count; i++) {
				if (_StringAt(other) == name)
					return true;
				other = _NextMember(other);
			}
			return false;
		}
		// The 17th member, with count 16, puts the sixteen names before it into the table. From
		// then on the emplace below both tests a name and adds it for the members that follow.
		if (count == kLinearNameCheck) {
			size_t other = first;
			for (uint32_t i = 0; i < count; i++) {
				names->emplace(_StringAt(other));
				other = _NextMember(other);
			}
		}
		return !names->emplace(name).second;
	}

	bool _ParseObject(size_t depth)
	{
		if (depth > fMaxDepth)
			return _Fail("nested too deeply");
		size_t index = _AddContainer(JsonDocument::kObject);
		fPosition++;
		_SkipSpace();
		// The slot count that _AddContainer stored is already right for an empty object, so
		// _EndContainer is not needed.
		if (_Take('}'))
			return true;
		std::unordered_set<std::string> names;
		uint32_t count = 0;
		while (true) {
			_SkipSpace();
			if (!_At('"'))
				return _Fail("a member name in double quotes expected");
			size_t nameStart = fPosition;
			size_t nameIndex = _AddNode(JsonDocument::kString);
			if (!_ParseString(nameIndex))
				return false;
			if (_HasName(index, count, nameIndex, &names)) {
				// Back to the opening quote, so that the fault points at the second name and not
				// behind it.
				fPosition = nameStart;
				return _Fail("member \"" + std::string(_StringAt(nameIndex)) + "\" given twice");
			}
			_SkipSpace();
			if (!_Take(':'))
				return _Fail("':' expected after the member name");
			if (!_ParseValue(depth))
				return false;
			count++;
			_SkipSpace();
			// A name must follow the comma, so {"a":1,} is refused at its closing brace.
			if (_Take(','))
				continue;
			if (_Take('}')) {
				_EndContainer(index);
				return true;
			}
			return _Fail("',' or '}' expected");
		}
	}

	bool _ParseArray(size_t depth)
	{
		if (depth > fMaxDepth)
			return _Fail("nested too deeply");
		size_t index = _AddContainer(JsonDocument::kArray);
		fPosition++;
		_SkipSpace();
		if (_Take(']'))
			return true;
		while (true) {
			if (!_ParseValue(depth))
				return false;
			_SkipSpace();
			// A value must follow the comma: [1,] fails in _ParseValue at the bracket.
			if (_Take(','))
				continue;
			if (_Take(']')) {
				_EndContainer(index);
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

	bool _ParseNumber()
	{
		_Take('-');
		// A leading 0 is the whole integer part. Of 01 only the 0 is taken, and the caller refuses
		// the 1 that it finds after the value.
		if (!_Take('0') && !_Digits())
			return _Fail("a digit expected");
		if (_Take('.') && !_Digits())
			return _Fail("a digit expected after the decimal point");
		if (_Take('e') || _Take('E')) {
			if (!_Take('+'))
				_Take('-');
			if (!_Digits())
				return _Fail("a digit expected in the exponent");
		}
		return true;
	}

	bool _ParseHex4(uint32_t* code)
	{
		// fPosition never passes the end of the text, so the subtraction cannot wrap.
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

	// Writes one code point as one to four bytes: 0x20AC becomes E2 82 AC. No surrogate gets here,
	// since _ParseString joins pairs and refuses lone halves.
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

	// Reads the string at the position, whose first slot is at index, the last one added: its
	// bytes stay in the text until the first escape, from which on they are decoded into
	// fDecoded, and two more slots say where.
	bool _ParseString(size_t index)
	{
		fPosition++;
		size_t start = fPosition;
		bool decoded = false;
		size_t decodedStart = 0;
		while (true) {
			if (fPosition == fText.size())
				return _Fail("the string does not end");
			unsigned char character = static_cast<unsigned char>(fText[fPosition]);
			if (character == '"') {
				// No slot was added since the string's own, so these two land at index + 1 and
				// index + 2, where _TextOf looks for them. The kind bytes get two fillers to stay
				// in step.
				if (decoded) {
					fKinds[index] |= JsonDocument::kDecodedBit;
					fSlots.push_back(uint32_t(decodedStart));
					fSlots.push_back(uint32_t(fDecoded.size() - decodedStart));
					fKinds.insert(fKinds.end(), 2, 0);
				}
				fPosition++;
				return true;
			}
			if (character < 0x20)
				return _Fail("a control character inside a string (write it as \\u00XX)");
			if (character >= 0x80) {
				size_t end = fPosition;
				bool wellFormed = false;
				// end comes back behind the character, which is then kept or copied as a whole.
				BPrivate::decode_utf8(fText.data(), fText.size(), &end, &wellFormed);
				if (!wellFormed)
					return _Fail("bytes that are not UTF-8 inside a string");
				if (decoded)
					fDecoded.append(fText.substr(fPosition, end - fPosition));
				fPosition = end;
				continue;
			}
			if (character != '\\') {
				if (decoded)
					fDecoded += char(character);
				fPosition++;
				continue;
			}
			// At the first escape the plain bytes before it are copied, so that the decoded string
			// is complete. In ab\ncd, ab is copied here and the rest is added as it is read.
			if (!decoded) {
				decoded = true;
				decodedStart = fDecoded.size();
				fDecoded.append(fText.substr(start, fPosition - start));
			}
			fPosition++;
			if (fPosition == fText.size())
				return _Fail("the string does not end");
			char escape = fText[fPosition++];
			switch (escape) {
				case '"':
				case '\\':
				case '/':
					fDecoded += escape;
					break;
				case 'b':
					fDecoded += '\b';
					break;
				case 'f':
					fDecoded += '\f';
					break;
				case 'n':
					fDecoded += '\n';
					break;
				case 'r':
					fDecoded += '\r';
					break;
				case 't':
					fDecoded += '\t';
					break;
				case 'u': {
					uint32_t code = 0;
					if (!_ParseHex4(&code))
						return false;
					if (code >= 0xDC00 && code <= 0xDFFF)
						return _Fail("a lone low surrogate in \\u escapes");
					if (code >= 0xD800 && code <= 0xDBFF) {
						uint32_t low = 0;
						if (fText.substr(fPosition, 2) != "\\u")
							return _Fail("a high surrogate without its low one");
						fPosition += 2;
						if (!_ParseHex4(&low))
							return false;
						if (low < 0xDC00 || low > 0xDFFF)
							return _Fail("a high surrogate without its low one");
						code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
					}
					_AppendUtf8(&fDecoded, code);
					break;
				}
				default:
					// Back onto the character after the backslash, which is the one at fault.
					fPosition--;
					return _Fail("an unknown escape in a string");
			}
		}
	}

	const JsonDocument* fDocument;
	std::string_view fText;
	std::deque<uint32_t>& fSlots;
	std::deque<uint8_t>& fKinds;
	std::string& fDecoded;
	size_t fMaxDepth;
	JsonFault* fFault;
	size_t fPosition = 0;
};

std::string_view
JsonDocument::_TextOf(size_t index) const
{
	size_t offset = fSlots[index];
	switch (_TypeOf(index)) {
		case kString:
			if (_IsDecoded(index))
				return std::string_view(fDecoded).substr(fSlots[index + 1], fSlots[index + 2]);
			// Without escapes, the string ends at the next quote.
			return fText.substr(offset + 1, fText.find('"', offset + 1) - offset - 1);
		case kNumber:
			// What may follow a number (white space, a comma, a closing bracket) is not in this
			// set, so the search stops right behind it. When the number ends the text, the search
			// gives npos and substr cuts the length to what is left.
			return fText.substr(offset,
				fText.find_first_not_of("0123456789+-.eE", offset) - offset);
		case kBool:
			return (fKinds[index] & kTrueBit) != 0 ? "true" : "false";
		case kNull:
			return "null";
		case kArray:
		case kObject:
			break;
	}
	return {};
}

std::string_view
JsonDocument::Value::Text() const
{
	return fDocument->_TextOf(fIndex);
}

size_t
JsonDocument::Value::Count() const
{
	Type type = GetType();
	if (type != kArray && type != kObject)
		return 0;
	// Steps over whole values, so nested ones are not counted. In {"a":1,"b":[2,3]} the steps land
	// on a, 1, b and the array: four values, hence two members.
	size_t end = fIndex + fDocument->_SlotsOf(fIndex);
	size_t values = 0;
	for (size_t index = fIndex + kContainerSlots; index < end; index += fDocument->_SlotsOf(index))
		values++;
	return type == kObject ? values / 2 : values;
}

JsonDocument::Value
JsonDocument::Value::Next() const
{
	return Value(fDocument, fIndex + fDocument->_SlotsOf(fIndex));
}

std::optional<JsonDocument::Value>
JsonDocument::Value::Member(std::string_view name) const
{
	// Takes the slots as names and values by turns, so it is meant for an object. It compares one
	// name after another, and a lookup costs a step for each member before the one found.
	size_t end = fIndex + fDocument->_SlotsOf(fIndex);
	for (size_t member = fIndex + kContainerSlots; member < end;) {
		size_t value = member + fDocument->_SlotsOf(member);
		if (fDocument->_TextOf(member) == name)
			return Value(fDocument, value);
		member = value + fDocument->_SlotsOf(value);
	}
	return std::nullopt;
}

void
JsonDocument::Value::GetPosition(size_t* line, size_t* column) const
{
	// Reads the text from its start on every call. For the 1 in a second line of two spaces and
	// "a": 1, seven bytes follow the line break, which gives column 8.
	std::string_view before = fDocument->fText.substr(0, fDocument->fSlots[fIndex]);
	size_t lineStart = before.rfind('\n');
	*line = 1;
	for (char character : before)
		*line += character == '\n' ? 1 : 0;
	*column = before.size() - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
}

bool
JsonDocument::Parse(std::string_view text, size_t maxDepth, JsonFault* fault)
{
	// The text is set and the tables emptied before the parser is made, because its constructor
	// takes them as they are. A document can thus be parsed into again, which ends the use of its
	// earlier values.
	fText = text;
	fSlots.clear();
	fKinds.clear();
	fDecoded.clear();
	JsonParser parser(this, maxDepth, fault);
	return parser.ParseDocument();
}
