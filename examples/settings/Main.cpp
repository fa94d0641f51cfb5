// Settings alone: a program that keeps its preferences with MSave and opens no window.
//
//   vorn-example-settings DIRECTORY [THEME]
//
// Prints the volume, whether sound is on and the theme kept in DIRECTORY/example.settings, each
// made from its default on the first run; a THEME given is kept for the next run.
#include <cstdio>
#include <sys/stat.h>

#include <Errors.h>
#include <Path.h>
#include <String.h>

#include <vorn/Save.h>

int
main(int argc, char** argv)
{
	if (argc < 2 || argc > 3) {
		std::fprintf(stderr, "usage: vorn-example-settings DIRECTORY [THEME]\n");
		return 2;
	}
	mkdir(argv[1], 0755);
	BPath directory(argv[1]);
	const char* file = "example.settings";

	// Each call reads the file and writes it back, so every value is on disk when it returns.
	MSave settings("example");
	float volume = 0;
	bool sound = false;
	BString theme;
	settings.FindFloat(directory, file, "volume", &volume, 0.8f);
	settings.FindBool(directory, file, "sound", &sound, true);
	status_t status = settings.FindString(directory, file, "theme", &theme, "light");
	if (status == B_OK && argc == 3) {
		status = settings.AddString(directory, file, "theme", argv[2], true);
		theme = argv[2];
	}
	if (status != B_OK) {
		std::fprintf(stderr, "vorn-example-settings: %s/%s: %s\n", argv[1], file,
			status_string(status));
		return 1;
	}
	std::printf("volume %g, sound %s, theme %s\n", volume, sound ? "on" : "off", theme.String());
	return 0;
}
