/// \file
/// BWindow: a rectangle on the screen that holds views, with its own message thread that draws
/// them.
///
/// A window is a looper: Lock and Unlock (nestable by one thread) guard it and its views, and
/// every call that reads or changes the window or its views is made with the window locked, as
/// on the platform; Show, Hide, Quit and Sync lock it themselves when the caller has not.
/// The window's thread, started by Run (or by the first Show), repaints the views when the
/// window is shown, resized or invalidated, with the window locked, and then puts the changed
/// area on screen. The object comes from new and is deleted by Quit.
///
/// The window is created hidden. Show and Hide nest as on the platform: Hide adds one to a hide
/// count and Show takes one off; the window is hidden while the count is above 0, so it starts
/// at 1. Windows shown later lie in front of those shown earlier.
///
/// A window of B_NO_BORDER_WINDOW_LOOK with B_AVOID_FOCUS (a help bubble's kind) is shown above
/// the others and never managed. On an X screen with a compositor (or under Xwayland) it is
/// shown with the alpha of its pixels, blended live over what lies behind it: its picture is
/// then premultiplied, and BScreen(window) says so (B_RGBA32, its copies clear).
#ifndef _WINDOW_H
#define _WINDOW_H

#include <memory>

#include <InterfaceDefs.h>
#include <Looper.h>
#include <Point.h>
#include <Rect.h>

class BView;

class B_EXPORT BWindow : public BLooper {
public:
	/// frame is the content area in screen coordinates, rounded to whole pixels; an invalid
	/// frame is taken as (left, top, left, top). The window registers with the application when
	/// there is one. title may be null (an empty title).
	BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
		uint32 workspace = B_CURRENT_WORKSPACE);
	BWindow(BRect frame, const char* title, window_type type, uint32 flags,
		uint32 workspace = B_CURRENT_WORKSPACE);
	/// Takes the window off the screen and deletes its views. Use Quit rather than delete.
	virtual ~BWindow();

	/// Run (BLooper's) starts the window's message thread; the window stays hidden.
	/// Takes the window off the screen, ends its thread and deletes the window.
	void Quit() override;

	/// Show takes one off the hide count and, when it reaches 0, puts the window in front of
	/// the others and has its thread paint it (the screen shows it once that is done; Sync waits
	/// for it). The first Show of a window whose thread never ran calls Run. Hide adds one to the
	/// count and takes the window off the screen at once.
	virtual void Show();
	virtual void Hide();
	bool IsHidden() const;

	/// (0, 0, width, height).
	BRect Bounds() const;
	/// The content area in screen coordinates: as asked, or as the user last moved or resized
	/// the window on the screen (through a window manager, which draws its decoration around
	/// it). The window's thread takes the user's frame as ResizeTo and MoveTo take theirs.
	BRect Frame() const;
	/// Sizes are right − left and bottom − top, rounded to whole pixels and at least 0. The top
	/// views follow their resizing modes; newly exposed parts are repainted.
	void ResizeTo(float width, float height);
	void ResizeBy(float dx, float dy);
	/// Positions are rounded to whole pixels; a window may lie partly or wholly off the screen.
	void MoveBy(float dx, float dy);
	void MoveTo(BPoint where);
	void MoveTo(float x, float y);

	/// Adds view as a top view (its frame in window coordinates), before the top view before
	/// (at the end when null). Refused for a null view or one attached elsewhere.
	void AddChild(BView* view, BView* before = nullptr);
	/// Detaches a top view with its children; false when view is not one.
	bool RemoveChild(BView* view);
	int32 CountChildren() const;
	BView* ChildAt(int32 index) const;
	/// The first view of that name in the window, at any depth; null if none.
	BView* FindView(const char* name) const;

	const char* Title() const;
	void SetTitle(const char* title);
	window_look Look() const;
	window_feel Feel() const;
	uint32 Flags() const;
	uint32 Workspaces() const;

	/// Flush passes what the views drew outside an update on to the screen without waiting. Sync
	/// returns once the screen shows everything the window was told before the call: repaints it
	/// was asked for and drawing done. With the caller holding the window's lock, Sync does the
	/// pending work itself; otherwise the window's thread does it and Sync waits for it.
	void Flush();
	void Sync();
	/// Repaints what is pending now, on the calling thread; call with the window locked.
	void UpdateIfNeeded();

	void DispatchMessage(BMessage* message, BHandler* handler) override;

	/// The window's state; private to the platform.
	class State;

protected:
	void LoopEnded() override;

private:
	// The screen that shows the window asks how it is shown.
	friend class BScreen;

	std::unique_ptr<State> fWindowState;
};

#endif
