#include "X11SharedMemory.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>

#include <X11/Xutil.h>

namespace BPrivate {

namespace {

// The extension's request code on the server, for the error handler; -1 before any.
std::atomic<int> sRequestCode{-1};
std::atomic<uint64> sRefusals{0};

// The extension's minor request codes of ShmAttach and ShmGetImage (X_ShmAttach, X_ShmGetImage
// in its protocol).
constexpr int kAttachRequest = 1;
constexpr int kGetImageRequest = 4;

// Segments grow in steps of this, so that a window growing a little needs no new one.
constexpr size_t kStep = 256 * 1024;

bool
IsLocal(::Display* display)
{
	sockaddr_storage address = {};
	socklen_t length = sizeof(address);
	sockaddr* name = reinterpret_cast<sockaddr*>(&address);
	return getsockname(ConnectionNumber(display), name, &length) == 0
		&& address.ss_family == AF_UNIX;
}

} // namespace

void
X11SharedMemory::Init(::Display* display, Visual* visual, int depth, bool wanted,
	std::atomic<uint64>* roundTrips)
{
	fDisplay = display;
	fVisual = visual;
	fDepth = depth;
	fRoundTrips = roundTrips;
	int requestCode;
	int eventBase;
	int errorBase;
	bool usable = wanted && XShmQueryExtension(display)
		&& XQueryExtension(display, "MIT-SHM", &requestCode, &eventBase, &errorBase)
		&& IsLocal(display) && ImageByteOrder(display) == LSBFirst;
	if (usable)
		sRequestCode = requestCode;
	fUsable = usable;
}

void
X11SharedMemory::Release()
{
	_Detach();
	fUsable = false;
}

bool
X11SharedMemory::Wants(int32 width, int32 height) const
{
	size_t bytes = size_t(width) * size_t(height) * 4;
	return fUsable && bytes >= kMinimumBytes && bytes <= kMaximumBytes;
}

uint8*
X11SharedMemory::Pixels(int32 width, int32 height)
{
	size_t bytes = size_t(width) * size_t(height) * 4;
	if (!Wants(width, height))
		return nullptr;
	if (bytes > fSize && !_Grow(bytes))
		return nullptr;
	Settle();
	return reinterpret_cast<uint8*>(fSegment.shmaddr);
}

void
X11SharedMemory::Settle()
{
	if (!fBusy)
		return;
	(*fRoundTrips)++;
	XSync(fDisplay, False);
	fBusy = false;
}

uint8*
X11SharedMemory::Ready(int32 width, int32 height) const
{
	if (fBusy || !Wants(width, height) || size_t(width) * size_t(height) * 4 > fSize)
		return nullptr;
	return reinterpret_cast<uint8*>(fSegment.shmaddr);
}

void
X11SharedMemory::Put(Drawable drawable, GC gc, int x, int y, int32 width, int32 height)
{
	XImage* image = _Image(width, height);
	if (image == nullptr)
		return;
	XShmPutImage(fDisplay, drawable, gc, image, 0, 0, x, y, unsigned(width), unsigned(height),
		False);
	XDestroyImage(image);
	fBusy = true;
}

bool
X11SharedMemory::Get(Drawable drawable, int x, int y, int32 width, int32 height)
{
	XImage* image = _Image(width, height);
	if (image == nullptr)
		return false;
	(*fRoundTrips)++;
	bool done = XShmGetImage(fDisplay, drawable, image, x, y, AllPlanes);
	XDestroyImage(image);
	// The answer came after every earlier request: no put reads the segment any more.
	fBusy = false;
	return done;
}

bool
X11SharedMemory::IsRefusal(const XErrorEvent* event)
{
	if (event->request_code != sRequestCode.load() || event->minor_code != kAttachRequest)
		return false;
	sRefusals++;
	return true;
}

bool
X11SharedMemory::IsRead(const XErrorEvent* event)
{
	return event->request_code == sRequestCode.load() && event->minor_code == kGetImageRequest;
}

bool
X11SharedMemory::_Grow(size_t bytes)
{
	_Detach();
	size_t size = (bytes + kStep - 1) / kStep * kStep;
	int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
	if (id < 0) {
		fUsable = false;
		return false;
	}
	void* address = shmat(id, nullptr, 0);
	if (address == reinterpret_cast<void*>(-1)) {
		shmctl(id, IPC_RMID, nullptr);
		fUsable = false;
		return false;
	}
	fSegment.shmid = id;
	fSegment.shmaddr = static_cast<char*>(address);
	fSegment.readOnly = False;
	uint64 refusals = sRefusals.load();
	XShmAttach(fDisplay, &fSegment);
	(*fRoundTrips)++;
	XSync(fDisplay, False);
	// Attached by both (or refused): the segment goes once both let go of it.
	shmctl(id, IPC_RMID, nullptr);
	if (sRefusals.load() != refusals) {
		shmdt(address);
		fSegment = {};
		fUsable = false;
		return false;
	}
	fSize = size;
	fBusy = false;
	return true;
}

void
X11SharedMemory::_Detach()
{
	if (fSize == 0)
		return;
	// The server lets go of it after the requests before, puts from it included.
	XShmDetach(fDisplay, &fSegment);
	shmdt(fSegment.shmaddr);
	fSegment = {};
	fSize = 0;
	fBusy = false;
}

XImage*
X11SharedMemory::_Image(int32 width, int32 height)
{
	if (fSize == 0 || size_t(width) * size_t(height) * 4 > fSize)
		return nullptr;
	XImage* image = XShmCreateImage(fDisplay, fVisual, unsigned(fDepth), ZPixmap, fSegment.shmaddr,
		&fSegment, unsigned(width), unsigned(height));
	if (image == nullptr)
		return nullptr;
	if (image->bits_per_pixel != 32 || image->bytes_per_line != width * 4) {
		XDestroyImage(image);
		return nullptr;
	}
	return image;
}

} // namespace BPrivate
