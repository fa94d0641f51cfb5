/*
 * Defines the empty virtual destructors of the backend interface and its windows.
 */
#include "DisplayBackend.h"

namespace BPrivate {

DisplayBackend::Window::~Window()
{
}

DisplayBackend::~DisplayBackend()
{
}

} // namespace BPrivate
