// A strict JSON reader for load: the whole text must be one value with nothing but white space
// around it. It reports the first fault with its line and column (both from 1; columns count
// bytes), and keeps numbers as their text, so that each is converted to the field's own type
// without a detour through double.
//
// The document is kept small, for texts of millions of values: it is a table of 4-byte slots in
// the order of the text (an array or object followed by what it holds), with a byte beside each
// for its kind. A number, a literal or a string takes one slot, where it starts in the text, and
// its text is read from the JSON itself, which must outlive the document; a string with escapes
// takes two more, for its decoded bytes, which are kept apart. An array or object takes two, its
// start and how many slots it takes with all it holds. Texts of 4 GiB and more are refused.
#ifndef VORN_SETTINGS_JSON_READER_H
#define VORN_SETTINGS_JSON_READER_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <deque>
#include <string_view>

struct JsonFault {
	size_t line = 0;
	size_t column = 0;
	std::string reason;
};

class JsonDocument {
public:
	enum Type : uint8_t {
		kNull,
		kBool,
		kNumber,
		kString,
		kArray,
		kObject,
	};

	// One value of the document, a handle valid as long as the document and its text are.
	class Value {
	public:
		Type GetType() const { return fDocument->_TypeOf(fIndex); }
		bool Boolean() const { return (fDocument->fKinds[fIndex] & kTrueBit) != 0; }
		// A number's text as written, or a string's bytes (UTF-8).
		std::string_view Text() const;
		// How many items an array holds, or how many members an object: counted, one step an
		// item.
		size_t Count() const;
		// An array's first item, or the name of an object's first member, whose value comes
		// next; Next() walks on from there (only within Count()).
		Value First() const { return Value(fDocument, fIndex + kContainerSlots); }
		// The value after this one and all it holds.
		Value Next() const;
		// The value of an object's member of that name, if it has one.
		std::optional<Value> Member(std::string_view name) const;
		// Where the value starts in the text.
		void GetPosition(size_t* line, size_t* column) const;

	private:
		friend class JsonDocument;

		Value(const JsonDocument* document, size_t index) : fDocument(document), fIndex(index) {}

		const JsonDocument* fDocument;
		size_t fIndex;
	};

	// Parses text, which the document reads from afterwards. Returns false with the first fault
	// in *fault. Nesting deeper than maxDepth arrays and objects is refused, so that no input
	// exhausts the stack.
	bool Parse(std::string_view text, size_t maxDepth, JsonFault* fault);

	// The whole text's value, once Parse succeeded.
	Value Root() const { return Value(this, 0); }

private:
	friend class JsonParser;

	// The slots of an array or object: where it starts, and the slots it takes with all it
	// holds. A string with escapes: where it starts, where its decoded bytes start in
	// fDecoded, and how many they are.
	static constexpr size_t kContainerSlots = 2;
	static constexpr size_t kDecodedSlots = 3;

	// A value's kind, in the byte beside its first slot: its Type, and for a bool whether it is
	// true, for a string whether it holds escapes. The byte beside any other slot is unused.
	static constexpr uint8_t kTypeMask = 0x07;
	static constexpr uint8_t kTrueBit = 0x08;
	static constexpr uint8_t kDecodedBit = 0x10;

	Type _TypeOf(size_t index) const { return Type(fKinds[index] & kTypeMask); }
	bool _IsDecoded(size_t index) const { return (fKinds[index] & kDecodedBit) != 0; }

	// How many slots the value at index takes, with all it holds.
	size_t _SlotsOf(size_t index) const
	{
		Type type = _TypeOf(index);
		if (type == kArray || type == kObject)
			return fSlots[index + 1];
		return _IsDecoded(index) ? kDecodedSlots : 1;
	}

	// The text of the value at index: a string's bytes (decoded if need be), a number's
	// characters, a literal's word.
	std::string_view _TextOf(size_t index) const;

	std::string_view fText;
	std::deque<uint32_t> fSlots;
	std::deque<uint8_t> fKinds;
	// The bytes of the strings that hold escapes.
	std::string fDecoded;
};

#endif
