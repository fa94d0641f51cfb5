// A strict JSON reader for load: the whole text must be one value with nothing but white space
// around it. It reports the first fault with its line and column (both from 1; columns count
// bytes), and keeps numbers as their text, so that each is converted to the field's own type
// without a detour through double.
//
// The document is kept small, for texts of millions of values: every value is a 13-byte node in
// one table, in the order of the text (an array or object followed by what it holds), and its
// text is read from the JSON itself, which must outlive the document; only strings with escapes
// keep their decoded bytes apart. Texts of 4 GiB and more are refused.
#ifndef VORN_SETTINGS_JSON_READER_H
#define VORN_SETTINGS_JSON_READER_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <deque>

struct JsonFault {
	size_t line = 0;
	size_t column = 0;
	std::string reason;
};

class JsonDocument {
	struct Node;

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
		// How many items an array holds, or how many members an object.
		size_t Count() const { return _Node().count; }
		// An array's first item, or the name of an object's first member, whose value comes
		// next; Next() walks on from there (only within Count()).
		Value First() const { return Value(fDocument, fIndex + 1); }
		// The value after this one and all it holds.
		Value Next() const;
		// The value of an object's member of that name, if it has one.
		std::optional<Value> Member(std::string_view name) const;
		// Where the value starts in the text.
		void GetPosition(size_t* line, size_t* column) const;

	private:
		friend class JsonDocument;

		Value(const JsonDocument* document, size_t index) : fDocument(document), fIndex(index) {}

		const Node& _Node() const { return fDocument->fNodes[fIndex]; }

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

	struct Node {
		// Where the value starts in the text.
		uint32_t offset = 0;
		// An array's items, an object's members, a string's or number's bytes.
		uint32_t count = 0;
		// For an array or object the nodes it takes, itself included; for a string with
		// escapes, where its decoded bytes start in fDecoded.
		uint32_t extent = 1;
	};

	// A node's kind, kept in a table of its own beside the nodes so that a node takes 13
	// bytes: its Type, and for a bool whether it is true, for a string whether it holds
	// escapes.
	static constexpr uint8_t kTypeMask = 0x07;
	static constexpr uint8_t kTrueBit = 0x08;
	static constexpr uint8_t kDecodedBit = 0x10;

	Type _TypeOf(size_t index) const { return Type(fKinds[index] & kTypeMask); }
	bool _IsDecoded(size_t index) const { return (fKinds[index] & kDecodedBit) != 0; }

	// How many nodes the value at index takes, with all it holds.
	size_t _NodesOf(size_t index) const
	{
		Type type = _TypeOf(index);
		return type == kArray || type == kObject ? fNodes[index].extent : 1;
	}

	std::string_view fText;
	std::deque<Node> fNodes;
	std::deque<uint8_t> fKinds;
	// The bytes of the strings that hold escapes.
	std::string fDecoded;
};

#endif
