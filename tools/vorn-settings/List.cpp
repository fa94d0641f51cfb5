/*
 * Prints the field names of one settings file in a single pass. The arguments are checked first,
 * then the file is decoded whole, so a file that cannot be loaded ends the command before any name
 * is printed. FinishOutput has the last word on the exit status.
 */
#include <cstdio>
#include <string>

#include "Arguments.h"
#include "Commands.h"
#include "Program.h"
#include "SettingsFile.h"
#include "Values.h"

namespace {

const char kListHelp[]
	= "Usage: vorn-settings list [--types] FILE\n"
	  "\n"
	  "Prints the names of the message's fields, one a line, in the message's order.\n"
	  "A name that holds anything a terminal might act on is quoted as show quotes it.\n"
	  "FILE - reads standard input.\n"
	  "\n"
	  "  --types  each name followed by a tab and the field's type, as show names it\n"
	  "\n"
	  "Exit status: 0 listed, 1 the file is missing, unreadable or not a message,\n"
	  "2 wrong usage.\n";

} // namespace

int
ListCommand(int count, char** arguments)
{
	ArgumentList list;
	std::string problem;
	if (!list.Parse(count, arguments, {{"--types", false}}, &problem))
		return UsageError("list", problem);
	if (list.WantsHelp()) {
		std::fputs(kListHelp, stdout);
		return FinishOutput(kExitSuccess);
	}
	if (list.Positionals().size() != 1) {
		return UsageError("list",
			list.Positionals().empty() ? "a settings file is needed"
									   : "only one settings file is listed at a time");
	}

	DecodedMessage decoded;
	if (!LoadSettingsFile(std::string(list.Positionals()[0]), &decoded))
		return kExitFailure;
	bool types = list.Has("--types");
	for (const FieldInfo& field : ListFields(decoded.message)) {
		std::string line = DisplayName(field.name);
		if (types)
			line += "\t" + TypeText(field.type);
		line += '\n';
		// The result is not looked at here: a failed write sets the error indicator of stdout,
		// which FinishOutput reads once after the loop and turns into exit status 1.
		std::fwrite(line.data(), 1, line.size(), stdout);
	}
	return FinishOutput(kExitSuccess);
}
