#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <app/OldFormBuilder.h>

#include "Arguments.h"
#include "Commands.h"
#include "JsonMessage.h"
#include "Program.h"
#include "SettingsEdit.h"
#include "SettingsFile.h"

namespace {

const char kLoadHelp[]
	= "Usage: vorn-settings load FILE < JSON\n"
	  "\n"
	  "Writes FILE anew with the message that the JSON on standard input describes, in the\n"
	  "form that dump and show --json print: every field in order with its type and\n"
	  "values, nested messages, raw and unknown values as {\"hex\": \"...\"}, \"NaN\" and the\n"
	  "infinities. dump and then load give back the same file byte for byte when it was\n"
	  "in the old little-endian form as vorn writes it (bytes after the message aside);\n"
	  "from the other forms, the same fields, types, values and order.\n"
	  "\n"
	  "The JSON, at most 1536 MiB (the dump of any file of the largest size, 64 MiB,\n"
	  "whose fields hold no nested messages), is read and checked whole before FILE is\n"
	  "touched: a fault is reported with its line and column, and the file is left as it\n"
	  "was; so is it when the message would take more than 64 MiB, which no reader of\n"
	  "settings files takes.\n"
	  "The file is written as by set: in the old little-endian form, whole and at once,\n"
	  "keeping its mode, under the file's lock. A missing FILE is created; one that does\n"
	  "not hold a readable message is never overwritten.\n"
	  "\n"
	  "Exit status: 0 written, 1 the JSON does not describe a message or the file could\n"
	  "not be written, 2 wrong usage.\n";

// The JSON of a settings file is larger than the file: every value takes a line of its own,
// indented, and a value that only its bytes give back is written in hex. The most a byte of the
// file takes is 23 bytes of JSON, for a field of one-byte values shown as {"hex": "02"} (a bool
// other than 0 and 1, an unknown type of fixed size): ",\n", eight spaces and 13 characters.
// Every field and message adds less than that a byte, so that 24 times the largest file is
// room for the dump of any file whose values are no deeper than its own fields; each level of
// nested messages adds eight spaces a line.
//
// Input whose first character (past white space) starts no JSON value is refused at once, with
// the parser's own words, rather than read to the limit first (load < /dev/zero).
bool
RefusesJsonStart(std::string_view start, std::string* problem)
{
	size_t first = start.find_first_not_of(" \t\r\n");
	if (first == std::string_view::npos
		|| std::string_view("{[\"-0123456789tfn").find(start[first]) != std::string_view::npos) {
		return false;
	}
	size_t lineStart = start.rfind('\n', first);
	size_t line = size_t(std::count(start.begin(), start.begin() + ptrdiff_t(first), '\n')) + 1;
	size_t column = lineStart == std::string_view::npos ? first + 1 : first - lineStart;
	*problem = "line " + std::to_string(line) + ", column " + std::to_string(column)
		+ ": not a JSON value";
	return true;
}

constexpr ReadLimit kJsonLimit
	= {24 * kMaxSettingsFileSize, "more than load reads", &RefusesJsonStart};

} // namespace

int
LoadCommand(int count, char** arguments)
{
	ArgumentList list;
	std::string problem;
	if (!list.Parse(count, arguments, {}, &problem))
		return UsageError("load", problem);
	if (list.WantsHelp()) {
		std::fputs(kLoadHelp, stdout);
		return FinishOutput(kExitSuccess);
	}
	if (list.Positionals().size() != 1) {
		return UsageError("load",
			list.Positionals().empty() ? "the settings file to write is needed"
									   : "only one settings file is written");
	}
	std::string path(list.Positionals()[0]);
	if (path == kStandardInputPath)
		return UsageError("load", "the JSON comes on standard input; name the file to write");

	std::vector<char> text;
	std::string error;
	if (!ReadWholeFile(kStandardInputPath, &text, &error, kJsonLimit)) {
		PrintError("standard input", error + "; " + path + " left unchanged");
		return kExitFailure;
	}
	BPrivate::OldFormBuilder flattened;
	JsonProblem fault;
	if (!FlattenJson(std::string_view(text.data(), text.size()), &flattened, &fault)) {
		PrintError("standard input",
			"line " + std::to_string(fault.line) + ", column " + std::to_string(fault.column) + ": "
				+ fault.reason + "; " + path + " left unchanged");
		return kExitFailure;
	}
	// The JSON is not needed past here.
	std::vector<char>().swap(text);

	SettingsEdit edit;
	if (!edit.Open(path, true))
		return kExitFailure;
	return edit.SaveFlattened(flattened.Bytes());
}
