// The vorn demo: keeps a launch count and the last text it was given in a settings file, and
// prints what it read and wrote.
//
//   vorn-demo [--settings DIRECTORY] [TEXT]
#include <cstdio>
#include <cstring>
#include <string>

#include <Path.h>
#include <String.h>

#include <vorn/Save.h>

#include "SettingsLocation.h"

namespace {

const char* kSettingsFile = "demo.settings";
const char* kDefaultText = "Hello from vorn";

int
Usage(FILE* stream, int exitCode)
{
	std::fprintf(stream, "usage: vorn-demo [--settings DIRECTORY] [TEXT]\n");
	return exitCode;
}

} // namespace

int
main(int argc, char** argv)
{
	std::string directory;
	const char* text = kDefaultText;
	for (int i = 1; i < argc; i++) {
		if (std::strcmp(argv[i], "--help") == 0)
			return Usage(stdout, 0);
		if (std::strcmp(argv[i], "--settings") == 0) {
			if (++i == argc)
				return Usage(stderr, 2);
			directory = argv[i];
		} else if (argv[i][0] == '-' && argv[i][1] != '\0') {
			return Usage(stderr, 2);
		} else {
			text = argv[i];
		}
	}
	if (directory.empty())
		directory = DefaultSettingsDirectory();
	if (directory.empty() || !MakeDirectories(directory)) {
		std::fprintf(stderr, "vorn-demo: cannot use the settings directory \"%s\"\n",
			directory.c_str());
		return 1;
	}

	BPath settings(directory.c_str());
	MSave save("vorn-demo");

	float launches = 0;
	save.FindFloat(settings, kSettingsFile, "launches", &launches, 0);
	BString lastText;
	status_t status = save.FindString(settings, kSettingsFile, "last text", &lastText, "");
	if (status != B_OK) {
		std::fprintf(stderr, "vorn-demo: cannot read %s/%s: %s\n", directory.c_str(),
			kSettingsFile, status_string(status));
		return 1;
	}

	launches += 1;
	status = save.AddFloat(settings, kSettingsFile, "launches", launches, true);
	if (status == B_OK)
		status = save.AddString(settings, kSettingsFile, "last text", text, true);
	if (status != B_OK) {
		std::fprintf(stderr, "vorn-demo: cannot write %s/%s: %s\n", directory.c_str(),
			kSettingsFile, status_string(status));
		return 1;
	}

	std::printf("settings: %s/%s\n", directory.c_str(), kSettingsFile);
	std::printf("launch %g; last text \"%s\", now \"%s\"\n", launches, lastText.String(), text);
	return 0;
}
