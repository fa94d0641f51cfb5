#include "HeadlessBackend.h"

namespace BPrivate {

HeadlessBackend::HeadlessBackend()
	:
	fPresentCount(0)
{
}

const char*
HeadlessBackend::Name() const
{
	return "headless";
}

void
HeadlessBackend::Present(const PixelBufferView& screen, const IntRect& area)
{
	(void)screen;
	fPresentCount++;
	fLastArea = area;
}

std::unique_ptr<ScreenBackend>
make_headless_backend()
{
	return std::make_unique<HeadlessBackend>();
}

} // namespace BPrivate
