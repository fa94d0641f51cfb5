#include "ScreenBackend.h"

namespace BPrivate {

ScreenBackend::~ScreenBackend()
{
}

} // namespace BPrivate
