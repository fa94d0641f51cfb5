// Feeds arbitrary bytes to vorn-settings as a settings file: show prints them as text and as
// JSON (dump), and load reads that JSON back. Besides the sanitizers' checks, it stops on any
// broken promise of the tool:
// - a file that reads as a message prints, as text and as JSON, and the same from its bytes as
//   from the message decoded (show takes a message held as vorn writes it from its bytes);
// - load takes every JSON that dump prints, and gives back the same what code and the same
//   fields in the same order, each of the same type and layout with the same values byte for
//   byte;
// - from a file in vorn's own form (the old little-endian form as vorn writes it) it gives
//   back the very bytes of the message.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <Message.h>

#include <app/MessageFields.h>
#include <app/MessageFormat.h>

#include "JsonMessage.h"
#include "SettingsFile.h"
#include "Show.h"

namespace {

void
Require(bool condition, const char* promise, std::string_view detail = {})
{
	if (!condition) {
		std::fprintf(stderr, "broken: %s\n%.*s\n", promise, int(detail.size()), detail.data());
		std::abort();
	}
}

// What show prints, with --json or without, as text.
std::string
Shown(const DecodedMessage& decoded, bool json)
{
	DecodedMessage copy = decoded;
	char* text = nullptr;
	size_t length = 0;
	FILE* output = open_memstream(&text, &length);
	Require(output != nullptr, "the output can be opened");
	PrintDecodedMessage(output, copy, json);
	std::fclose(output);
	std::string shown(text, length);
	std::free(text);
	return shown;
}

// What show prints from the file's bytes, as the command prints them.
std::string
PrintedFromBytes(const std::vector<char>& bytes, bool json)
{
	char* text = nullptr;
	size_t length = 0;
	FILE* output = open_memstream(&text, &length);
	Require(output != nullptr, "the output can be opened");
	DecodeFailure failure;
	Require(PrintSettingsBytes(output, bytes, json, &failure), "show reads what decodes");
	std::fclose(output);
	std::string shown(text, length);
	std::free(text);
	return shown;
}

} // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::vector<char> bytes(data, data + size);
	DecodedMessage decoded;
	DecodeFailure failure;
	if (!DecodeMessage(bytes, &decoded, &failure)) {
		Require(!failure.reason.empty(), "a failure has a reason");
		return 0;
	}

	std::string text = Shown(decoded, false);
	Require(!text.empty(), "show prints a message");
	std::string json = Shown(decoded, true);
	// A message held as vorn writes it prints from its bytes, as its decoding prints.
	Require(PrintedFromBytes(bytes, false) == text, "show prints the bytes as the message", text);
	Require(PrintedFromBytes(bytes, true) == json, "dump prints the bytes as the message", json);

	BPrivate::OldFormBuilder flattened;
	JsonProblem problem;
	Require(FlattenJson(json, &flattened, &problem), "load takes what dump printed",
		std::to_string(problem.line) + ":" + std::to_string(problem.column) + ": " + problem.reason
			+ "\n" + json);
	std::vector<uint8> written(flattened.Bytes().begin(), flattened.Bytes().end());
	BMessage loaded;
	Require(BPrivate::unflatten_message(written.data(), written.size(), &loaded, nullptr) == B_OK,
		"what load writes reads back", json);
	Require(BPrivate::messages_equal(loaded, decoded.message),
		"load gives back the fields, types and values", json);

	std::vector<uint8> original = FlattenedBytes(decoded.message);
	Require(written == original, "load writes what vorn writes for the message", json);
	// So a file that holds the message as vorn writes it comes back byte for byte.
	if (original.size() == decoded.messageSize
		&& std::equal(original.begin(), original.end(), data))
		Require(decoded.form == BPrivate::MessageForm::kOldLittleEndian, "vorn writes one form");
	return 0;
}
