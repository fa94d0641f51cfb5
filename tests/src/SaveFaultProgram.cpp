// A settings operation in a program of its own, for tests that inject faults into its system
// calls from outside:
//   SaveFaultProgram seed DIRECTORY   stores the field "kept" in DIRECTORY/test.settings
//   SaveFaultProgram add DIRECTORY    adds the field "new" with a fresh object
// Prints the operation's result code.
//   SaveFaultProgram has DIRECTORY    prints which of "kept" and "new" the file holds
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include <Message.h>

#include <vorn/Save.h>

namespace {

int
PrintFields(const char* directory)
{
	std::ifstream file(std::string(directory) + "/test.settings", std::ios::binary);
	std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	BMessage message;
	if (message.Unflatten(bytes.data(), ssize_t(bytes.size())) != B_OK) {
		std::printf("unreadable\n");
		return 0;
	}
	std::string fields;
	for (const char* name : {"kept", "new"}) {
		if (message.HasString(name))
			fields += fields.empty() ? name : std::string(" ") + name;
	}
	std::printf("%s\n", fields.c_str());
	return 0;
}

} // namespace

int
main(int argc, char** argv)
{
	if (argc == 3 && std::strcmp(argv[1], "has") == 0)
		return PrintFields(argv[2]);
	if (argc != 3 || (std::strcmp(argv[1], "seed") != 0 && std::strcmp(argv[1], "add") != 0)) {
		std::fprintf(stderr, "usage: SaveFaultProgram seed|add|has DIRECTORY\n");
		return 2;
	}
	bool seed = std::strcmp(argv[1], "seed") == 0;
	MSave save("fault");
	int32 result = save.AddString(BPath(argv[2]), "test.settings", seed ? "kept" : "new",
		"value", true);
	std::printf("%d\n", int(result));
	return 0;
}
