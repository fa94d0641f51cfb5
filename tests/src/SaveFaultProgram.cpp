// A settings operation in a program of its own, for tests that inject faults into its system
// calls from outside:
//   SaveFaultProgram seed DIRECTORY   stores the field "kept" in DIRECTORY/test.settings
//   SaveFaultProgram add DIRECTORY    adds the field "new" with a fresh object
//   SaveFaultProgram long DIRECTORY   adds "new" with a value longer than a memory page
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
	std::string mode = argc == 3 ? argv[1] : "";
	if (mode != "seed" && mode != "add" && mode != "long") {
		std::fprintf(stderr, "usage: SaveFaultProgram seed|add|long|has DIRECTORY\n");
		return 2;
	}
	std::string value = mode == "long" ? std::string(10000, 'v') : "value";
	MSave save("fault");
	int32 result = save.AddString(BPath(argv[2]), "test.settings", mode == "seed" ? "kept" : "new",
		value.c_str(), true);
	std::printf("%d\n", int(result));
	return 0;
}
