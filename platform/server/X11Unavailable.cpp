// Built without Xlib: there is no X11 backend to have.
#include "DisplayBackend.h"

namespace BPrivate {

std::unique_ptr<DisplayBackend>
make_x11_backend(const char* displayName, std::string* error, bool* refused)
{
	(void)displayName;
	if (refused != nullptr)
		*refused = false;
	*error = "vorn was built without X11 (Xlib was not found)";
	return nullptr;
}

} // namespace BPrivate
