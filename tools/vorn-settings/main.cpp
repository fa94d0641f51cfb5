// vorn-settings: shows, checks and edits settings files, each holding one flattened message.
//
//   vorn-settings show [--json] FILE
//   vorn-settings get FILE NAME [INDEX]
//   vorn-settings set FILE NAME [--index N | --append] --TYPE VALUE
//   vorn-settings remove FILE NAME
//   vorn-settings check FILE
//   vorn-settings list [--types] FILE
//   vorn-settings dump FILE
//   vorn-settings load FILE < JSON
//
// Exit status: 0 success, 1 a problem with a file or its data, 2 wrong usage.
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "Commands.h"
#include "Program.h"

namespace {

// This text, kCommands and the message for a missing command in Run each list the commands
// separately, so a new command has to be added to all three.
const char kHelp[]
	= "Usage: vorn-settings COMMAND [ARGUMENTS]\n"
	  "\n"
	  "Shows, checks and edits settings files: files holding one flattened message, in\n"
	  "the old form of either byte order or in the newer native form.\n"
	  "\n"
	  "Commands:\n"
	  "  show [--json] FILE        the message's form, what code and fields with their values\n"
	  "  get FILE NAME [INDEX]     one value of a field, bare\n"
	  "  set FILE NAME [--index N | --append] --TYPE VALUE\n"
	  "                            add or replace a field's first value (or value N, or add\n"
	  "                            one); TYPE: bool, int8, int16, int32, int64, uint8 ...\n"
	  "                            uint64, float, double, point, rect, colour, string\n"
	  "  remove FILE NAME          remove a field\n"
	  "  check FILE                whether the file holds a readable message, and if not\n"
	  "                            where and why not\n"
	  "  list [--types] FILE       the field names, one a line\n"
	  "  dump FILE                 the message as JSON (show --json)\n"
	  "  load FILE < JSON          write the message that JSON from dump describes\n"
	  "\n"
	  "'vorn-settings COMMAND --help' tells more about each. set, remove and load write\n"
	  "the old little-endian form, replacing the file whole and at once. FILE - reads\n"
	  "standard input for show, get, dump, check and list.\n"
	  "\n"
	  "Options:\n"
	  "  -h, --help     this help\n"
	  "  --version      the program's version\n"
	  "\n"
	  "Exit status: 0 success, 1 a problem with a file or its data, 2 wrong usage.\n";

struct Command {
	std::string_view name;
	// Receives only what follows the command's name, and its result becomes the program's exit
	// status.
	int (*run)(int count, char** arguments);
};

// Searched from the top by exact name. Run handles "help" and the options it knows before looking
// here, so an entry under one of those names would never be reached.
const Command kCommands[] = {
	{"show", ShowCommand},
	{"get", GetCommand},
	{"set", SetCommand},
	{"remove", RemoveCommand},
	{"check", CheckCommand},
	{"list", ListCommand},
	{"dump", DumpCommand},
	{"load", LoadCommand},
};

int
Run(int count, char** arguments)
{
	// The first argument is the program's own name, so a count of 2 is the least that holds a
	// command.
	if (count < 2)
		return UsageError({},
			"a command is needed: show, get, set, remove, check, list, dump or load");

	std::string_view name = arguments[1];
	if (name == "--help" || name == "-h" || name == "help") {
		// "help get" runs the get command as if "get --help" had been typed, so each command keeps
		// its own help text. Only the word "help" does this: "--help get" prints the general help.
		if (name == "help" && count > 2) {
			// A writable array, since run takes char** and a string literal cannot be passed as
			// char*. It outlives the call, which is made within this block.
			char help[] = "--help";
			char* helpArguments[] = {help};
			for (const Command& command : kCommands) {
				if (command.name == arguments[2])
					return command.run(1, helpArguments);
			}
			return UsageError({}, "unknown command '" + std::string(arguments[2]) + "'");
		}
		std::fputs(kHelp, stdout);
		return FinishOutput(kExitSuccess);
	}
	if (name == "--version") {
		std::printf("%s %s\n", kProgramName, VORN_VERSION);
		return FinishOutput(kExitSuccess);
	}

	for (const Command& command : kCommands) {
		// Skips the program's and the command's names: for "vorn-settings get FILE NAME" the count
		// of 4 becomes 2, and arguments[0] is FILE.
		if (command.name == name)
			return command.run(count - 2, arguments + 2);
	}
	// A lone "-" has size 1 and is reported as an unknown command, not as an option.
	if (name.size() > 1 && name[0] == '-')
		return UsageError({}, "unknown option '" + std::string(name) + "'");
	return UsageError({}, "unknown command '" + std::string(name) + "'");
}

} // namespace

int
main(int argc, char** argv)
{
	try {
		// Exceptions that leave a command end here, so they give a message and a failure status
		// instead of terminating the program. std::bad_alloc derives from std::exception, so its
		// handler must come first to be reached.
		return Run(argc, argv);
	} catch (const std::bad_alloc&) {
		PrintError("error", "out of memory");
	} catch (const std::exception& exception) {
		PrintError("error", exception.what());
	}
	return kExitFailure;
}
