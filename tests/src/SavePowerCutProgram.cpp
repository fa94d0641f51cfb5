// One settings call in a program of its own, for the power-cut test to record with strace:
//   SavePowerCutProgram DIRECTORY float NAME VALUE         AddFloat, replacing
//   SavePowerCutProgram DIRECTORY string NAME LENGTH CHAR  AddString of LENGTH times CHAR
//   SavePowerCutProgram DIRECTORY find NAME                FindFloat of NAME, default 0.5
// on DIRECTORY/test.settings. Exits 0 when the call returned B_OK.
#include <cstdlib>
#include <cstring>
#include <string>

#include <vorn/Save.h>

int
main(int argc, char** argv)
{
	if (argc < 4)
		return 2;
	BPath directory(argv[1]);
	const char* kind = argv[2];
	const char* name = argv[3];
	MSave save("power cut");
	int32 result;
	if (std::strcmp(kind, "float") == 0 && argc == 5)
		result
			= save.AddFloat(directory, "test.settings", name, std::strtof(argv[4], nullptr), true);
	else if (std::strcmp(kind, "string") == 0 && argc == 6) {
		std::string value(size_t(std::atoi(argv[4])), argv[5][0]);
		result = save.AddString(directory, "test.settings", name, value.c_str(), true);
	} else if (std::strcmp(kind, "find") == 0 && argc == 4) {
		float value = 0;
		save.FindFloat(directory, "test.settings", name, &value, 0.5f);
		// The call itself has no result to give: the file says whether it read.
		result = B_OK;
	} else
		return 2;
	return result == B_OK ? 0 : 1;
}
