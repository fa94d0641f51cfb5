// ScreenBackend: where the display's composed screen goes, one changed area at a time.
//
// The display calls a backend with its own lock held, from whichever thread composed the area;
// a backend therefore needs no lock of its own for what the display hands it, and must not call
// back into the display.
#ifndef VORN_SERVER_SCREEN_BACKEND_H
#define VORN_SERVER_SCREEN_BACKEND_H

#include <memory>

#include "render/IntRect.h"
#include "render/PixelBufferView.h"

namespace BPrivate {

class ScreenBackend {
public:
	virtual ~ScreenBackend();

	// A short name for messages ("headless").
	virtual const char* Name() const = 0;

	// The pixels of area (inside the screen's bounds, not empty) of screen are final: show them.
	// screen stays valid and unchanged for the duration of the call only.
	virtual void Present(const PixelBufferView& screen, const IntRect& area) = 0;
};

// The backend that shows nothing: the display's own buffer is the screen. It cannot fail.
std::unique_ptr<ScreenBackend> make_headless_backend();

} // namespace BPrivate

#endif
