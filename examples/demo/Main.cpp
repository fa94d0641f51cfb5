// The vorn demo: the library's main job in one program. It opens a window with a picture,
// keeps a launch count and the last text shown in a settings file, moves the pointer over the
// window, shows a help bubble there, and writes the screen to a PNG file.
//
//   vorn-demo [--settings DIRECTORY] [--output FILE] [TEXT]
#include <cstdio>
#include <cstring>
#include <string>

#include <Application.h>
#include <BitmapFile.h>
#include <InterfaceDefs.h>
#include <Path.h>
#include <Screen.h>
#include <String.h>
#include <Window.h>

#include <vorn/Bitmap.h>
#include <vorn/Bubble.h>
#include <vorn/Save.h>

#include "DemoPicture.h"
#include "SettingsLocation.h"

namespace {

const char* kSettingsFile = "demo.settings";
const char* kDefaultText = "Hello from vorn";
const char* kDefaultOutput = "vorn-demo.png";
const BRect kWindowFrame(212, 160, 811, 559);
const BPoint kPointer(kWindowFrame.left + 330, kWindowFrame.top + 250);
const rgb_color kDesktopColor = {51, 102, 152, 255};

struct Options {
	std::string settingsDirectory;
	std::string output = kDefaultOutput;
	std::string text = kDefaultText;
};

int
Usage(FILE* stream, int exitCode)
{
	std::fprintf(stream, "usage: vorn-demo [--settings DIRECTORY] [--output FILE] [TEXT]\n"
		"Shows a help bubble with TEXT over a window, writes the screen to FILE\n"
		"(default %s) and keeps a launch count in DIRECTORY/%s\n"
		"(default $XDG_CONFIG_HOME/vorn or ~/.config/vorn).\n", kDefaultOutput, kSettingsFile);
	return exitCode;
}

// Parses the command line; gives -1 to go on, or the exit code.
int
ParseOptions(int argc, char** argv, Options& options)
{
	for (int i = 1; i < argc; i++) {
		const char* argument = argv[i];
		if (std::strcmp(argument, "--help") == 0)
			return Usage(stdout, 0);
		std::string* value = nullptr;
		if (std::strcmp(argument, "--settings") == 0)
			value = &options.settingsDirectory;
		else if (std::strcmp(argument, "--output") == 0)
			value = &options.output;
		if (value != nullptr) {
			if (i + 1 == argc)
				return Usage(stderr, 2);
			*value = argv[++i];
		} else if (argument[0] == '-' && argument[1] != '\0') {
			return Usage(stderr, 2);
		} else {
			options.text = argument;
		}
	}
	return -1;
}

// Counts this launch and remembers the text; prints what it read and wrote.
bool
KeepSettings(const Options& options)
{
	std::string directory = options.settingsDirectory.empty() ? DefaultSettingsDirectory()
		: options.settingsDirectory;
	if (directory.empty() || !MakeDirectories(directory)) {
		std::fprintf(stderr, "vorn-demo: cannot use the settings directory \"%s\"\n",
			directory.c_str());
		return false;
	}

	BPath settings(directory.c_str());
	MSave save("vorn-demo");
	float launches = 0;
	save.FindFloat(settings, kSettingsFile, "launches", &launches, 0);
	BString lastText;
	status_t status = save.FindString(settings, kSettingsFile, "last text", &lastText, "");
	if (status == B_OK) {
		launches += 1;
		status = save.AddFloat(settings, kSettingsFile, "launches", launches, true);
	}
	if (status == B_OK)
		status = save.AddString(settings, kSettingsFile, "last text", options.text.c_str(), true);
	if (status != B_OK) {
		std::fprintf(stderr, "vorn-demo: cannot keep the settings in %s/%s: %s\n",
			directory.c_str(), kSettingsFile, status_string(status));
		return false;
	}
	std::printf("settings: %s/%s\n", directory.c_str(), kSettingsFile);
	std::printf("launch %g; last text \"%s\", now \"%s\"\n", launches, lastText.String(),
		options.text.c_str());
	return true;
}

class DemoApplication : public BApplication {
public:
	explicit DemoApplication(const Options& options)
		:
		BApplication("application/x-vnd.vorn-demo"),
		fOptions(options)
	{
	}

	int ExitCode() const { return fExitCode; }

	void ReadyToRun() override
	{
		fExitCode = _Run();
		Quit();
	}

private:
	int _Run()
	{
		if (!KeepSettings(fOptions))
			return 1;

		BScreen screen;
		screen.SetDesktopColor(kDesktopColor);

		BRect bounds = kWindowFrame.OffsetToCopy(0, 0);
		BWindow* window = new BWindow(kWindowFrame, "vorn demo", B_TITLED_WINDOW_LOOK,
			B_NORMAL_WINDOW_FEEL, B_NOT_RESIZABLE, B_ALL_WORKSPACES);
		BitmapView* picture = new BitmapView(MakeDemoPicture(bounds), bounds, "picture",
			B_FOLLOW_ALL, B_WILL_DRAW);
		window->Lock();
		window->AddChild(picture);
		picture->ResizeToPreferred();
		window->Unlock();
		window->Show();
		window->Sync();

		set_mouse_position(int32(kPointer.x), int32(kPointer.y));
		MBubble* bubble = new MBubble("demo", fOptions.text.c_str());
		bubble->Show();
		screen.WaitForRetrace();

		status_t status = write_screen_png(fOptions.output.c_str());
		delete bubble;
		if (status != B_OK) {
			std::fprintf(stderr, "vorn-demo: cannot write %s: %s\n", fOptions.output.c_str(),
				status_string(status));
			return 1;
		}
		BRect frame = screen.Frame();
		std::printf("screen: %s (%dx%d)\n", fOptions.output.c_str(), int(frame.Width() + 1),
			int(frame.Height() + 1));
		return 0;
	}

	Options fOptions;
	int fExitCode = 1;
};

} // namespace

int
main(int argc, char** argv)
{
	Options options;
	int exitCode = ParseOptions(argc, argv, options);
	if (exitCode >= 0)
		return exitCode;

	DemoApplication* application = new DemoApplication(options);
	if (application->InitCheck() != B_OK) {
		std::fprintf(stderr, "vorn-demo: cannot start the application: %s\n",
			status_string(application->InitCheck()));
		delete application;
		return 1;
	}
	application->Run();
	exitCode = application->ExitCode();
	delete application;
	return exitCode;
}
