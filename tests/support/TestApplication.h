// One application object for a whole test program, as every program with windows has: created
// before the first test, quit (with its windows) and deleted after the last. A program registers
// it once, as a global test environment; FindWindow may be called from any thread while it exists.
#ifndef VORN_TESTS_TEST_APPLICATION_H
#define VORN_TESTS_TEST_APPLICATION_H

#include <gtest/gtest.h>

#include <cstring>

#include <Application.h>
#include <Window.h>

class TestApplication : public ::testing::Environment {
public:
	void SetUp() override
	{
		fApplication = new BApplication("application/x-vnd.vorn-test");
		ASSERT_EQ(fApplication->InitCheck(), B_OK);
	}

	void TearDown() override
	{
		fApplication->Quit();
		delete fApplication;
		fApplication = nullptr;
	}

private:
	BApplication* fApplication = nullptr;
};

// The application's newest window of that title (the last made), or null.
inline BWindow*
FindWindow(const char* title)
{
	BWindow* found = nullptr;
	for (int32 i = 0; i < be_app->CountWindows(); i++) {
		BWindow* window = be_app->WindowAt(i);
		if (window != nullptr && std::strcmp(window->Title(), title) == 0)
			found = window;
	}
	return found;
}

#endif
