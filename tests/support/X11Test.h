// What every X11 test program shares: the program runs under an Xvfb of its own with a
// BApplication (support/X11Session.cpp, added to each X11 test program by the build), and
// X11Test is the fixture its tests start from: the display is the server's, the desktop has a
// known colour, and no X error came during the test. XProbe is the second connection a test
// looks at the server through.
#ifndef VORN_TESTS_X11_TEST_H
#define VORN_TESTS_X11_TEST_H

#include <gtest/gtest.h>

#include <GraphicsDefs.h>
#include <Screen.h>

#include "server/Display.h"
#include "server/X11Backend.h"
#include "support/Waiting.h"
#include "support/Xvfb.h"
// Last: Xlib's macros.
#include "support/XProbe.h"

// The desktop's colour while a test runs.
inline constexpr rgb_color kDesktop = {60, 90, 120, 255};

class X11Test : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(fProbe.IsOpen()) << "no connection to " << XvfbEnvironment::DisplayName();
		ASSERT_STREQ(BPrivate::Display::Default().Backend().Name(), "x11");
		BScreen().SetDesktopColor(kDesktop);
	}

	void TearDown() override { EXPECT_EQ(BPrivate::X11Backend::ErrorCount(), 0u); }

	// Everything asked so far is on the server.
	void Flush() { ASSERT_EQ(BScreen().WaitForRetrace(kTimeout), B_OK); }

	XProbe fProbe{XvfbEnvironment::DisplayName()};
};

#endif
