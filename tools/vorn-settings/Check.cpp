/*
 * Runs the check command: it reads the one file named, decodes it as a message, and prints either
 * its form and size or why that failed. The arguments are judged before the file is read, so wrong
 * usage is reported as such even when the file is missing too.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "Arguments.h"
#include "Commands.h"
#include "Program.h"
#include "SettingsFile.h"

namespace {

const char kCheckHelp[]
	= "Usage: vorn-settings check FILE\n"
	  "\n"
	  "Checks that FILE starts with a readable message. Bytes after the message, left by\n"
	  "an earlier and longer one, are allowed. On success prints the form and size; on\n"
	  "failure prints one line to standard error with the offset of the damage and what\n"
	  "was wrong, such as\n"
	  "  vorn-settings: app.settings: offset 24: field name runs past the end\n"
	  "\n"
	  "Exit status: 0 readable, 1 missing, unreadable or not a message, 2 wrong usage.\n";

} // namespace

int
CheckCommand(int count, char** arguments)
{
	ArgumentList list;
	std::string problem;
	// With no options defined, any option other than --help and -h is refused.
	if (!list.Parse(count, arguments, {}, &problem))
		return UsageError("check", problem);
	// Help is looked at before the positionals are counted, so "check --help" works without a
	// file.
	if (list.WantsHelp()) {
		std::fputs(kCheckHelp, stdout);
		return FinishOutput(kExitSuccess);
	}
	if (list.Positionals().size() != 1) {
		return UsageError("check",
			list.Positionals().empty() ? "a settings file is needed"
									   : "only one settings file is checked at a time");
	}

	std::string path(list.Positionals()[0]);
	std::vector<char> bytes;
	std::string error;
	if (!ReadSettingsFile(path, &bytes, &error)) {
		PrintError(ShownPath(path), error);
		return kExitFailure;
	}
	DecodedMessage decoded;
	DecodeFailure failure;
	if (!DecodeMessage(bytes, &decoded, &failure)) {
		PrintError(ShownPath(path), DescribeFailure(failure));
		return kExitFailure;
	}

	std::printf("%s: readable, %s, %zu bytes", ShownPath(path).c_str(),
		BPrivate::message_form_name(decoded.form), decoded.messageSize);
	// Bytes after the message are mentioned in the output and still count as success.
	if (decoded.trailingBytes > 0) {
		std::printf(", %zu byte%s after the message", decoded.trailingBytes,
			decoded.trailingBytes == 1 ? "" : "s");
	}
	std::printf("\n");
	return FinishOutput(kExitSuccess);
}
