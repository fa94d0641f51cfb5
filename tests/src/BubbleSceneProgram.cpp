// One bubble scene in a program of its own, so that the same scene can be had from the headless
// display and from an X server and the two screens compared:
//   BubbleSceneProgram headless|x11 X Y TEXT OUTPUT [LEFT TOP RIGHT BOTTOM RED GREEN BLUE]
// Sets the desktop colour, on the headless display puts a window of the colour at the frame
// given (on an X server the test puts another application's window there), moves the pointer
// to (X, Y), shows a bubble with TEXT, and writes the screen to OUTPUT. The bubble prints its
// trace line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <Application.h>
#include <BitmapFile.h>
#include <InterfaceDefs.h>
#include <Screen.h>
#include <View.h>
#include <Window.h>

#include <vorn/Bubble.h>

namespace {

const rgb_color kDesktop = {60, 90, 120, 255};

int
Run(int argc, char** argv)
{
	BScreen screen;
	screen.SetDesktopColor(kDesktop);

	BWindow* backdrop = nullptr;
	if (argc == 13 && std::strcmp(argv[1], "headless") == 0) {
		BRect frame(std::atof(argv[6]), std::atof(argv[7]), std::atof(argv[8]), std::atof(argv[9]));
		backdrop = new BWindow(frame, "backdrop", B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0,
			B_CURRENT_WORKSPACE);
		BView* view = new BView(frame.OffsetToCopy(0, 0), "colour", B_FOLLOW_ALL, 0);
		view->SetViewColor(make_color(uint8(std::atoi(argv[10])), uint8(std::atoi(argv[11])),
			uint8(std::atoi(argv[12]))));
		backdrop->Lock();
		backdrop->AddChild(view);
		backdrop->Unlock();
		backdrop->Show();
		backdrop->Sync();
	}

	set_mouse_position(std::atoi(argv[2]), std::atoi(argv[3]));
	MBubble* bubble = new MBubble("scene", argv[4]);
	bubble->Show();
	screen.WaitForRetrace();
	status_t status = write_screen_png(argv[5]);
	delete bubble;
	if (backdrop != nullptr && backdrop->Lock())
		backdrop->Quit();
	if (status != B_OK) {
		std::fprintf(stderr, "BubbleSceneProgram: cannot write %s\n", argv[5]);
		return 1;
	}
	return 0;
}

} // namespace

int
main(int argc, char** argv)
{
	if ((argc != 6 && argc != 13)
		|| (std::strcmp(argv[1], "headless") != 0 && std::strcmp(argv[1], "x11") != 0)) {
		std::fprintf(stderr,
			"usage: BubbleSceneProgram headless|x11 X Y TEXT OUTPUT "
			"[LEFT TOP RIGHT BOTTOM RED GREEN BLUE]\n");
		return 2;
	}
	// Before the display is first used; the headless screen is the size of the tests' Xvfb.
	setenv("VORN_DISPLAY", argv[1], 1);
	setenv("VORN_SCREEN", "800x600", 1);
	BApplication* application = new BApplication("application/x-vnd.vorn-bubble-scene");
	int result = Run(argc, argv);
	application->Quit();
	delete application;
	return result;
}
