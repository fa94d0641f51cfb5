// The vorn demo: the library's main job in one program. It opens a window with a picture,
// keeps a launch count and the last text shown in a settings file, moves the pointer over the
// window, shows a help bubble there, and writes the screen to a PNG file. On an X display the
// window and the bubble are on the real screen, and --hold keeps them there a while; closing the
// window (through the window manager) ends the program, held or not.
//
//   vorn-demo [--settings DIRECTORY] [--output FILE] [--hold SECONDS] [--help | --version]
//             [TEXT]
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <Application.h>
#include <BitmapFile.h>
#include <InterfaceDefs.h>
#include <OS.h>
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

const char* kProgramName = "vorn-demo";
const char* kSettingsFile = "demo.settings";
const char* kDefaultText = "Hello from vorn";
const char* kDefaultOutput = "vorn-demo.png";
const BRect kWindowFrame(212, 160, 811, 559);
const BPoint kPointer(kWindowFrame.left + 330, kWindowFrame.top + 250);
const rgb_color kDesktopColor = {51, 102, 152, 255};
// A day: a longer hold is surely a typing mistake.
const double kLongestHold = 24 * 3600;

struct Options {
	std::string settingsDirectory;
	std::string output = kDefaultOutput;
	std::string text = kDefaultText;
	double holdSeconds = 0;
};

// A number of seconds from 0 to kLongestHold, nothing else around it.
bool
ParseSeconds(const char* text, double* seconds)
{
	char* end = nullptr;
	errno = 0;
	double value = std::strtod(text, &end);
	if (end == text || *end != '\0' || errno != 0 || !std::isfinite(value) || value < 0
		|| value > kLongestHold) {
		return false;
	}
	*seconds = value;
	return true;
}

// An option that takes a value, as "--name VALUE" or "--name=VALUE". Its setter gives false
// for a value it cannot use.
struct ValueOption {
	const char* name;
	const char* valueName;
	const char* help;
	bool (*set)(Options& options, const char* value);
};

const ValueOption kValueOptions[] = {
	{"--settings", "DIRECTORY", "keep the settings in DIRECTORY (default ~/.config/vorn)",
		[](Options& options, const char* value) {
			options.settingsDirectory = value;
			return value[0] != '\0';
		}},
	{"--output", "FILE", "write the screen to FILE (default vorn-demo.png)",
		[](Options& options, const char* value) {
			options.output = value;
			return value[0] != '\0';
		}},
	{"--hold", "SECONDS", "keep the window and the bubble up so long (default 0)",
		[](Options& options, const char* value) {
			return ParseSeconds(value, &options.holdSeconds);
		}},
};

int
Usage()
{
	std::printf("usage: %s [OPTION]... [TEXT]\n"
				"Shows a help bubble with TEXT (default \"%s\") over a window, writes the\n"
				"screen to a PNG file and counts the launches that finished in %s\n"
				"($XDG_CONFIG_HOME/vorn or ~/.config/vorn unless --settings says otherwise).\n\n",
		kProgramName, kDefaultText, kSettingsFile);
	for (const ValueOption& option : kValueOptions) {
		std::string head = std::string(option.name) + " " + option.valueName;
		std::printf("  %-20s  %s\n", head.c_str(), option.help);
	}
	std::printf("  %-20s  %s\n  %-20s  %s\n", "--help", "this help", "--version",
		"the program's version");
	return 0;
}

int
UsageError(const std::string& problem)
{
	std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", kProgramName, problem.c_str(), kProgramName);
	return 2;
}

// Parses the command line; gives -1 to go on, or the exit code.
int
ParseOptions(int argc, char** argv, Options& options)
{
	bool textGiven = false;
	bool optionsEnded = false;
	for (int i = 1; i < argc; i++) {
		std::string argument = argv[i];
		if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
			if (textGiven)
				return UsageError("extra argument \"" + argument + "\" (one TEXT only: quote it)");
			options.text = argument;
			textGiven = true;
			continue;
		}
		if (argument == "--") {
			optionsEnded = true;
			continue;
		}
		if (argument == "--help" || argument == "-h")
			return Usage();
		if (argument == "--version") {
			std::printf("%s %s\n", kProgramName, VORN_VERSION);
			return 0;
		}

		std::string name = argument.substr(0, argument.find('='));
		const ValueOption* option = nullptr;
		for (const ValueOption& candidate : kValueOptions) {
			if (name == candidate.name)
				option = &candidate;
		}
		if (option == nullptr)
			return UsageError("unknown option " + name);
		const char* value;
		if (name.size() < argument.size())
			value = argv[i] + name.size() + 1;
		else if (i + 1 < argc)
			value = argv[++i];
		else
			return UsageError("option " + name + " needs a value");
		if (!option->set(options, value))
			return UsageError("invalid value \"" + std::string(value) + "\" for " + name);
	}
	return -1;
}

// The demo's settings: the launches that finished and the text of the last one.
class DemoSettings {
public:
	explicit DemoSettings(const Options& options) :
		fSave("vorn-demo"),
		fDirectory(options.settingsDirectory.empty() ? DefaultSettingsDirectory()
													 : options.settingsDirectory)
	{
	}

	// Reads what the finished launches left, creating the file when it is missing, and prints
	// it with this launch's number.
	bool Read(const std::string& text)
	{
		if (fDirectory.empty() || !MakeDirectories(fDirectory)) {
			std::fprintf(stderr, "%s: cannot use the settings directory \"%s\"\n", kProgramName,
				fDirectory.c_str());
			return false;
		}
		fSave.FindFloat(BPath(fDirectory.c_str()), kSettingsFile, "launches", &fLaunches, 0);
		BString lastText;
		status_t status = fSave.FindString(BPath(fDirectory.c_str()), kSettingsFile, "last text",
			&lastText, "");
		if (status != B_OK)
			return _Failed(status);
		std::printf("settings: %s/%s\n", fDirectory.c_str(), kSettingsFile);
		std::printf("launch %g; last text \"%s\", now \"%s\"\n", fLaunches + 1, lastText.String(),
			text.c_str());
		return true;
	}

	// Counts this launch, which finished, and remembers its text.
	bool CountLaunch(const std::string& text)
	{
		BPath directory(fDirectory.c_str());
		status_t status = fSave.AddFloat(directory, kSettingsFile, "launches", fLaunches + 1, true);
		if (status == B_OK) {
			status = fSave.AddString(directory, kSettingsFile, "last text", text.c_str(), true);
		}
		return status == B_OK || _Failed(status);
	}

private:
	bool _Failed(status_t status)
	{
		std::fprintf(stderr, "%s: cannot keep the settings in %s/%s: %s\n", kProgramName,
			fDirectory.c_str(), kSettingsFile, status_string(status));
		return false;
	}

	MSave fSave;
	std::string fDirectory;
	float fLaunches = 0;
};

// Lets the demo's thread wait until its hold runs out or the window is closed, whichever comes
// first. Any thread may close it.
class Hold {
public:
	void Close()
	{
		std::lock_guard<std::mutex> locker(fLock);
		fClosed = true;
		fChanged.notify_all();
	}

	// Whether the window was closed before seconds passed.
	bool Wait(double seconds)
	{
		std::unique_lock<std::mutex> locker(fLock);
		return fChanged.wait_for(locker, std::chrono::duration<double>(seconds),
			[this] { return fClosed; });
	}

private:
	std::mutex fLock;
	std::condition_variable fChanged;
	bool fClosed = false;
};

// The demo's window: the user closing it ends the program.
class DemoWindow : public BWindow {
public:
	explicit DemoWindow(Hold* hold) :
		BWindow(kWindowFrame, "vorn demo", B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL,
			B_NOT_RESIZABLE, B_ALL_WORKSPACES),
		fHold(hold)
	{
	}

	bool QuitRequested() override
	{
		fHold->Close();
		be_app_messenger.SendMessage(B_QUIT_REQUESTED);
		return true;
	}

private:
	Hold* fHold;
};

class DemoApplication : public BApplication {
public:
	explicit DemoApplication(const Options& options) :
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
		DemoSettings settings(fOptions);
		if (!settings.Read(fOptions.text))
			return 1;

		BScreen screen;
		screen.SetDesktopColor(kDesktopColor);

		BRect bounds = kWindowFrame.OffsetToCopy(0, 0);
		BWindow* window = new DemoWindow(&fHold);
		BitmapView* picture
			= new BitmapView(MakeDemoPicture(bounds), bounds, "picture", B_FOLLOW_ALL, B_WILL_DRAW);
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
		if (fOptions.holdSeconds > 0)
			fHold.Wait(fOptions.holdSeconds);
		delete bubble;
		if (status != B_OK) {
			std::fprintf(stderr, "%s: cannot write the screen to %s: %s\n", kProgramName,
				fOptions.output.c_str(), status_string(status));
			return 1;
		}
		BRect frame = screen.Frame();
		std::printf("screen: %s (%dx%d)\n", fOptions.output.c_str(), int(frame.Width() + 1),
			int(frame.Height() + 1));
		return settings.CountLaunch(fOptions.text) ? 0 : 1;
	}

	Options fOptions;
	Hold fHold;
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
		std::fprintf(stderr, "%s: cannot start the application: %s\n", kProgramName,
			status_string(application->InitCheck()));
		delete application;
		return 1;
	}
	application->Run();
	exitCode = application->ExitCode();
	delete application;
	return exitCode;
}
