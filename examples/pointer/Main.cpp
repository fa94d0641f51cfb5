// A window with a picture in a BitmapView, and a help bubble that follows the pointer across
// it, saying where the pointer is. The headless display has no user to move the pointer, so
// the program moves it along a diagonal itself.
//
//   vorn-example-pointer [SCREEN.png]
#include <cstdio>

#include <Application.h>
#include <Bitmap.h>
#include <BitmapFile.h>
#include <Errors.h>
#include <InterfaceDefs.h>
#include <Screen.h>
#include <View.h>
#include <Window.h>

#include <vorn/Bitmap.h>
#include <vorn/Bubble.h>

namespace {

const BRect kFrame(100, 100, 419, 339);
const int kSteps = 4;

// Stripes of colour, written straight into the bitmap's rows.
BBitmap*
MakePicture(BRect bounds)
{
	BBitmap* bitmap = new BBitmap(bounds, B_RGB32);
	uint8* row = static_cast<uint8*>(bitmap->Bits());
	for (int32 y = 0; y <= int32(bounds.bottom); y++, row += bitmap->BytesPerRow()) {
		for (int32 x = 0; x <= int32(bounds.right); x++) {
			uint8* pixel = row + 4 * x;
			pixel[0] = uint8(255 * y / bounds.bottom);
			pixel[1] = uint8((x / 40) % 2 == 0 ? 200 : 120);
			pixel[2] = uint8(255 * x / bounds.right);
			pixel[3] = 255;
		}
	}
	return bitmap;
}

class PointerApplication : public BApplication {
public:
	explicit PointerApplication(const char* output) :
		BApplication("application/x-vnd.vorn-example-pointer"),
		fOutput(output)
	{
	}

	void ReadyToRun() override
	{
		BRect bounds = kFrame.OffsetToCopy(0, 0);
		BWindow* window = new BWindow(kFrame, "pointer", B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL,
			B_NOT_RESIZABLE, B_ALL_WORKSPACES);
		window->Lock();
		window->AddChild(
			new BitmapView(MakePicture(bounds), bounds, "picture", B_FOLLOW_ALL, B_WILL_DRAW));
		window->Unlock();
		window->Show();

		// Each Show puts the bubble beside the pointer where it is now, with the new text.
		MBubble* bubble = new MBubble("pointer", "");
		for (int step = 0; step <= kSteps; step++) {
			BPoint where(kFrame.left + kFrame.Width() * step / kSteps,
				kFrame.top + kFrame.Height() * step / kSteps);
			set_mouse_position(int32(where.x), int32(where.y));
			char text[64];
			std::snprintf(text, sizeof(text), "pointer at %d, %d", int(where.x), int(where.y));
			bubble->Hide();
			bubble->SetText(text);
			bubble->Show();
		}
		BScreen().WaitForRetrace();
		if (fOutput != nullptr && write_screen_png(fOutput) != B_OK) {
			std::fprintf(stderr, "vorn-example-pointer: cannot write %s\n", fOutput);
			fExitCode = 1;
		}
		delete bubble;
		Quit();
	}

	int fExitCode = 0;

private:
	const char* fOutput;
};

} // namespace

int
main(int argc, char** argv)
{
	if (argc > 2) {
		std::fprintf(stderr, "usage: vorn-example-pointer [SCREEN.png]\n");
		return 2;
	}
	PointerApplication application(argc == 2 ? argv[1] : nullptr);
	if (application.InitCheck() != B_OK)
		return 1;
	application.Run();
	return application.fExitCode;
}
