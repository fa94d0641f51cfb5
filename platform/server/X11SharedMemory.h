// X11SharedMemory: one MIT-SHM segment that the X11 backend's thread shares with a local X
// server, through which large pictures are put and large areas of the screen read, instead of
// being copied through the connection's socket. Small ones gain nothing and go the usual way.
//
// The server reads a put from the segment after the request has left, so the segment is written
// again only once the server has answered a later request. The segment is marked for removal as
// soon as both sides have attached it: the system frees it when the connection closes, even
// after a crash.
//
// Used by the backend's thread alone. Brings Xlib's headers: include it after every other.
#ifndef VORN_SERVER_X11_SHARED_MEMORY_H
#define VORN_SERVER_X11_SHARED_MEMORY_H

#include <atomic>
#include <cstddef>

#include <SupportDefs.h>

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

namespace BPrivate {

class X11SharedMemory {
public:
	// Images smaller than this go through the socket (as fast for them, and no segment kept).
	static constexpr size_t kMinimumBytes = 64 * 1024;
	// Larger ones too: a segment never holds more than this.
	static constexpr size_t kMaximumBytes = 64 * 1024 * 1024;

	X11SharedMemory() = default;
	X11SharedMemory(const X11SharedMemory&) = delete;
	X11SharedMemory& operator=(const X11SharedMemory&) = delete;

	// Uses the segment on display only when wanted, the server has the extension, the
	// connection is local (a remote server cannot reach this machine's memory) and its pixels
	// are the backend's: 32 bits, blue first. roundTrips counts the requests that waited for the
	// server's reply.
	void Init(::Display* display, Visual* visual, int depth, bool wanted,
		std::atomic<uint64>* roundTrips);
	// Detaches the segment; before the connection closes.
	void Release();

	// Whether puts and reads may still go through shared memory: false when not wanted, not
	// possible, or once the server refused the segment.
	// Any thread may ask.
	bool IsUsable() const { return fUsable; }
	// Whether an image of width × height pixels is to go through shared memory.
	bool Wants(int32 width, int32 height) const;

	// The memory for an image of width × height pixels, rows of width × 4 bytes, free for
	// writing (the server is done with the last put), the segment grown when needed: null when
	// the image is too small or too large for shared memory, or the segment cannot be had.
	uint8* Pixels(int32 width, int32 height);
	// Waits for the server to be done with the last put, when it may not be.
	void Settle();
	// The same memory without a request to the server: null also when the segment is too small
	// or not settled.
	uint8* Ready(int32 width, int32 height) const;
	// Puts the image that Pixels gave into drawable at (x, y).
	void Put(Drawable drawable, GC gc, int x, int y, int32 width, int32 height);
	// Reads width × height pixels of drawable at (x, y) into the memory that Pixels gave:
	// false when the server could not.
	bool Get(Drawable drawable, int x, int y, int32 width, int32 height);

	// For the X error handler: whether the error is the server refusing to attach a segment,
	// which only means that shared memory is not to be had.
	static bool IsRefusal(const XErrorEvent* event);
	// Whether the error answers a read of the screen through the segment.
	static bool IsRead(const XErrorEvent* event);

private:
	bool _Grow(size_t bytes);
	void _Detach();
	XImage* _Image(int32 width, int32 height);

	::Display* fDisplay = nullptr;
	Visual* fVisual = nullptr;
	int fDepth = 0;
	std::atomic<uint64>* fRoundTrips = nullptr;
	std::atomic<bool> fUsable{false};
	XShmSegmentInfo fSegment = {};
	size_t fSize = 0;
	// A put was sent that the server may not have read yet.
	bool fBusy = false;
};

} // namespace BPrivate

#endif
