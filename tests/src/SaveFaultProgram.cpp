// A settings operation in a program of its own, for tests that inject faults into its system
// calls from outside:
//   SaveFaultProgram seed DIRECTORY   stores the field "kept" in DIRECTORY/test.settings
//   SaveFaultProgram add DIRECTORY    adds the field "new" with a fresh object
// Prints the operation's result code.
#include <cstdio>
#include <cstring>

#include <vorn/Save.h>

int
main(int argc, char** argv)
{
	if (argc != 3 || (std::strcmp(argv[1], "seed") != 0 && std::strcmp(argv[1], "add") != 0)) {
		std::fprintf(stderr, "usage: SaveFaultProgram seed|add DIRECTORY\n");
		return 2;
	}
	bool seed = std::strcmp(argv[1], "seed") == 0;
	MSave save("fault");
	int32 result = save.AddString(BPath(argv[2]), "test.settings", seed ? "kept" : "new",
		"value", true);
	std::printf("%d\n", int(result));
	return 0;
}
