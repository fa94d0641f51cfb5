// A bubble constructed before the application exists waits for it. This needs a program of its
// own: the application object is created in the middle of the test.
#include <vorn/Bubble.h>

#include <atomic>

#include <gtest/gtest.h>

#include <Application.h>
#include <OS.h>

#include "support/Waiting.h"

namespace {

TEST(MBubbleTest, ConstructorWaitsForTheApplication)
{
	ASSERT_EQ(be_app, nullptr);
	std::atomic<bigtime_t> applicationCreated{0};

	auto constructed = RunOnThread([] {
		MBubble* bubble = new MBubble("name", "text");
		bigtime_t returned = system_time();
		delete bubble;
		return returned;
	});

	// Past the constructor's second look for an application (it looks every 200 ms).
	snooze(250000);
	EXPECT_FALSE(IsReady(constructed, 0));

	applicationCreated = system_time();
	BApplication* application = new BApplication("application/x-vnd.vorn-test");

	// A stuck constructor cannot be left behind: the application it waits on is deleted next.
	if (!IsReady(constructed))
		ExitForStuckThread("the constructor did not return after the application appeared");
	EXPECT_GE(constructed.get(), applicationCreated.load());

	application->Quit();
	delete application;
	EXPECT_FALSE(be_app_messenger.IsValid());
}

} // namespace
