// Feeds arbitrary bytes to BMessage::Unflatten. Besides the sanitizers' checks, it stops on
// any broken promise of the reader and the writer:
// - reading from a buffer and from a stream agree;
// - a message that was read flattens, and the flattened bytes read back as an equal message
//   that flattens to the same bytes;
// - a nested message is stored as vorn writes it, whatever form it came in;
// - checking without reading agrees with reading, and knows the bytes vorn writes;
// - a failed read leaves the target message as it was.
#include <cstdlib>
#include <cstdio>
#include <vector>

#include <DataIO.h>
#include <Message.h>
#include <TypeConstants.h>

#include <app/MessageFields.h>
#include <app/MessageFormat.h>
#include <app/MessagePrint.h>

namespace {

void
Require(bool condition, const char* promise)
{
	if (!condition) {
		std::fprintf(stderr, "broken: %s\n", promise);
		std::abort();
	}
}

std::vector<char>
Flattened(const BMessage& message)
{
	std::vector<char> bytes(size_t(message.FlattenedSize()));
	Require(message.Flatten(bytes.data(), ssize_t(bytes.size())) == B_OK, "Flatten succeeds");
	return bytes;
}

// Walks every field and value through the public calls, nested messages included.
void
Visit(const BMessage& message, int depth)
{
	char* name = nullptr;
	type_code type = 0;
	int32 count = 0;
	for (int32 i = 0; message.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++) {
		Require(count > 0, "a field has values");
		for (int32 value = 0; value < count; value++) {
			const void* data = nullptr;
			ssize_t size = 0;
			Require(message.FindData(name, type, value, &data, &size) == B_OK && size > 0,
				"each value can be found");
			if (type == B_MESSAGE_TYPE) {
				BMessage nested;
				Require(message.FindMessage(name, value, &nested) == B_OK,
					"a nested message reads back");
				const char* bytes = static_cast<const char*>(data);
				Require(Flattened(nested) == std::vector<char>(bytes, bytes + size),
					"a nested message is stored as vorn writes it");
				Require(depth < 64, "nesting stays within its bound");
				Visit(nested, depth + 1);
			}
		}
	}
}

} // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	BMessage sentinel(B_FOUR_CHAR_CODE("sent"));
	sentinel.AddInt32("kept", 1);

	BMessage message = sentinel;
	status_t status = message.Unflatten(reinterpret_cast<const char*>(data), ssize_t(size));

	BMemoryIO stream(static_cast<const void*>(data), size);
	BMessage fromStream = sentinel;
	status_t streamStatus = fromStream.Unflatten(&stream);
	Require((status == B_OK) == (streamStatus == B_OK), "buffer and stream agree");

	BMessage exact = sentinel;
	BPrivate::UnflattenReport report;
	status_t exactStatus = BPrivate::unflatten_message(data, size, &exact, &report);
	bool canonical = false;
	BPrivate::UnflattenReport checkReport;
	status_t checkStatus = BPrivate::check_message(data, size, &checkReport, &canonical);
	Require(checkStatus == exactStatus, "checking and reading agree");
	if (exactStatus == B_OK) {
		const char* bytes = reinterpret_cast<const char*>(data);
		Require(canonical == (Flattened(exact) == std::vector<char>(bytes, bytes + size)),
			"the check knows the bytes vorn writes");
	} else {
		Require(checkReport.errorOffset == report.errorOffset, "the check finds the same fault");
	}
	if (exactStatus != B_OK) {
		Require(report.reason != nullptr, "a failure has a reason");
		Require(report.errorOffset <= size, "a failure lies within the bytes");
		Require(BPrivate::messages_equal(exact, sentinel), "a failed read changes nothing");
	}

	if (status != B_OK) {
		Require(status == B_BAD_DATA || status == B_NOT_A_MESSAGE, "failures are clean");
		Require(BPrivate::messages_equal(message, sentinel), "a failed read changes nothing");
		Require(BPrivate::messages_equal(fromStream, sentinel), "a failed read changes nothing");
		return 0;
	}
	Require(BPrivate::messages_equal(message, fromStream), "buffer and stream read alike");

	std::vector<char> flattened = Flattened(message);
	BMessage again;
	Require(again.Unflatten(flattened.data(), ssize_t(flattened.size())) == B_OK,
		"what vorn writes, vorn reads");
	Require(BPrivate::messages_equal(again, message), "the round trip keeps the message");
	Require(Flattened(again) == flattened, "the round trip keeps the bytes");

	Visit(message, 0);
	BPrivate::describe_message(message);
	return 0;
}
