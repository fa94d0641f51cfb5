// HeadlessBackend: the screen backend that shows nothing. The display's buffer is the whole
// screen; the backend only counts what it was handed, for tests.
//
// Called with the display locked, like every backend; the counters are read the same way.
#ifndef VORN_SERVER_HEADLESS_BACKEND_H
#define VORN_SERVER_HEADLESS_BACKEND_H

#include "ScreenBackend.h"

namespace BPrivate {

class HeadlessBackend : public ScreenBackend {
public:
	HeadlessBackend();

	const char* Name() const override;
	void Present(const PixelBufferView& screen, const IntRect& area) override;

	// How many areas were presented, and the last of them.
	uint64 PresentCount() const { return fPresentCount; }
	const IntRect& LastArea() const { return fLastArea; }

private:
	uint64 fPresentCount;
	IntRect fLastArea;
};

} // namespace BPrivate

#endif
