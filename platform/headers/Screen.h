/// \file
/// BScreen: the display's screen, its size and colour space, its desktop colour, and copies of
/// what it shows.
///
/// Any thread may use its own BScreen; the display guards the screen with its own lock, so a
/// copy never catches a window half drawn onto it. There is one screen: 1024 × 768 in B_RGB32
/// unless VORN_SCREEN=WIDTHxHEIGHT gives another size when the display starts. The desktop is
/// (51, 102, 152) until SetDesktopColor changes it.
#ifndef _SCREEN_H
#define _SCREEN_H

#include <GraphicsDefs.h>
#include <Rect.h>
#include <SupportDefs.h>

class BBitmap;
class BWindow;

struct screen_id {
	int32 id;
};

inline constexpr screen_id B_MAIN_SCREEN_ID = {0};

class B_EXPORT BScreen {
public:
	/// The screen; there is only the main one, so other ids give an invalid BScreen.
	explicit BScreen(screen_id id = B_MAIN_SCREEN_ID);
	/// The screen that shows window: the main one, also for a null window. When the window is
	/// shown with alpha (a help bubble's kind of window, borderless and never the focus, on a
	/// screen whose compositor blends it over what lies behind it, live), this screen is the
	/// window's own surface: its colour space is B_RGBA32 and a B_RGBA32 copy of it is fully
	/// transparent (see ReadBitmap).
	explicit BScreen(BWindow* window);
	~BScreen();

	bool IsValid() const;
	/// B_OK, or B_BAD_VALUE for an invalid BScreen.
	status_t InitCheck() const;

	/// (0, 0, width − 1, height − 1); an invalid rectangle for an invalid BScreen.
	BRect Frame() const;
	/// B_RGB32; B_RGBA32 for the screen of a window shown with alpha; B_NO_COLOR_SPACE for an
	/// invalid BScreen.
	color_space ColorSpace() const;

	/// Copies the screen's pixels in area (screen coordinates, rounded to whole pixels; all of
	/// the screen when null) into bitmap, the area's top-left corner at the bitmap's (0, 0), as
	/// far as both reach; the rest of the bitmap keeps its pixels. Parts of the area off the
	/// screen come out opaque black (0, 0, 0, 255). A B_RGBA32 bitmap gets alpha 255. The
	/// display draws no pointer, so drawCursor changes nothing. Returns B_OK; B_BAD_VALUE for a
	/// null bitmap, an invalid area, a bitmap that failed InitCheck or one that is neither B_RGB32
	/// nor B_RGBA32, or an invalid BScreen; B_NOT_SUPPORTED from an X server that does not give
	/// its screen's pixels (Xwayland), the bitmap then holding the application's own windows over
	/// the desktop colour. On the screen of a window shown with alpha, a B_RGBA32 bitmap gets
	/// fully transparent pixels (0, 0, 0, 0) for the whole area, on the screen or off it: the
	/// compositor shows what lies behind the window, as it changes, and what is drawn over them
	/// with B_OP_ALPHA is the window's premultiplied picture; a B_RGB32 bitmap gets the screen's
	/// pixels as from any other BScreen.
	status_t ReadBitmap(BBitmap* bitmap, bool drawCursor = false, BRect* area = nullptr);
	/// A new bitmap of the area's size (the screen's when null) in the screen's colour space,
	/// filled as ReadBitmap does. Returns B_OK with *bitmap set, which the caller deletes;
	/// B_BAD_VALUE for a null pointer or an invalid area, B_NO_MEMORY. *bitmap is untouched on
	/// failure.
	status_t GetBitmap(BBitmap** bitmap, bool drawCursor = false, BRect* area = nullptr);

	/// The colour under all windows; the alpha given is ignored (the desktop is opaque).
	/// makeDefault is accepted and ignored: nothing outlives the process.
	void SetDesktopColor(rgb_color color, bool makeDefault = true);
	rgb_color DesktopColor() const;

	/// Returns once every window's pending repaints, and the drawing done before the call, are on
	/// the screen. Windows whose thread never ran have nothing on screen and are not waited for.
	/// B_OK; B_TIMED_OUT when timeout (microseconds) passed first.
	status_t WaitForRetrace();
	status_t WaitForRetrace(bigtime_t timeout);

private:
	bool fValid;
	// The screen of a window shown with alpha.
	bool fTranslucent;
};

#endif
