// X11Backend: the display on an X server, rootless: every window is an X window of its own on
// the user's screen, the pointer is the server's, and copies of the screen are the root
// window's pixels, other applications' windows included.
//
// One connection and one thread own all of Xlib: the backend's thread. Callers never touch the
// connection. What they ask is queued to that thread, in order, and the pixels they commit are
// copied into the backend's own picture of the window first, so a call returns after a copy in
// memory, never after a wait on the server. Only the questions (where the pointer is, what the
// screen shows, whether everything is on the screen) wait for the thread's answer, and never
// longer than a fixed time: a slow server costs an old answer, not a stuck window.
//
// The same thread reads the server's events: exposures repaint from the backend's picture, a
// window manager's close request calls the window's closeRequested, and a move or resize that
// the backend did not ask for (the user's, through the window manager) becomes the window's
// frame and calls its frameChanged. Before it reads the screen, it repaints what windows going
// away uncovered of ours, so that a bubble hidden and shown again is drawn over the window
// beneath, not over its old self.
//
// On a composited screen (a compositing manager owns _NET_WM_CM_S<screen>, or the server is
// Xwayland, whose Wayland compositor blends every window) that has a 32-bit visual with alpha, a
// popup window (no border, never the focus: a help bubble) is made with that visual and its
// pixels, premultiplied, are put with their alpha: the compositor shows what lies behind it
// through it, live. Every other window, and every window on a screen without a compositor, is
// opaque, of the screen's own visual.
//
// Large pictures and reads go through memory shared with the server (MIT-SHM) when the server
// is local and has it; small ones, like a help bubble, through the socket, which is as fast.
//
// The files: X11Backend.cpp (the calling side), X11BackendThread.cpp (the thread's loop and the
// server's events), X11Pixels.cpp and X11SharedMemory.cpp (pixels and the reads of the screen),
// X11Hints.cpp (what the window manager is told). Xlib is included by those sources only, through
// X11Connection.h.
#ifndef VORN_SERVER_X11_BACKEND_H
#define VORN_SERVER_X11_BACKEND_H

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "kernel/Timeout.h"
#include "render/PixelBuffer.h"
#include "server/DisplayBackend.h"

namespace BPrivate {

class X11Backend : public DisplayBackend {
public:
	// How long a question waits for the server.
	static constexpr bigtime_t kAnswerTimeout = 1000000;
	// How long the backend's thread, and a caller waiting for an answer, look for more work
	// before they sleep (microseconds).
	static constexpr bigtime_t kLookTime = 60;

	// The backend on the X server that displayName names (null: $DISPLAY); null, with the
	// reason in *error, when there is none or its screen is not 24-bit true colour (*refused
	// then true, when not null). Without sharedMemory every picture goes through the socket.
	static std::unique_ptr<X11Backend> Open(const char* displayName, std::string* error,
		bool sharedMemory = true, bool* refused = nullptr);
	~X11Backend() override;

	const char* Name() const override;
	IntRect Frame() const override;
	color_space ColorSpace() const override { return B_RGB32; }
	rgb_color DesktopColor() const override;
	void SetDesktopColor(rgb_color color) override;
	void GetPointer(int32* x, int32* y) override;
	void SetPointer(int32 x, int32 y) override;
	Window* CreateWindow(const IntRect& frame, rgb_color background,
		const WindowStyle& style) override;
	void DeleteWindow(Window* window) override;
	void SetWindowFrame(Window* window, const IntRect& frame) override;
	IntRect WindowFrame(const Window* window) const override;
	void SetWindowTitle(Window* window, const char* title) override;
	bool PresentsAlpha(const Window* window) const override;
	void Commit(Window* window, const PixelBufferView& picture, const IntRect& area,
		bool show) override;
	void BringToFront(Window* window) override;
	void HideWindow(Window* window) override;
	status_t ReadScreen(const IntRect& area, const PixelBufferView& destination) override;
	status_t Sync(bigtime_t timeout) override;
	void Close() override;

	// For tests and measurements: the X errors the process's connections received, the
	// requests this backend made that waited for the server's reply, and the X window of a
	// backend window (0 before the backend's thread made it), and whether large pictures still
	// go through shared memory.
	static uint64 ErrorCount();
	uint64 RoundTrips() const { return fRoundTrips.load(); }
	// How long a caller waits for its answer from now on (kAnswerTimeout unless set): a test of
	// a server that stopped answering need not wait out the whole second.
	void SetAnswerTimeout(bigtime_t timeout) { fAnswerTimeout.store(timeout); }
	bool SharesMemory() const;
	unsigned long WindowId(const Window* window) const;

private:
	struct Connection;
	struct X11Window;
	struct Answer;

	explicit X11Backend(std::unique_ptr<Connection> connection);

	// Queues job for the backend's thread: false once the backend is closed.
	bool _Queue(std::function<void()> job);
	// Queues job and waits for it to set the answer: false when it did not in time.
	bool _Ask(const std::shared_ptr<Answer>& answer, std::function<void()> job);
	// Has the backend's thread bring the X window up to date with what was asked of it.
	void _QueueUpdate(X11Window* window);

	// On the backend's thread.
	void _Run();
	void _SetHints(X11Window* window, const IntRect& frame, const std::string& title);
	void _ReadRoot(const IntRect& area, Answer* answer);
	void _Unreadable(const IntRect& area, PixelBuffer* pixels, Answer* answer);
	bool _Composited();
	void _PaintOwnWindows(const IntRect& area, const PixelBufferView& pixels);
	void _Update(X11Window* window);
	void _RepaintExposed();
	void _AwaitMaps(const Deadline& deadline);
	void _AwaitWithdrawal(X11Window* window, const Deadline& deadline);
	void _AskWhereFramed();
	// Reads the server's events until done() or deadline.
	void _ReadEventsUntil(const std::function<bool()>& done, const Deadline& deadline);
	void _HandleEvents();
	// The X window has frame (screen pixels) by the server's word: taken as the window's, and
	// the window told, unless it is what the backend asked for or a request of the backend's
	// is yet to go.
	void _Configured(X11Window* window, const IntRect& frame);
	// Asks the server where a window the window manager framed lies, and takes that.
	void _AskFramedPlace(X11Window* window);

	std::unique_ptr<Connection> fConnection;
	IntRect fFrame;

	// Guards the queue, the windows' wanted state, fDesktopColor and the pointer.
	mutable std::mutex fLock;
	std::condition_variable fThreadEnded;
	std::deque<std::function<void()>> fQueue;
	// Something was queued since the backend's thread last took the queue.
	std::atomic<bool> fQueued;
	bool fClosing;
	bool fCloseCalled;
	bool fEnded;
	rgb_color fDesktopColor;
	// Where the pointer was last seen or sent.
	int32 fPointerX;
	int32 fPointerY;
	// Taken while a closeRequested runs, and by DeleteWindow to see that none runs any more.
	std::mutex fCallbackLock;

	// The screen was composited when the backend's thread last asked (see Connection).
	std::atomic<bool> fComposited{false};
	std::atomic<uint64> fRoundTrips;
	std::atomic<bigtime_t> fAnswerTimeout{kAnswerTimeout};
	int fWakeFd;
	std::thread fThread;
};

} // namespace BPrivate

#endif
