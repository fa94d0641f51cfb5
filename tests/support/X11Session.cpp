// Every X11 test program runs under an Xvfb of its own, started before its tests and stopped
// after them, with one BApplication, and, when built with VORN_TEST_DESKTOP, under a window
// manager or a compositor (support/XDesktop.h); once the application has quit, nothing of it is
// left on the server and no X error came.
#include <memory>

#include <gtest/gtest.h>

#include "server/Display.h"
#include "server/X11Backend.h"
#include "support/TestApplication.h"
#include "support/Waiting.h"
#include "support/Xvfb.h"
// Last: Xlib's macros.
#include "support/XDesktop.h"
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

#ifdef VORN_TEST_DESKTOP
// A test program built with VORN_TEST_DESKTOP runs under that desktop program too, started
// before the first window and stopped before the server.
class DesktopEnvironment : public ::testing::Environment {
public:
	void SetUp() override
	{
		fDesktop = std::make_unique<XDesktop>(VORN_TEST_DESKTOP, XvfbEnvironment::DisplayName());
		ASSERT_TRUE(fDesktop->IsRunning()) << fDesktop->Error();
	}

	void TearDown() override { fDesktop.reset(); }

private:
	std::unique_ptr<XDesktop> fDesktop;
};

const ::testing::Environment* const kDesktop
	= ::testing::AddGlobalTestEnvironment(new DesktopEnvironment);
#endif
const ::testing::Environment* const kApplication
	= ::testing::AddGlobalTestEnvironment(new TestApplication);

} // namespace
