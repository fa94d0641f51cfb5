/*
 * The outcome of the single FcInit call is stored, so a failed start is not retried.
 */
#include "Fontconfig.h"

#include <mutex>

#include <fontconfig/fontconfig.h>

namespace BPrivate {

bool
start_fontconfig()
{
	static std::once_flag sOnce;
	static bool sStarted = false;
	std::call_once(sOnce, [] { sStarted = FcInit() == FcTrue; });
	return sStarted;
}

} // namespace BPrivate
