// Which display the process gets: VORN_DISPLAY, $DISPLAY and whether its server answers.
#include "Display.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace BPrivate {

namespace {

// A plain pointer because the exit handler takes no argument; it is set before that handler is
// registered.
Display* sDefault = nullptr;

std::unique_ptr<DisplayBackend>
ConfiguredHeadlessBackend()
{
	int32 width = Display::kDefaultWidth;
	int32 height = Display::kDefaultHeight;
	const char* size = std::getenv("VORN_SCREEN");
	if (size != nullptr && !Display::ParseScreenSize(size, &width, &height)) {
		std::fprintf(stderr,
			"vorn: VORN_SCREEN=\"%s\" is not WIDTHxHEIGHT with sides of "
			"1 to %d pixels; the screen is %dx%d\n",
			size, int(Display::kMaxSide), int(Display::kDefaultWidth),
			int(Display::kDefaultHeight));
	}
	return make_headless_backend(width, height);
}

std::unique_ptr<DisplayBackend>
ChosenBackend()
{
	const char* choice = std::getenv("VORN_DISPLAY");
	bool wanted = false;
	if (choice != nullptr && choice[0] != '\0') {
		if (std::strcmp(choice, "headless") == 0)
			return ConfiguredHeadlessBackend();
		if (std::strcmp(choice, "x11") == 0) {
			wanted = true;
		} else {
			std::fprintf(stderr,
				"vorn: VORN_DISPLAY=\"%s\" is neither \"headless\" nor "
				"\"x11\"; choosing by $DISPLAY\n",
				choice);
		}
	}

	const char* name = std::getenv("DISPLAY");
	if (!wanted && (name == nullptr || name[0] == '\0'))
		return ConfiguredHeadlessBackend();
	std::string error;
	bool refused = false;
	std::unique_ptr<DisplayBackend> backend = make_x11_backend(nullptr, &error, &refused);
	if (backend != nullptr)
		return backend;
	// Chosen by $DISPLAY, a server that does not answer means no desktop; one that answers
	// but cannot be used is said, as when X11 was asked for.
	if (wanted) {
		std::fprintf(stderr, "vorn: VORN_DISPLAY=x11, but %s; using the headless display\n",
			error.c_str());
	} else if (refused) {
		std::fprintf(stderr, "vorn: %s; using the headless display\n", error.c_str());
	}
	return ConfiguredHeadlessBackend();
}

void
CloseDefault()
{
	sDefault->Backend().Close();
}

} // namespace

Display&
Display::Default()
{
	// Never deleted: windows may outlive static destruction at the end of the process. Its
	// backend lets go of the X server at exit, while the windows' objects may still be around.
	static Display* sDisplay = [] {
		// The initialiser of a function-local static runs once even when several threads arrive
		// together; the others wait for it.
		sDefault = new Display(ChosenBackend());
		std::atexit(CloseDefault);
		return sDefault;
	}();
	return *sDisplay;
}

bool
Display::ParseScreenSize(const char* text, int32* width, int32* height)
{
	if (text == nullptr)
		return false;
	int32 sides[2];
	const char* cursor = text;
	for (int32 i = 0; i < 2; i++) {
		if (i == 1) {
			if (*cursor != 'x' && *cursor != 'X')
				return false;
			cursor++;
		}
		int64 value = 0;
		const char* start = cursor;
		while (*cursor >= '0' && *cursor <= '9') {
			value = value * 10 + (*cursor - '0');
			// Tested after each digit, so value is at most 8192 before the next multiplication and
			// never exceeds 81929, however long the number.
			if (value > kMaxSide)
				return false;
			cursor++;
		}
		// Refuses a side without digits, as in "x600", and a zero side, as in "0x600".
		if (cursor == start || value < 1)
			return false;
		sides[i] = int32(value);
	}
	// "800x600" ends here at the terminator; "800x600 " is refused for its trailing space.
	if (*cursor != '\0')
		return false;
	*width = sides[0];
	*height = sides[1];
	return true;
}

} // namespace BPrivate
