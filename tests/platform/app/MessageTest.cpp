// BMessage as a container: fields in first-added order, typed values, the platform's error
// codes, nested messages, and its agreement with a plain std::multimap under random use.
#include <Message.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include <TypeConstants.h>

#include <app/MessageFields.h>
#include <app/MessagePrint.h>
#include <app/MessageTypes.h>

#include "support/TestSeeds.h"

namespace {

using Bytes = std::vector<uint8>;

// Belongs to none of the types the typed calls store, so its values go in and out as plain bytes.
// PrintsEveryValue expects its four characters in the printed text, so a change here has to be
// made there too.
const type_code kOpaqueType = B_FOUR_CHAR_CODE("ABCD");

// The buffer has exactly the size FlattenedSize promises, so Flatten must get by with that many
// bytes. The check is an EXPECT because gtest's ASSERT macros return without a value and can't
// stand in a function that returns one.
Bytes
FlattenToBytes(const BMessage& message)
{
	Bytes bytes(size_t(message.FlattenedSize()));
	EXPECT_EQ(message.Flatten(reinterpret_cast<char*>(bytes.data()), ssize_t(bytes.size())), B_OK);
	return bytes;
}

// Sends the message through its flattened bytes into a fresh BMessage. A failed Unflatten marks
// the running test as failed but still returns the copy, so the caller's own comparison also runs.
BMessage
RoundTrip(const BMessage& message)
{
	Bytes bytes = FlattenToBytes(message);
	BMessage copy;
	EXPECT_EQ(copy.Unflatten(reinterpret_cast<const char*>(bytes.data()), ssize_t(bytes.size())),
		B_OK);
	return copy;
}

// Gives one value's stored bytes, or an empty vector when the find fails. A stored value is at
// least one byte long, since adding 0 bytes is refused, so an empty result can't be mistaken for a
// real value.
Bytes
DataOf(const BMessage& message, const char* name, type_code type, int32 index = 0)
{
	const void* data = nullptr;
	ssize_t size = 0;
	if (message.FindData(name, type, index, &data, &size) != B_OK)
		return {};
	// Copies the bytes out, so the result doesn't depend on the message staying alive or
	// unchanged.
	return Bytes(static_cast<const uint8*>(data), static_cast<const uint8*>(data) + size);
}

// Asks for field 0, 1, 2 and so on until GetInfo reports an error. The index counts only fields of
// the given type: with c (int32), a (string), b (int32), asking for int32 gives c at 0 and b at 1.
std::vector<std::string>
FieldNames(const BMessage& message, type_code type = B_ANY_TYPE)
{
	std::vector<std::string> names;
	char* name = nullptr;
	for (int32 i = 0; message.GetInfo(type, i, &name, nullptr) == B_OK; i++)
		names.push_back(name);
	return names;
}

// The message as a plain model: the names in first-added order and, per name, its values in
// order, each with its type.
class MessageModel {
public:
	// One value in the byte form the message itself stores: a string with its NUL, a bool as one
	// byte, a nested message flattened. That lets values of all types be compared byte by byte
	// with DataOf.
	struct Value {
		type_code type;
		Bytes bytes;
	};

	bool Has(const std::string& name) const { return fValues.count(name) > 0; }
	// The name must be present. Any of its values will do, because the random test adds or
	// replaces a value only when its type is that of the field.
	type_code TypeOf(const std::string& name) const { return fValues.find(name)->second.type; }
	int32 Count(const std::string& name) const { return int32(fValues.count(name)); }

	// Doesn't check the type; the caller adds only what the message is expected to accept.
	void Add(const std::string& name, Value value)
	{
		// Has must be asked before the emplace. Afterwards it would be true for a new name too,
		// and the name would never reach fOrder.
		if (!Has(name))
			fOrder.push_back(name);
		// A multimap puts a new element after those with an equal key, so a name's values stay in
		// the order they were added.
		fValues.emplace(name, std::move(value));
	}

	// Steps index places from the name's first value, so index must lie in 0 to Count(name) - 1.
	// One step further would land on the next name's value or on the end. The result is a
	// reference, which lets the random test replace a value in place.
	Value& At(const std::string& name, int32 index)
	{
		auto position = fValues.lower_bound(name);
		std::advance(position, index);
		return position->second;
	}

	// Has the same index rule as At. The values behind the removed one move down by one index.
	void Remove(const std::string& name, int32 index)
	{
		auto position = fValues.lower_bound(name);
		std::advance(position, index);
		fValues.erase(position);
		// Asked after the erase: when that was the last value, the name leaves the order as well,
		// and a later Add puts it at the end.
		if (!Has(name))
			_Forget(name);
	}

	// Drops all values of the name. The name must be present, because _Forget counts on finding
	// it.
	void RemoveName(const std::string& name)
	{
		fValues.erase(name);
		_Forget(name);
	}

	void Clear()
	{
		fValues.clear();
		fOrder.clear();
	}

	const std::vector<std::string>& Order() const { return fOrder; }

	// The expected result of touching name's value at index as type.
	status_t Lookup(const std::string& name, type_code type, int32 index) const
	{
		// The order of the checks decides which error wins. A wrong type with an index out of
		// range gives B_BAD_TYPE, and a missing name gives B_NAME_NOT_FOUND whatever the type and
		// index are.
		if (!Has(name))
			return B_NAME_NOT_FOUND;
		if (TypeOf(name) != type)
			return B_BAD_TYPE;
		if (index < 0 || index >= Count(name))
			return B_BAD_INDEX;
		return B_OK;
	}

private:
	// The name must be in fOrder, since erasing the end iterator is undefined. One erase is enough
	// because Add enters a name only once.
	void _Forget(const std::string& name)
	{
		fOrder.erase(std::find(fOrder.begin(), fOrder.end(), name));
	}

	// Holds each name that has at least one value in fValues, exactly once. Add, Remove,
	// RemoveName and Clear keep the two members in step.
	std::vector<std::string> fOrder;
	// Sorted by name, so it can't tell the order in which the names came; fOrder keeps that.
	std::multimap<std::string, Value> fValues;
};

// Compares the count, names, types and every value's bytes. The model isn't const because At hands
// out a changeable reference. A failed ASSERT leaves only this function, so a caller that must
// stop has to ask HasFatalFailure.
void
ExpectMatchesModel(const BMessage& message, MessageModel& model)
{
	ASSERT_EQ(message.CountNames(B_ANY_TYPE), int32(model.Order().size()));
	EXPECT_EQ(message.IsEmpty(), model.Order().empty());
	EXPECT_EQ(FieldNames(message), model.Order());
	for (const std::string& name : model.Order()) {
		type_code type = 0;
		int32 count = 0;
		ASSERT_EQ(message.GetInfo(name.c_str(), &type, &count), B_OK) << name;
		EXPECT_EQ(type, model.TypeOf(name)) << name;
		// Must be fatal: with more values in the message than in the model, the loop below would
		// call At past the name's last value.
		ASSERT_EQ(count, model.Count(name)) << name;
		for (int32 i = 0; i < count; i++)
			EXPECT_EQ(DataOf(message, name.c_str(), type, i), model.At(name, i).bytes) << name;
	}
}

// Random values of the types the random test uses, and how to add, replace and find them
// through the typed calls.
class RandomValues {
public:
	explicit RandomValues(uint32 seed) : fRandom(seed) {}

	// Gives 0 to limit - 1, so limit must be at least 1.
	int Below(int limit) { return std::uniform_int_distribution<int>(0, limit - 1)(fRandom); }

	type_code AnyType()
	{
		static const type_code kTypes[]
			= {B_INT32_TYPE, B_STRING_TYPE, B_BOOL_TYPE, B_DOUBLE_TYPE, B_RAW_TYPE, B_MESSAGE_TYPE};
		// The 6 is the number of entries in kTypes and has to change with it.
		return kTypes[Below(6)];
	}

	// Builds a value in the stored byte form for the six types of AnyType. Any other type would
	// come back with no bytes.
	MessageModel::Value Make(type_code type)
	{
		MessageModel::Value value{type, {}};
		switch (type) {
			case B_INT32_TYPE: {
				// The generator gives 32 random bits, so negative numbers turn up as well as
				// positive ones.
				int32 number = int32(fRandom());
				value.bytes = _BytesOf(&number, 4);
				break;
			}
			case B_STRING_TYPE: {
				// Length 0 to 19, so empty strings occur; with the NUL the stored value has 1 to
				// 20 bytes.
				int length = Below(20);
				for (int i = 0; i < length; i++)
					value.bytes.push_back(uint8('a' + Below(26)));
				// Add and Replace pass these bytes on as a C string, so the NUL is needed to end
				// it, and it is also part of what the message stores.
				value.bytes.push_back(0);
				break;
			}
			case B_BOOL_TYPE:
				value.bytes = {uint8(Below(2))};
				break;
			case B_DOUBLE_TYPE: {
				double number = std::uniform_real_distribution<double>(-1e6, 1e6)(fRandom);
				value.bytes = _BytesOf(&number, 8);
				break;
			}
			case B_RAW_TYPE: {
				// 1 to 12 bytes, never 0, because the message refuses data of 0 bytes while the
				// random test expects this add to succeed.
				int length = 1 + Below(12);
				for (int i = 0; i < length; i++)
					value.bytes.push_back(uint8(fRandom()));
				break;
			}
			case B_MESSAGE_TYPE: {
				// About half of the nested messages have no field at all, so empty ones are
				// covered too.
				BMessage message{uint32(fRandom())};
				if (Below(2) == 0)
					message.AddInt32("inner", int32(fRandom()));
				value.bytes = FlattenToBytes(message);
				break;
			}
		}
		return value;
	}

	// Turns the model's bytes back into the typed value and hands it to the matching call. The
	// message is thus filled the way an application would fill it, while the check afterwards
	// reads raw bytes.
	static status_t Add(BMessage& message, const char* name, const MessageModel::Value& value)
	{
		const Bytes& bytes = value.bytes;
		switch (value.type) {
			case B_INT32_TYPE:
				return message.AddInt32(name, _As<int32>(bytes));
			case B_STRING_TYPE:
				return message.AddString(name, reinterpret_cast<const char*>(bytes.data()));
			case B_BOOL_TYPE:
				return message.AddBool(name, bytes[0] != 0);
			case B_DOUBLE_TYPE:
				return message.AddDouble(name, _As<double>(bytes));
			case B_MESSAGE_TYPE: {
				// Lives only for this call, which is enough because AddMessage stores a copy.
				BMessage nested = _MessageOf(bytes);
				return message.AddMessage(name, &nested);
			}
			default:
				// Raw values come in lengths from 1 to 12, so the field is added as not fixed in
				// size. As a fixed-size field it would refuse a second value of another length
				// with B_BAD_VALUE, which the random test doesn't expect.
				return message.AddData(name, value.type, bytes.data(), ssize_t(bytes.size()),
					false);
		}
	}

	// The counterpart of Add for an existing value. The raw case passes no size flag: the field
	// was made variable when it was added, so a value of another length may take the place of the
	// old one.
	static status_t Replace(BMessage& message, const char* name, int32 index,
		const MessageModel::Value& value)
	{
		const Bytes& bytes = value.bytes;
		switch (value.type) {
			case B_INT32_TYPE:
				return message.ReplaceInt32(name, index, _As<int32>(bytes));
			case B_STRING_TYPE:
				return message.ReplaceString(name, index,
					reinterpret_cast<const char*>(bytes.data()));
			case B_BOOL_TYPE:
				return message.ReplaceBool(name, index, bytes[0] != 0);
			case B_DOUBLE_TYPE:
				return message.ReplaceDouble(name, index, _As<double>(bytes));
			case B_MESSAGE_TYPE: {
				BMessage nested = _MessageOf(bytes);
				return message.ReplaceMessage(name, index, &nested);
			}
			default:
				return message.ReplaceData(name, value.type, index, bytes.data(),
					ssize_t(bytes.size()));
		}
	}

	// Finds through the typed call and gives the value back as the model keeps it.
	static status_t Find(const BMessage& message, const char* name, type_code type, int32 index,
		Bytes* bytes)
	{
		// In every branch bytes is written only on B_OK. After a failure it keeps what the caller
		// had in it.
		status_t status;
		switch (type) {
			case B_INT32_TYPE: {
				int32 number;
				status = message.FindInt32(name, index, &number);
				if (status == B_OK)
					*bytes = _BytesOf(&number, 4);
				return status;
			}
			case B_STRING_TYPE: {
				const char* string;
				status = message.FindString(name, index, &string);
				// The + 1 takes in the NUL, as Make puts it into the value.
				if (status == B_OK)
					*bytes = _BytesOf(string, strlen(string) + 1);
				return status;
			}
			case B_BOOL_TYPE: {
				bool flag;
				status = message.FindBool(name, index, &flag);
				// Written as 1 or 0 to match the single byte Make gives for a bool.
				if (status == B_OK)
					*bytes = {uint8(flag ? 1 : 0)};
				return status;
			}
			case B_DOUBLE_TYPE: {
				double number;
				status = message.FindDouble(name, index, &number);
				if (status == B_OK)
					*bytes = _BytesOf(&number, 8);
				return status;
			}
			case B_MESSAGE_TYPE: {
				BMessage nested;
				status = message.FindMessage(name, index, &nested);
				// Flattened again for the comparison, so this also expects a message that was
				// stored and found to flatten to the same bytes as before.
				if (status == B_OK)
					*bytes = FlattenToBytes(nested);
				return status;
			}
			default: {
				const void* data;
				ssize_t size;
				status = message.FindData(name, type, index, &data, &size);
				if (status == B_OK)
					*bytes = _BytesOf(data, size_t(size));
				return status;
			}
		}
	}

private:
	// Here size counts bytes, not elements.
	static Bytes _BytesOf(const void* data, size_t size)
	{
		return Bytes(static_cast<const uint8*>(data), static_cast<const uint8*>(data) + size);
	}

	// Copies with memcpy because a byte vector holds no Number object to read through a cast
	// pointer. The vector must have at least sizeof(Number) bytes.
	template<typename Number>
	static Number _As(const Bytes& bytes)
	{
		Number number;
		std::memcpy(&number, bytes.data(), sizeof(Number));
		return number;
	}

	static BMessage _MessageOf(const Bytes& bytes)
	{
		BMessage message;
		EXPECT_EQ(message.Unflatten(reinterpret_cast<const char*>(bytes.data()),
					  ssize_t(bytes.size())),
			B_OK);
		return message;
	}

	// Every draw comes from this one generator, so an added or dropped draw shifts all later
	// values of the same seed.
	std::mt19937 fRandom;
};

// Runs 400 random steps per seed on a BMessage and the model side by side. Each step works out the
// expected status from the model first, makes the call, changes the model only if the call should
// succeed, and then compares the whole contents. A refused call that changed something therefore
// shows at once.
TEST(BMessageTest, AgreesWithAMultimapUnderRandomOperations)
{
	// Seven names against 400 steps make names repeat, so fields get several values and type
	// clashes are common. The 7 in Below(7) must match this list.
	const char* kNames[] = {"a", "b", "c", "d", "e", "frame", "a longer name"};
	for (uint32 seed : TestSeeds()) {
		SeedTrace trace(seed);
		RandomValues random(seed);
		BMessage message;
		MessageModel model;
		for (int step = 0; step < 400; step++) {
			SCOPED_TRACE(testing::Message() << "step " << step);
			std::string name = kNames[random.Below(7)];
			type_code type = random.AnyType();
			int32 count = model.Has(name) ? model.Count(name) : 0;
			// Gives -1 to count, one too low and one too high included. With two values Below(4)
			// is 0 to 3, so index is -1, 0, 1 or 2; for a missing name it is -1 or 0.
			int32 index = random.Below(count + 2) - 1;
			// Splits 20 equal chances: 8 add, 3 replace, 4 find, 2 remove one value, 1 removes a
			// name, 1 makes a round trip. The last one empties the message in one case out of ten
			// and otherwise does nothing, so messages have time to grow.
			int operation = random.Below(20);
			if (operation < 8) {
				MessageModel::Value value = random.Make(type);
				// Add has no index, so the only error expected here is a type that differs from
				// that of the existing field.
				status_t expected
					= model.Has(name) && model.TypeOf(name) != type ? B_BAD_TYPE : B_OK;
				ASSERT_EQ(RandomValues::Add(message, name.c_str(), value), expected);
				if (expected == B_OK)
					model.Add(name, value);
			} else if (operation < 11) {
				MessageModel::Value value = random.Make(type);
				// Taken before the call and from the model alone, so the message has no part in
				// what is expected of it.
				status_t expected = model.Lookup(name, type, index);
				ASSERT_EQ(RandomValues::Replace(message, name.c_str(), index, value), expected);
				if (expected == B_OK)
					model.At(name, index) = value;
			} else if (operation < 15) {
				Bytes found;
				status_t expected = model.Lookup(name, type, index);
				ASSERT_EQ(RandomValues::Find(message, name.c_str(), type, index, &found), expected);
				if (expected == B_OK) {
					EXPECT_EQ(found, model.At(name, index).bytes);
				}
				// HasData must agree with the typed find for wrong names, types and indices as
				// well.
				EXPECT_EQ(message.HasData(name.c_str(), type, index), expected == B_OK);
			} else if (operation < 17) {
				// RemoveData takes no type, so Lookup doesn't fit: the drawn type may differ from
				// the field's without being an error.
				status_t expected = !model.Has(name) ? B_NAME_NOT_FOUND
					: index < 0 || index >= count    ? B_BAD_INDEX
													 : B_OK;
				ASSERT_EQ(message.RemoveData(name.c_str(), index), expected);
				if (expected == B_OK)
					model.Remove(name, index);
			} else if (operation < 18) {
				status_t expected = model.Has(name) ? B_OK : B_NAME_NOT_FOUND;
				ASSERT_EQ(message.RemoveName(name.c_str()), expected);
				if (expected == B_OK)
					model.RemoveName(name);
			} else if (operation < 19) {
				BMessage copy = RoundTrip(message);
				EXPECT_TRUE(BPrivate::messages_equal(copy, message));
				// The test goes on with the copy, so later steps also work on a message that was
				// read from flattened bytes.
				message = copy;
			} else if (random.Below(10) == 0) {
				EXPECT_EQ(message.MakeEmpty(), B_OK);
				model.Clear();
			}
			ExpectMatchesModel(message, model);
			// A failed ASSERT in ExpectMatchesModel returns only from that function. Without this
			// check the test would run on with message and model apart, and every later step would
			// fail as well.
			if (testing::Test::HasFatalFailure())
				return;
		}
	}
}

// A message with an int32 field of two values, a string, a fixed-size field of an unknown type
// and one of 48-byte doubles, for the error table.
BMessage
ErrorSample()
{
	// The error table counts on this layout: four fields, so index 4 is past the last; one int32
	// field, so index 1 is past the last of that type; and two values in "i", so index 2 is out of
	// range.
	BMessage message(B_FOUR_CHAR_CODE("errs"));
	message.AddInt32("i", 1);
	message.AddInt32("i", 2);
	message.AddString("s", "text");
	const uint8 pair[2] = {1, 2};
	// Two-byte values in a field marked as fixed in size, which is why the table's 3-byte add and
	// replace are refused.
	message.AddData("fixed", kOpaqueType, pair, 2, true);
	const double matrix[6] = {1, 0, 0, 1, 5, 6};
	// Six doubles of 8 bytes form one value of 48 bytes, so a single double can't replace it.
	message.AddData("matrix", B_DOUBLE_TYPE, matrix, sizeof(matrix), true);
	return message;
}

// One row of the error table: a label for the trace, the call to make on a fresh ErrorSample, and
// the status it must return.
struct ErrorCase {
	const char* name;
	std::function<status_t(BMessage&)> call;
	status_t expected;
};

// Each call must fail with its own code and leave the message equal to an untouched sample.
TEST(BMessageTest, ReportsThePlatformsErrorsAndChangesNothing)
{
	// 255 and 256 bytes lie on either side of the longest name accepted. These two and garbage are
	// static so that lambdas with an empty capture list can use them.
	static const std::string kLongestName(255, 'n');
	static const std::string kTooLongName(256, 'n');
	static BMessage garbage;
	const uint8 three[3] = {1, 2, 3};
	// Three characters with no NUL behind them, so only the size passed along marks the end.
	const char unterminated[3] = {'a', 'b', 'c'};
	// 19 characters and the NUL fill the 20 bytes. That is more than the 18 an empty message
	// flattens to, so the bytes aren't merely too few.
	const char notAMessage[20] = "not a message at al";
	// Out-values for the find rows, which capture them by reference. Only the status is checked
	// here; FailedFindSetsTheOutValueToTheTypesDefault looks at the values.
	int32 number = 0;
	const char* string = nullptr;
	const void* data = nullptr;
	ssize_t size = 0;

	const ErrorCase cases[] = {
		{"add with a null name", [](BMessage& m) { return m.AddInt32(nullptr, 1); }, B_BAD_VALUE},
		{"add with an empty name", [](BMessage& m) { return m.AddInt32("", 1); }, B_BAD_VALUE},
		{"add with a 256-byte name",
			[](BMessage& m) { return m.AddInt32(kTooLongName.c_str(), 1); }, B_BAD_VALUE},
		{"add a null string", [](BMessage& m) { return m.AddString("t", nullptr); }, B_BAD_VALUE},
		{"add a null message", [](BMessage& m) { return m.AddMessage("m", nullptr); }, B_BAD_VALUE},
		{"add to a field of another type", [](BMessage& m) { return m.AddString("i", "x"); },
			B_BAD_TYPE},
		{"add an int32 to a string field", [](BMessage& m) { return m.AddInt32("s", 1); },
			B_BAD_TYPE},
		{"add a value of another size to a fixed-size field",
			[&](BMessage& m) { return m.AddData("fixed", kOpaqueType, three, 3); }, B_BAD_VALUE},
		{"add data of 0 bytes", [&](BMessage& m) { return m.AddData("raw", B_RAW_TYPE, three, 0); },
			B_BAD_VALUE},
		{"add null data", [](BMessage& m) { return m.AddData("raw", B_RAW_TYPE, nullptr, 4); },
			B_BAD_VALUE},
		{"add a 3-byte value to a fixed-size int32 field of 4-byte values",
			[&](BMessage& m) { return m.AddData("i", B_INT32_TYPE, three, 3); }, B_BAD_VALUE},
		{"replace with a double in a field of 48-byte doubles",
			[](BMessage& m) { return m.ReplaceDouble("matrix", 0.5); }, B_BAD_VALUE},
		{"add a string without its NUL",
			[&](BMessage& m) { return m.AddData("t", B_STRING_TYPE, unterminated, 3, false); },
			B_BAD_VALUE},
		{"add message bytes that are no message",
			[&](BMessage& m) {
				// The same bytes give B_NOT_A_MESSAGE when Unflatten reads them, but as a value to
				// add they are a bad argument, B_BAD_VALUE.
				return m.AddData("m", B_MESSAGE_TYPE, notAMessage, sizeof(notAMessage), false);
			},
			B_BAD_VALUE},
		{"add under the wildcard type",
			[&](BMessage& m) { return m.AddData("w", B_ANY_TYPE, three, 3); }, B_BAD_TYPE},
		{"find a missing name", [&](BMessage& m) { return m.FindInt32("missing", &number); },
			B_NAME_NOT_FOUND},
		{"find with a null name", [&](BMessage& m) { return m.FindInt32(nullptr, &number); },
			B_BAD_VALUE},
		{"find into a null value",
			[](BMessage& m) { return m.FindInt32("i", static_cast<int32*>(nullptr)); },
			B_BAD_VALUE},
		{"find the wrong type", [&](BMessage& m) { return m.FindString("i", &string); },
			B_BAD_TYPE},
		{"find past the last value", [&](BMessage& m) { return m.FindInt32("i", 2, &number); },
			B_BAD_INDEX},
		{"find a negative index", [&](BMessage& m) { return m.FindInt32("i", -1, &number); },
			B_BAD_INDEX},
		{"find data of the wrong type",
			[&](BMessage& m) { return m.FindData("s", B_RAW_TYPE, &data, &size); }, B_BAD_TYPE},
		{"find data into a null pointer",
			[&](BMessage& m) { return m.FindData("s", B_STRING_TYPE, nullptr, &size); },
			B_BAD_VALUE},
		{"find a message in an int32 field",
			[](BMessage& m) { return m.FindMessage("i", &garbage); }, B_BAD_TYPE},
		{"replace a missing name", [](BMessage& m) { return m.ReplaceInt32("missing", 1); },
			B_NAME_NOT_FOUND},
		{"replace the wrong type", [](BMessage& m) { return m.ReplaceString("i", "x"); },
			B_BAD_TYPE},
		{"replace past the last value", [](BMessage& m) { return m.ReplaceInt32("i", 2, 5); },
			B_BAD_INDEX},
		{"replace with another size in a fixed-size field",
			[&](BMessage& m) { return m.ReplaceData("fixed", kOpaqueType, three, 3); },
			B_BAD_VALUE},
		{"replace with a null string", [](BMessage& m) { return m.ReplaceString("s", nullptr); },
			B_BAD_VALUE},
		{"remove a value past the last", [](BMessage& m) { return m.RemoveData("i", 2); },
			B_BAD_INDEX},
		{"remove a value of a missing name", [](BMessage& m) { return m.RemoveData("x", 0); },
			B_NAME_NOT_FOUND},
		{"remove a missing name", [](BMessage& m) { return m.RemoveName("x"); }, B_NAME_NOT_FOUND},
		{"remove a null name", [](BMessage& m) { return m.RemoveName(nullptr); }, B_BAD_VALUE},
		{"info on a missing name",
			[](BMessage& m) { return m.GetInfo("x", static_cast<type_code*>(nullptr)); },
			B_NAME_NOT_FOUND},
		{"info past the last field",
			[](BMessage& m) { return m.GetInfo(B_ANY_TYPE, 4, nullptr, nullptr); }, B_BAD_INDEX},
		{"info past the last field of a type",
			[](BMessage& m) { return m.GetInfo(B_INT32_TYPE, 1, nullptr, nullptr); }, B_BAD_INDEX},
		{"info on a type no field has",
			[](BMessage& m) { return m.GetInfo(B_POINT_TYPE, 0, nullptr, nullptr); }, B_BAD_TYPE},
		{"info at a negative index",
			[](BMessage& m) { return m.GetInfo(B_ANY_TYPE, -1, nullptr, nullptr); }, B_BAD_INDEX},
		{"unflatten a null buffer",
			[](BMessage& m) { return m.Unflatten(static_cast<const char*>(nullptr), 10); },
			B_BAD_VALUE},
		{"unflatten bytes that are no message",
			[&](BMessage& m) { return m.Unflatten(notAMessage, sizeof(notAMessage)); },
			B_NOT_A_MESSAGE},
	};
	for (const ErrorCase& testCase : cases) {
		SCOPED_TRACE(testCase.name);
		// Built anew for each row, so no row depends on what an earlier one did.
		BMessage message = ErrorSample();
		EXPECT_EQ(testCase.call(message), testCase.expected);
		EXPECT_TRUE(BPrivate::messages_equal(message, ErrorSample()));
	}

	// The longest name the form can carry is accepted.
	BMessage message;
	// One byte shorter than the name refused in the table. It must also survive flattening, not
	// just the add.
	EXPECT_EQ(message.AddInt32(kLongestName.c_str(), 1), B_OK);
	EXPECT_TRUE(message.HasInt32(kLongestName.c_str()));
	EXPECT_TRUE(BPrivate::messages_equal(RoundTrip(message), message));
}

// One typed find: it puts something other than the type's default in its out-value, finds,
// and says whether the out-value then holds the default.
struct DefaultCase {
	const char* type;
	// Returns whether the out-value holds the default and passes the find's status out through the
	// pointer, so one signature serves all value types.
	std::function<bool(const BMessage&, const char* name, int32 index, status_t* status)> find;
};

// Wraps the find of one type in a DefaultCase. notDefault must differ from Value(), or the case
// would pass without the find writing anything.
template<typename Value, typename Find>
DefaultCase
DefaultOf(const char* type, Value notDefault, Find find)
{
	return {type,
		[notDefault, find](const BMessage& message, const char* name, int32 index,
			status_t* status) {
			// Starts from a value that isn't the default. For int32 it is 5: a failed find that
			// writes 0 gives true, one that leaves the 5 gives false.
			Value value = notDefault;
			*status = (message.*find)(name, index, &value);
			// Value() is 0 for numbers, false for bool, a null pointer for const char*, and the
			// default constructor's result for the classes.
			return value == Value();
		}};
}

// Runs every typed find against every way to fail, 15 finds by 5 failures.
TEST(BMessageTest, FailedFindSetsTheOutValueToTheTypesDefault)
{
	using M = BMessage;
	// The Find functions are overloaded, so each cast picks the form that takes a name, an index
	// and an out-pointer.
	const DefaultCase kCases[] = {
		DefaultOf<bool>("bool", true,
			static_cast<status_t (M::*)(const char*, int32, bool*) const>(&M::FindBool)),
		DefaultOf<int8>("int8", 5,
			static_cast<status_t (M::*)(const char*, int32, int8*) const>(&M::FindInt8)),
		DefaultOf<uint8>("uint8", 5,
			static_cast<status_t (M::*)(const char*, int32, uint8*) const>(&M::FindUInt8)),
		DefaultOf<int16>("int16", 5,
			static_cast<status_t (M::*)(const char*, int32, int16*) const>(&M::FindInt16)),
		DefaultOf<uint16>("uint16", 5,
			static_cast<status_t (M::*)(const char*, int32, uint16*) const>(&M::FindUInt16)),
		DefaultOf<int32>("int32", 5,
			static_cast<status_t (M::*)(const char*, int32, int32*) const>(&M::FindInt32)),
		DefaultOf<uint32>("uint32", 5,
			static_cast<status_t (M::*)(const char*, int32, uint32*) const>(&M::FindUInt32)),
		DefaultOf<int64>("int64", 5,
			static_cast<status_t (M::*)(const char*, int32, int64*) const>(&M::FindInt64)),
		DefaultOf<uint64>("uint64", 5,
			static_cast<status_t (M::*)(const char*, int32, uint64*) const>(&M::FindUInt64)),
		DefaultOf<float>("float", 42.5f,
			static_cast<status_t (M::*)(const char*, int32, float*) const>(&M::FindFloat)),
		DefaultOf<double>("double", 42.5,
			static_cast<status_t (M::*)(const char*, int32, double*) const>(&M::FindDouble)),
		DefaultOf<BPoint>("point", BPoint(1, 2),
			static_cast<status_t (M::*)(const char*, int32, BPoint*) const>(&M::FindPoint)),
		DefaultOf<BRect>("rect", BRect(1, 2, 3, 4),
			static_cast<status_t (M::*)(const char*, int32, BRect*) const>(&M::FindRect)),
		DefaultOf<const char*>("string pointer", "before",
			static_cast<status_t (M::*)(const char*, int32, const char**) const>(&M::FindString)),
		DefaultOf<BString>("BString", BString("before"),
			static_cast<status_t (M::*)(const char*, int32, BString*) const>(&M::FindString)),
	};
	// A missing name, a field of another type for every type above, an index past the values
	// and a name no field can have.
	struct Failure {
		const char* name;
		int32 index;
	};
	// "fixed" has the opaque type, which no typed find accepts. Index 7 and -1 on "i" test the
	// index only for the int32 find; for the others the type is already wrong.
	const Failure kFailures[] = {{"missing", 0}, {"fixed", 0}, {"i", 7}, {"i", -1}, {"", 0}};

	BMessage message = ErrorSample();
	// Pins down what the default of a rect is: right and bottom are -1, so a rect of four zeros
	// would not count as the default.
	EXPECT_EQ(BRect(), BRect(0, 0, -1, -1));
	for (const DefaultCase& testCase : kCases) {
		for (const Failure& failure : kFailures) {
			SCOPED_TRACE(std::string(testCase.type) + " at \"" + failure.name + "\" "
				+ std::to_string(failure.index));
			status_t status = B_OK;
			EXPECT_TRUE(testCase.find(message, failure.name, failure.index, &status));
			EXPECT_NE(status, B_OK);
		}
	}

	// The same rule for FindData: pointer and size start as something other than null and 0. No
	// field of the sample is raw, so each of these finds fails.
	const void* data = &message;
	ssize_t size = 99;
	for (const Failure& failure : kFailures) {
		SCOPED_TRACE(failure.name);
		EXPECT_NE(message.FindData(failure.name, B_RAW_TYPE, failure.index, &data, &size), B_OK);
		EXPECT_EQ(data, nullptr);
		EXPECT_EQ(size, 0);
		// The failed find has just cleared both. Without setting them again, the later rounds
		// would pass even if FindData wrote nothing.
		data = &message;
		size = 99;
	}

	// A message out-value is left as it was, as a failed Unflatten leaves it.
	BMessage nested(B_FOUR_CHAR_CODE("same"));
	nested.AddInt32("kept", 1);
	EXPECT_EQ(message.FindMessage("missing", &nested), B_NAME_NOT_FOUND);
	EXPECT_EQ(nested.what, B_FOUR_CHAR_CODE("same"));
	EXPECT_TRUE(nested.HasInt32("kept"));
}

// A type code doesn't tie its values to the type's usual size. In a fixed-size field the values
// must match each other in size, not the type.
TEST(BMessageTest, ValuesOfFixedSizeTypesMayHaveAnotherSize)
{
	const double matrix[6] = {1.5, 0, 0, 1, 5, 6};
	const uint8 three[3] = {1, 2, 3};
	BMessage message;
	ASSERT_EQ(message.AddData("matrix", B_DOUBLE_TYPE, matrix, sizeof(matrix)), B_OK);
	ASSERT_EQ(message.AddData("matrix", B_DOUBLE_TYPE, matrix, sizeof(matrix)), B_OK);
	ASSERT_EQ(message.AddData("three", B_INT32_TYPE, three, 3), B_OK);
	const float corners[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
	// Not fixed in size, so a 40-byte and an 8-byte value can share one field. One is longer and
	// the other shorter than the 16 bytes of a rect's four floats.
	ASSERT_EQ(message.AddData("framed", B_RECT_TYPE, corners, sizeof(corners), false), B_OK);
	ASSERT_EQ(message.AddData("framed", B_RECT_TYPE, corners, 8, false), B_OK);
	// A plain double has 8 bytes, but the values already in this field have 48.
	EXPECT_EQ(message.AddDouble("matrix", 2.0), B_BAD_VALUE);

	// A longer value gives its first bytes, a shorter one none.
	double number = 0;
	// Reads the first 8 of the 48 bytes, which are the leading 1.5 of the matrix.
	EXPECT_EQ(message.FindDouble("matrix", 1, &number), B_OK);
	EXPECT_EQ(number, 1.5);
	int32 integer = 9;
	// Three bytes can't fill an int32. The find fails with B_BAD_DATA and sets the 9 back to 0, as
	// other failed finds do.
	EXPECT_EQ(message.FindInt32("three", &integer), B_BAD_DATA);
	EXPECT_EQ(integer, 0);
	BRect rect;
	EXPECT_EQ(message.FindRect("framed", &rect), B_OK);
	EXPECT_EQ(rect, BRect(1, 2, 3, 4));
	rect = BRect(1, 2, 3, 4);
	// The second value has 8 bytes, two floats where four are needed.
	EXPECT_EQ(message.FindRect("framed", 1, &rect), B_BAD_DATA);
	EXPECT_EQ(rect, BRect());

	const double other[6] = {0, 0, 0, 0, 0, 7};
	// Allowed because the new value also has 48 bytes.
	EXPECT_EQ(message.ReplaceData("matrix", B_DOUBLE_TYPE, 0, other, sizeof(other)), B_OK);
	EXPECT_EQ(DataOf(message, "matrix", B_DOUBLE_TYPE, 0),
		Bytes(reinterpret_cast<const uint8*>(other), reinterpret_cast<const uint8*>(other + 6)));

	// The unusual sizes must survive flattening too, down to the 3-byte int32.
	BMessage copy = RoundTrip(message);
	EXPECT_TRUE(BPrivate::messages_equal(copy, message));
	EXPECT_EQ(DataOf(copy, "three", B_INT32_TYPE), Bytes(three, three + 3));
}

TEST(BMessageTest, KeepsFieldsInFirstAddedOrder)
{
	BMessage message;
	message.AddInt32("c", 1);
	message.AddString("a", "x");
	message.AddInt32("b", 2);
	message.AddString("a", "y");
	// The second value for "a" came after "b", yet "a" keeps the place of its first value.
	EXPECT_EQ(FieldNames(message), (std::vector<std::string>{"c", "a", "b"}));
	EXPECT_EQ(FieldNames(message, B_INT32_TYPE), (std::vector<std::string>{"c", "b"}));
	EXPECT_EQ(FieldNames(message, B_STRING_TYPE), (std::vector<std::string>{"a"}));
	// Counts names, not values: "a" has two strings but counts once among the string fields.
	EXPECT_EQ(message.CountNames(B_INT32_TYPE), 2);
	EXPECT_EQ(message.CountNames(B_STRING_TYPE), 1);
	EXPECT_EQ(message.CountNames(B_FLOAT_TYPE), 0);

	int32 count = 0;
	type_code type = 0;
	char* name = nullptr;
	// Index 1 counts across all types, so this is "a" and its count is 2.
	ASSERT_EQ(message.GetInfo(B_ANY_TYPE, 1, &name, &type, &count), B_OK);
	EXPECT_STREQ(name, "a");
	EXPECT_EQ(type, B_STRING_TYPE);
	EXPECT_EQ(count, 2);

	// A name removed and added again goes to the end.
	message.RemoveName("a");
	message.AddString("a", "z");
	EXPECT_EQ(FieldNames(message), (std::vector<std::string>{"c", "b", "a"}));
	// The new order must be carried by the flattened form as well.
	EXPECT_EQ(FieldNames(RoundTrip(message)), FieldNames(message));
}

TEST(BMessageTest, FindsEveryFieldOfAMessageOfManyFieldsAfterRemovals)
{
	const int32 kFields = 20000;
	BMessage message;
	for (int32 i = 0; i < kFields; i++) {
		std::string name = "field " + std::to_string(i);
		// Even numbers become int32 fields and odd ones strings of i % 40 letters: "field 41"
		// holds a single 'v'. The varied lengths make the fields differ in size.
		if (i % 2 == 0)
			ASSERT_EQ(message.AddInt32(name.c_str(), i), B_OK);
		else
			ASSERT_EQ(message.AddString(name.c_str(), std::string(size_t(i % 40), 'v').c_str()),
				B_OK);
	}
	// Takes out every third field, 6667 of the 20000, which leaves gaps spread over the whole
	// message.
	for (int32 i = 0; i < kFields; i += 3)
		ASSERT_EQ(message.RemoveName(("field " + std::to_string(i)).c_str()), B_OK);

	BMessage copy = RoundTrip(message);
	EXPECT_TRUE(BPrivate::messages_equal(copy, message));
	// The expected index among the fields left. Fields 0 and 3 are gone, so "field 1" is at 0,
	// "field 2" at 1 and "field 4" at 2.
	int32 position = 0;
	for (int32 i = 0; i < kFields; i++) {
		std::string name = "field " + std::to_string(i);
		type_code type = 0;
		if (i % 3 == 0) {
			EXPECT_EQ(copy.GetInfo(name.c_str(), &type), B_NAME_NOT_FOUND) << name;
			continue;
		}
		char* found = nullptr;
		// Finds the field by position, and the calls further down find it by name; both must lead
		// to the same one.
		ASSERT_EQ(copy.GetInfo(B_ANY_TYPE, position++, &found, &type), B_OK);
		EXPECT_EQ(std::string(found), name);
		int32 number = -1;
		const char* text = nullptr;
		if (i % 2 == 0) {
			EXPECT_EQ(copy.FindInt32(name.c_str(), &number), B_OK) << name;
			EXPECT_EQ(number, i);
		} else {
			EXPECT_EQ(copy.FindString(name.c_str(), &text), B_OK) << name;
			EXPECT_EQ(std::string(text), std::string(size_t(i % 40), 'v'));
		}
	}
	// position has counted the fields met in the loop, 13333 in the end, so this also shows that
	// none is left over.
	EXPECT_EQ(copy.CountNames(B_ANY_TYPE), position);
}

TEST(BMessageTest, RemovingTheLastValueRemovesTheField)
{
	BMessage message;
	message.AddInt32("n", 1);
	message.AddInt32("n", 2);
	message.AddBool("other", true);
	// Removing the first of two values moves the second one to index 0, where the find below meets
	// it.
	EXPECT_EQ(message.RemoveData("n", 0), B_OK);
	int32 value = 0;
	EXPECT_EQ(message.FindInt32("n", &value), B_OK);
	EXPECT_EQ(value, 2);
	// With no index given it removes the first value, here the only one left, and the field goes
	// with it.
	EXPECT_EQ(message.RemoveData("n"), B_OK);
	EXPECT_EQ(message.FindInt32("n", &value), B_NAME_NOT_FOUND);
	EXPECT_EQ(message.CountNames(B_ANY_TYPE), 1);

	// Gone, the name takes a value of any type again.
	EXPECT_EQ(message.AddString("n", "now a string"), B_OK);
	EXPECT_EQ(message.RemoveName("other"), B_OK);
	EXPECT_EQ(message.RemoveName("n"), B_OK);
	EXPECT_TRUE(message.IsEmpty());
	// With both fields removed, 18 bytes remain, so the flattened form keeps nothing of them.
	EXPECT_EQ(message.FlattenedSize(), 18);
}

// One modelled type: adding a few values through the typed call and checking them after a
// trip through the flattened form.
struct TypeCase {
	const char* name;
	type_code type;
	// Must store its values under "v", because the test asks GetInfo and HasData for that name.
	std::function<void(BMessage&)> add;
	// Runs twice, on the message as filled and on its round-trip copy, so it may only read.
	std::function<void(const BMessage&)> check;
};

TEST(BMessageTest, RoundTripsEveryModelledType)
{
	using Limits8 = std::numeric_limits<int8>;
	using Limits64 = std::numeric_limits<int64>;
	// Static so that the "message" case's lambdas can use it without a capture.
	static BMessage child(B_FOUR_CHAR_CODE("chld"));
	child.AddString("leaf", "value");
	const TypeCase cases[] = {
		{"bool", B_BOOL_TYPE,
			[](BMessage& m) {
				m.AddBool("v", true);
				m.AddBool("v", false);
			},
			[](const BMessage& m) {
				// Each variable starts as the opposite of what is expected, so a find that wrote
				// nothing would be noticed.
				bool first = false, second = true;
				EXPECT_EQ(m.FindBool("v", 0, &first), B_OK);
				EXPECT_EQ(m.FindBool("v", 1, &second), B_OK);
				EXPECT_TRUE(first);
				EXPECT_FALSE(second);
				EXPECT_TRUE(m.HasBool("v", 1));
			}},
		{"int8", B_INT8_TYPE,
			[](BMessage& m) {
				// The lowest and highest value show whether the sign or a bit gets lost on the
				// way.
				m.AddInt8("v", Limits8::min());
				m.AddInt8("v", Limits8::max());
			},
			[](const BMessage& m) {
				int8 low = 0, high = 0;
				EXPECT_EQ(m.FindInt8("v", 0, &low), B_OK);
				EXPECT_EQ(m.FindInt8("v", 1, &high), B_OK);
				EXPECT_EQ(low, Limits8::min());
				EXPECT_EQ(high, Limits8::max());
				EXPECT_TRUE(m.HasInt8("v"));
			}},
		{"uint8", B_UINT8_TYPE, [](BMessage& m) { m.AddUInt8("v", 255); },
			[](const BMessage& m) {
				uint8 value = 0;
				EXPECT_EQ(m.FindUInt8("v", &value), B_OK);
				EXPECT_EQ(value, 255);
			}},
		{"int16", B_INT16_TYPE, [](BMessage& m) { m.AddInt16("v", -32768); },
			[](const BMessage& m) {
				int16 value = 0;
				EXPECT_EQ(m.FindInt16("v", &value), B_OK);
				EXPECT_EQ(value, -32768);
				EXPECT_TRUE(m.HasInt16("v"));
			}},
		{"uint16", B_UINT16_TYPE, [](BMessage& m) { m.AddUInt16("v", 65535); },
			[](const BMessage& m) {
				uint16 value = 0;
				EXPECT_EQ(m.FindUInt16("v", &value), B_OK);
				EXPECT_EQ(value, 65535);
			}},
		{"int32", B_INT32_TYPE, [](BMessage& m) { m.AddInt32("v", -2147483647 - 1); },
			[](const BMessage& m) {
				// The value is written as -2147483647 - 1 because 2147483648 alone doesn't fit an
				// int.
				int32 value = 0;
				EXPECT_EQ(m.FindInt32("v", &value), B_OK);
				EXPECT_EQ(value, -2147483647 - 1);
			}},
		{"uint32", B_UINT32_TYPE, [](BMessage& m) { m.AddUInt32("v", 0xFFFFFFFE); },
			[](const BMessage& m) {
				// Larger than the highest int32, so it would show if the value were taken as
				// signed.
				uint32 value = 0;
				EXPECT_EQ(m.FindUInt32("v", &value), B_OK);
				EXPECT_EQ(value, 0xFFFFFFFEu);
			}},
		{"int64", B_INT64_TYPE, [](BMessage& m) { m.AddInt64("v", Limits64::min()); },
			[](const BMessage& m) {
				int64 value = 0;
				EXPECT_EQ(m.FindInt64("v", &value), B_OK);
				EXPECT_EQ(value, Limits64::min());
				EXPECT_TRUE(m.HasInt64("v"));
			}},
		{"uint64", B_UINT64_TYPE, [](BMessage& m) { m.AddUInt64("v", 0xFEDCBA9876543210); },
			[](const BMessage& m) {
				// The highest bit is set and all eight bytes differ, so bytes in the wrong order
				// would show.
				uint64 value = 0;
				EXPECT_EQ(m.FindUInt64("v", &value), B_OK);
				EXPECT_EQ(value, 0xFEDCBA9876543210u);
			}},
		{"float", B_FLOAT_TYPE,
			[](BMessage& m) {
				m.AddFloat("v", -2.75f);
				m.AddFloat("v", 1e-30f);
			},
			[](const BMessage& m) {
				float first = 0, second = 0;
				EXPECT_EQ(m.FindFloat("v", &first), B_OK);
				EXPECT_EQ(m.FindFloat("v", 1, &second), B_OK);
				// Compared exactly, as storing a float must keep its bits; no rounding is
				// expected, not even for 1e-30.
				EXPECT_EQ(first, -2.75f);
				EXPECT_EQ(second, 1e-30f);
				EXPECT_TRUE(m.HasFloat("v"));
			}},
		{"double", B_DOUBLE_TYPE, [](BMessage& m) { m.AddDouble("v", M_PI); },
			[](const BMessage& m) {
				double value = 0;
				EXPECT_EQ(m.FindDouble("v", &value), B_OK);
				EXPECT_EQ(value, M_PI);
				EXPECT_TRUE(m.HasDouble("v"));
			}},
		{"string", B_STRING_TYPE,
			[](BMessage& m) {
				m.AddString("v", "");
				m.AddString("v", BString("from a BString"));
				m.AddString("v", "caf\xC3\xA9");
			},
			[](const BMessage& m) {
				// Starts as null because an empty string must be found as a pointer to "", not as
				// a null pointer.
				const char* empty = nullptr;
				BString second;
				BString third;
				EXPECT_EQ(m.FindString("v", &empty), B_OK);
				EXPECT_STREQ(empty, "");
				EXPECT_EQ(m.FindString("v", 1, &second), B_OK);
				EXPECT_EQ(second, BString("from a BString"));
				EXPECT_EQ(m.FindString("v", 2, &third), B_OK);
				// The two bytes C3 A9 are one letter in UTF-8 and must come back unchanged.
				EXPECT_EQ(third, BString("caf\xC3\xA9"));
				EXPECT_TRUE(m.HasString("v", 2));
			}},
		{"point", B_POINT_TYPE, [](BMessage& m) { m.AddPoint("v", BPoint(-1.5f, 1e6f)); },
			[](const BMessage& m) {
				BPoint point;
				EXPECT_EQ(m.FindPoint("v", &point), B_OK);
				EXPECT_EQ(point, BPoint(-1.5f, 1e6f));
				EXPECT_TRUE(m.HasPoint("v"));
			}},
		{"rect", B_RECT_TYPE, [](BMessage& m) { m.AddRect("v", BRect(1, 2, 639.5f, -4)); },
			[](const BMessage& m) {
				BRect rect;
				EXPECT_EQ(m.FindRect("v", &rect), B_OK);
				// The bottom edge, -4, is less than the top, 2. Such a rect must be kept as given
				// and not put in order.
				EXPECT_EQ(rect, BRect(1, 2, 639.5f, -4));
				EXPECT_TRUE(m.HasRect("v"));
			}},
		{"message", B_MESSAGE_TYPE, [](BMessage& m) { m.AddMessage("v", &child); },
			[](const BMessage& m) {
				BMessage found;
				EXPECT_EQ(m.FindMessage("v", &found), B_OK);
				EXPECT_TRUE(BPrivate::messages_equal(found, child));
				EXPECT_TRUE(m.HasMessage("v"));
			}},
		{"rgb_color", B_RGB_COLOR_TYPE,
			[](BMessage& m) {
				// Added and read back as four plain bytes through AddData and DataOf, without a
				// typed call.
				const uint8 color[4] = {10, 20, 30, 255};
				m.AddData("v", B_RGB_COLOR_TYPE, color, 4);
			},
			[](const BMessage& m) {
				EXPECT_EQ(DataOf(m, "v", B_RGB_COLOR_TYPE), (Bytes{10, 20, 30, 255}));
			}},
		{"raw", B_RAW_TYPE,
			[](BMessage& m) {
				// Has zero bytes inside and at the end, so the length must come from the stored
				// size and not from a NUL.
				const uint8 raw[5] = {0, 1, 0, 2, 0};
				m.AddData("v", B_RAW_TYPE, raw, 5, false);
				m.AddData("v", B_RAW_TYPE, raw, 2, false);
			},
			[](const BMessage& m) {
				EXPECT_EQ(DataOf(m, "v", B_RAW_TYPE, 0), (Bytes{0, 1, 0, 2, 0}));
				EXPECT_EQ(DataOf(m, "v", B_RAW_TYPE, 1), (Bytes{0, 1}));
			}},
		{"ref", B_REF_TYPE,
			[](BMessage& m) {
				// Stored and compared as plain bytes; nothing here takes the ref apart.
				const uint8 ref[6] = {1, 2, 3, 4, 'a', 0};
				m.AddData("v", B_REF_TYPE, ref, 6, false);
			},
			[](const BMessage& m) {
				EXPECT_EQ(DataOf(m, "v", B_REF_TYPE), (Bytes{1, 2, 3, 4, 'a', 0}));
			}},
	};
	for (const TypeCase& testCase : cases) {
		SCOPED_TRACE(testCase.name);
		BMessage message;
		testCase.add(message);
		type_code type = 0;
		// Fatal, because the checks that follow make no sense without a field "v".
		ASSERT_EQ(message.GetInfo("v", &type), B_OK);
		EXPECT_EQ(type, testCase.type);
		testCase.check(message);
		BMessage copy = RoundTrip(message);
		EXPECT_TRUE(BPrivate::messages_equal(copy, message));
		testCase.check(copy);
		// Finding through another type is refused.
		EXPECT_EQ(message.HasData("v", testCase.type == B_INT32_TYPE ? B_INT64_TYPE : B_INT32_TYPE),
			false);
		// B_ANY_TYPE matches a field of any type when looking, although a value can't be added
		// under it.
		EXPECT_TRUE(message.HasData("v", B_ANY_TYPE));
	}
}

// Two different values of a type of the typed calls, by n (1 or 2).
template<typename Value>
Value
Sample(int n)
{
	// bool needs its own branch, since Value(n) would be true for both 1 and 2. The branches are
	// if constexpr because a point or rect can't be built from n in the way a number is.
	if constexpr (std::is_same_v<Value, bool>)
		return n == 1;
	else if constexpr (std::is_same_v<Value, BPoint>)
		return BPoint(n, -n);
	else if constexpr (std::is_same_v<Value, BRect>)
		return BRect(n, n, 2 * n, 3 * n);
	else
		return Value(n);
}

// The four typed calls of one type, on values of the size and code the table of value types
// gives.
#define VORN_CHECK_TYPED_CALLS(Name, Value, code) \
	{ \
		SCOPED_TRACE(#Name); \
		BMessage message; \
		Value found = Sample<Value>(2); \
		ASSERT_EQ(message.Add##Name("v", Sample<Value>(1)), B_OK); \
		ASSERT_EQ(message.Add##Name("v", Sample<Value>(1)), B_OK); \
		EXPECT_EQ(message.Replace##Name("v", 1, Sample<Value>(2)), B_OK); \
		EXPECT_TRUE(message.Has##Name("v", 1)); \
		EXPECT_FALSE(message.Has##Name("v", 2)); \
		EXPECT_EQ(message.Find##Name("v", &found), B_OK); \
		EXPECT_TRUE(found == Sample<Value>(1)); \
		EXPECT_EQ(message.Find##Name("v", 1, &found), B_OK); \
		EXPECT_TRUE(found == Sample<Value>(2)); \
		EXPECT_EQ(message.Replace##Name("v", Sample<Value>(2)), B_OK); \
		EXPECT_EQ(message.Find##Name("v", &found), B_OK); \
		EXPECT_TRUE(found == Sample<Value>(2)); \
		EXPECT_EQ(message.Replace##Name("v", 2, Sample<Value>(2)), B_BAD_INDEX); \
		type_code type = 0; \
		bool fixedSize = false; \
		ASSERT_EQ(message.GetInfo("v", &type, &fixedSize), B_OK); \
		EXPECT_EQ(type, code); \
		EXPECT_TRUE(fixedSize); \
		EXPECT_EQ(DataOf(message, "v", code, 1).size(), BPrivate::fixed_type_size(code)); \
	}

// Every type of the list the typed calls are made from has all four of them.
TEST(BMessageTest, EveryTypedCallStoresItsTablesType)
{
	// Expands the check once per listed type, each in its own block so the local names don't
	// clash. It adds sample 1 twice, replaces index 1 with sample 2 and finds both, so a Replace
	// that hit the wrong index would show. found starts as sample 2, so the first find must really
	// write. Last come the type code, the fixed-size flag and the stored size.
	VORN_MESSAGE_TYPED_CALLS(VORN_CHECK_TYPED_CALLS);
}
#undef VORN_CHECK_TYPED_CALLS

TEST(BMessageTest, StoresStringsWithTheirNul)
{
	BMessage message;
	message.AddString("s", "abc");
	message.AddString("s", "");
	EXPECT_EQ(DataOf(message, "s", B_STRING_TYPE, 0), (Bytes{'a', 'b', 'c', 0}));
	// An empty string is stored as a single zero byte, so it isn't refused as data of 0 bytes.
	EXPECT_EQ(DataOf(message, "s", B_STRING_TYPE, 1), (Bytes{0}));
	// Starts as true so that the false expected below must have been written by GetInfo.
	bool fixedSize = true;
	type_code type = 0;
	ASSERT_EQ(message.GetInfo("s", &type, &fixedSize), B_OK);
	EXPECT_FALSE(fixedSize);
}

TEST(BMessageTest, KeepsUnknownTypesAsTheyAre)
{
	const type_code variableType = B_FOUR_CHAR_CODE("WXYZ");
	BMessage message;
	const uint8 fixedValues[6] = {1, 2, 3, 4, 5, 6};
	// The size flag is passed here, so the message must keep the type code, the flag and the
	// 3-byte size without knowing the type.
	ASSERT_EQ(message.AddData("fixed", kOpaqueType, fixedValues, 3, true), B_OK);
	ASSERT_EQ(message.AddData("fixed", kOpaqueType, fixedValues + 3, 3, true), B_OK);
	ASSERT_EQ(message.AddData("variable", variableType, fixedValues, 1, false), B_OK);
	// A 1-byte and a 6-byte value in one field are possible only because it was added as not fixed
	// in size.
	ASSERT_EQ(message.AddData("variable", variableType, fixedValues, 6, false), B_OK);

	BMessage copy = RoundTrip(message);
	EXPECT_TRUE(BPrivate::messages_equal(copy, message));
	bool fixedSize = false;
	type_code type = 0;
	ASSERT_EQ(copy.GetInfo("fixed", &type, &fixedSize), B_OK);
	EXPECT_EQ(type, kOpaqueType);
	EXPECT_TRUE(fixedSize);
	ASSERT_EQ(copy.GetInfo("variable", &type, &fixedSize), B_OK);
	EXPECT_EQ(type, variableType);
	EXPECT_FALSE(fixedSize);
	EXPECT_EQ(DataOf(copy, "fixed", kOpaqueType, 1), (Bytes{4, 5, 6}));
	EXPECT_EQ(DataOf(copy, "variable", variableType, 1), (Bytes{1, 2, 3, 4, 5, 6}));
}

TEST(BMessageTest, AddMessageStoresACopyAndFindMessageGivesOne)
{
	BMessage child(B_FOUR_CHAR_CODE("chld"));
	child.AddInt32("n", 1);
	BMessage message;
	ASSERT_EQ(message.AddMessage("child", &child), B_OK);
	// Changes the child after it was added; the message must still give 1.
	child.ReplaceInt32("n", 2);

	BMessage found;
	ASSERT_EQ(message.FindMessage("child", &found), B_OK);
	int32 value = 0;
	EXPECT_EQ(found.FindInt32("n", &value), B_OK);
	EXPECT_EQ(value, 1);

	// Changes only the found copy, so a second find must still give 1.
	found.ReplaceInt32("n", 3);
	BMessage again;
	ASSERT_EQ(message.FindMessage("child", &again), B_OK);
	EXPECT_EQ(again.FindInt32("n", &value), B_OK);
	EXPECT_EQ(value, 1);

	// The child has held 2 since its change above, and only this call brings that into the
	// message.
	ASSERT_EQ(message.ReplaceMessage("child", &child), B_OK);
	ASSERT_EQ(message.FindMessage("child", &again), B_OK);
	EXPECT_EQ(again.FindInt32("n", &value), B_OK);
	EXPECT_EQ(value, 2);

	// A message may hold a copy of itself, and find into itself.
	ASSERT_EQ(message.AddMessage("self", &message), B_OK);
	// Source and target are the same object here. The copy was stored before "self" existed, so
	// afterwards the message has "child" but no "self".
	ASSERT_EQ(message.FindMessage("self", &message), B_OK);
	EXPECT_TRUE(message.HasMessage("child"));
	EXPECT_FALSE(message.HasMessage("self"));
}

TEST(BMessageTest, RefusesNestingPastTheBound)
{
	// 64 levels below the outermost message is the most the readers take.
	BMessage message(B_FOUR_CHAR_CODE("leaf"));
	// Each round wraps what there is in one more message. After 64 rounds the leaf lies 64 levels
	// below the outermost.
	for (int depth = 0; depth < 64; depth++) {
		BMessage outer;
		ASSERT_EQ(outer.AddMessage("m", &message), B_OK) << depth;
		message = outer;
	}
	BMessage outer;
	// This would put the leaf on level 65. The refusal comes when adding, so no message arises
	// that can't be read back.
	EXPECT_EQ(outer.AddMessage("m", &message), B_BAD_VALUE);
	EXPECT_TRUE(outer.IsEmpty());
	// The deepest message allowed must still flatten and read back whole.
	EXPECT_TRUE(BPrivate::messages_equal(RoundTrip(message), message));
}

TEST(BMessageTest, CopiesAreIndependent)
{
	BMessage original(B_FOUR_CHAR_CODE("orig"));
	original.AddString("s", "one");
	BMessage copy(original);
	BMessage assigned;
	// Gives the target a field of its own; assignment must replace the contents, not merge into
	// them.
	assigned.AddInt32("gone", 1);
	assigned = original;
	// Changes one copy by replacing and the other by adding, and the original must notice neither.
	copy.ReplaceString("s", "two");
	assigned.AddString("s", "three");

	const char* text = nullptr;
	EXPECT_EQ(original.FindString("s", &text), B_OK);
	EXPECT_STREQ(text, "one");
	int32 count = 0;
	original.GetInfo("s", nullptr, &count);
	EXPECT_EQ(count, 1);
	EXPECT_EQ(assigned.what, B_FOUR_CHAR_CODE("orig"));
	EXPECT_FALSE(assigned.HasInt32("gone"));

	BMessage& same = assigned;
	// Assigning a message to itself must not lose its fields: both strings have to be there
	// afterwards.
	assigned = same;
	EXPECT_TRUE(assigned.HasString("s", 1));
	BMessage empty;
	BMessage emptyCopy(empty);
	EXPECT_TRUE(emptyCopy.IsEmpty());
}

TEST(BMessageTest, AcceptsValuesFromItsOwnStorage)
{
	BMessage message;
	message.AddString("s", "a value long enough to need its own allocation");
	message.AddString("s", "short");
	// Points into the message's own storage. The calls below pass it back in, so they must not
	// free or move the bytes before they have copied them.
	const char* first = nullptr;
	ASSERT_EQ(message.FindString("s", 0, &first), B_OK);
	ASSERT_EQ(message.ReplaceString("s", 1, first), B_OK);
	// Found anew after each change, since a change to the message may leave the old pointer
	// invalid.
	ASSERT_EQ(message.FindString("s", 0, &first), B_OK);
	ASSERT_EQ(message.AddString("s", first), B_OK);
	ASSERT_EQ(message.FindString("s", 0, &first), B_OK);
	// The hardest case: the new value is part of the very value it replaces. Skipping "a " leaves
	// "value long enough...".
	ASSERT_EQ(message.ReplaceString("s", 0, first + 2), B_OK);

	const char* text = nullptr;
	message.FindString("s", 0, &text);
	EXPECT_STREQ(text, "value long enough to need its own allocation");
	message.FindString("s", 1, &text);
	EXPECT_STREQ(text, "a value long enough to need its own allocation");
	message.FindString("s", 2, &text);
	EXPECT_STREQ(text, "a value long enough to need its own allocation");
}

TEST(BMessageTest, MakeEmptyKeepsTheWhatCode)
{
	// MakeEmpty removes the fields but not this code, which isn't a field.
	BMessage message(B_FOUR_CHAR_CODE("pref"));
	message.AddInt32("n", 1);
	EXPECT_EQ(message.MakeEmpty(), B_OK);
	EXPECT_TRUE(message.IsEmpty());
	EXPECT_EQ(message.what, B_FOUR_CHAR_CODE("pref"));
	EXPECT_EQ(message.CountNames(B_ANY_TYPE), 0);
}

TEST(BMessageTest, PrintsEveryValue)
{
	// A what code of 0 has no printable characters and is printed as a hex number, while 'pref' is
	// printed as its four characters.
	BMessage child(0);
	child.AddBool("on", true);
	BMessage message(B_FOUR_CHAR_CODE("pref"));
	// Quotes and line breaks in a string must be printed as escapes, so the value stays on its own
	// line.
	message.AddString("title", "say \"hi\"\n");
	// A field with several values is printed with an index per value; a field with one value has
	// none, as with "scale".
	message.AddInt32("count", 3);
	message.AddInt32("count", -1);
	message.AddFloat("scale", 2.5f);
	message.AddRect("frame", BRect(0, 0, 10, 20));
	message.AddMessage("child", &child);
	const uint8 raw[3] = {0xDE, 0xAD, 0x01};
	// The space makes the name appear in quotes, and a type with no name of its own is shown by
	// its code, with the bytes in hex.
	message.AddData("odd name", kOpaqueType, raw, 3);
	// Half the size of a double, so there is no number to print and the bytes are shown instead.
	const uint8 shortDouble[4] = {1, 2, 3, 4};
	message.AddData("short", B_DOUBLE_TYPE, shortDouble, 4);

	const char* expected = "BMessage('pref') {\n"
						   "\ttitle: string \"say \\\"hi\\\"\\n\"\n"
						   "\tcount[0]: int32 3\n"
						   "\tcount[1]: int32 -1\n"
						   "\tscale: float 2.5\n"
						   "\tframe: rect (0, 0, 10, 20)\n"
						   "\tchild: message BMessage(0x00000000) {\n"
						   "\t\ton: bool true\n"
						   "\t}\n"
						   "\t\"odd name\": 'ABCD' 3 bytes: de ad 01\n"
						   "\tshort: double 4 bytes: 01 02 03 04\n"
						   "}\n";
	EXPECT_EQ(BPrivate::describe_message(message), expected);

	// PrintToStream must write exactly the text describe_message returns, so stdout is captured
	// for the comparison.
	testing::internal::CaptureStdout();
	message.PrintToStream();
	EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
}

TEST(BMessageTest, PrintsEveryModelledTypeByItsNumbers)
{
	BMessage message(0);
	message.AddBool("bool", false);
	// The two 8-bit types must be printed as numbers and not as characters.
	message.AddInt8("int8", -128);
	message.AddUInt8("uint8", 255);
	message.AddInt16("int16", -32768);
	message.AddUInt16("uint16", 65535);
	message.AddUInt32("uint32", 4294967295u);
	message.AddInt64("int64", std::numeric_limits<int64>::min());
	message.AddUInt64("uint64", std::numeric_limits<uint64>::max());
	// Must come out as 0.1, although the nearest float is not exactly 0.1 and more digits would
	// show that.
	message.AddFloat("float", 0.1f);
	message.AddDouble("double", 0.1);
	message.AddPoint("point", BPoint(1.5f, -2));
	const uint8 colour[4] = {1, 2, 3, 255};
	message.AddData("colour", B_RGB_COLOR_TYPE, colour, sizeof(colour));
	const uint8 bytes[2] = {0xAB, 0x00};
	message.AddData("raw", B_RAW_TYPE, bytes, 2);
	// A single byte, to test that the text says "1 byte" and not "1 bytes".
	message.AddData("ref", B_REF_TYPE, bytes, 1);
	// The time type is printed like an unknown one, by its four characters and its bytes.
	message.AddData("time", B_TIME_TYPE, bytes, 2);

	EXPECT_EQ(BPrivate::describe_message(message),
		"BMessage(0x00000000) {\n"
		"\tbool: bool false\n"
		"\tint8: int8 -128\n"
		"\tuint8: uint8 255\n"
		"\tint16: int16 -32768\n"
		"\tuint16: uint16 65535\n"
		"\tuint32: uint32 4294967295\n"
		"\tint64: int64 -9223372036854775808\n"
		"\tuint64: uint64 18446744073709551615\n"
		"\tfloat: float 0.1\n"
		"\tdouble: double 0.1\n"
		"\tpoint: point (1.5, -2)\n"
		"\tcolour: rgb_color rgb(1, 2, 3, 255)\n"
		"\traw: raw 2 bytes: ab 00\n"
		"\tref: ref 1 byte: ab\n"
		"\ttime: 'TIME' 2 bytes: ab 00\n"
		"}\n");
}

TEST(BMessageTest, PrintsNothingThatCouldActOnATerminal)
{
	BMessage message(B_FOUR_CHAR_CODE("pref"));
	// Holds an ESC sequence, the control character U+009B in its UTF-8 form, a carriage return and
	// the byte FF, which is never valid UTF-8. All must be escaped, while the valid letter at the
	// end stays. The space after \xff ends the escape; without it the letters c, a and f would be
	// read as further hex digits.
	message.AddString("title", "\x1b[2J\xc2\x9b[1m\r\xff caf\xc3\xa9");
	// Names are printed too, so a control character in a name has to be escaped as well, and the
	// name is put in quotes.
	message.AddInt32("\x1b]0;", 1);

	EXPECT_EQ(BPrivate::describe_message(message),
		"BMessage('pref') {\n"
		"\ttitle: string \"\\x1b[2J\\xc2\\x9b[1m\\r\\xff caf\xc3\xa9\"\n"
		"\t\"\\x1b]0;\": int32 1\n"
		"}\n");
}

} // namespace
