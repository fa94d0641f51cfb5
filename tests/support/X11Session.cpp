// Every X11 test program runs under an Xvfb of its own, started before its tests and stopped
// after them, with one BApplication; once the application has quit, nothing of it is left on
// the server and no X error came.
#include <gtest/gtest.h>

#include "server/Display.h"
#include "server/X11Backend.h"
#include "support/TestApplication.h"
#include "support/Waiting.h"
#include "support/Xvfb.h"
// Last: Xlib's macros.
#include "support/XProbe.h"

namespace {

void
ExpectNothingLeft()
{
	BPrivate::Display::Default().Sync(kTimeout);
	XProbe probe(XvfbEnvironment::DisplayName());
	ASSERT_TRUE(probe.IsOpen());
	EXPECT_TRUE(probe.TopLevels().empty()) << probe.TopLevels().size() << " windows left";
	EXPECT_EQ(BPrivate::X11Backend::ErrorCount(), 0u);
	BPrivate::Display::Default().Backend().Close();
}

// In this order: the server first, so that the application's windows are made on it.
const ::testing::Environment* const kServer
	= ::testing::AddGlobalTestEnvironment(new XvfbEnvironment(ExpectNothingLeft));
const ::testing::Environment* const kApplication
	= ::testing::AddGlobalTestEnvironment(new TestApplication);

} // namespace
