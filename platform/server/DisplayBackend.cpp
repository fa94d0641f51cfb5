// What every display backend shares: the window's base and the calls a backend may leave out.
#include "DisplayBackend.h"

namespace BPrivate {

DisplayBackend::Window::~Window()
{
}

DisplayBackend::~DisplayBackend()
{
}

bool
DisplayBackend::PresentsAlpha(const Window*) const
{
	return false;
}

} // namespace BPrivate
