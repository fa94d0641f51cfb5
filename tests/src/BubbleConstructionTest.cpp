// A bubble constructed before the application exists waits for it. This needs a program of its
// own: the application object is created in the middle of the test.
#include <vorn/Bubble.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include <Application.h>
#include <OS.h>

namespace {

TEST(MBubble, ConstructorWaitsForTheApplication)
{
	ASSERT_EQ(be_app, nullptr);
	std::atomic<bigtime_t> applicationCreated{0};

	std::packaged_task<bigtime_t()> construct([] {
		MBubble* bubble = new MBubble("name", "text");
		bigtime_t returned = system_time();
		delete bubble;
		return returned;
	});
	std::future<bigtime_t> constructed = construct.get_future();
	std::thread thread(std::move(construct));

	// Long enough for the constructor to poll a few times without an application.
	snooze(500000);
	EXPECT_NE(constructed.wait_for(std::chrono::seconds(0)), std::future_status::ready);

	applicationCreated = system_time();
	BApplication* application = new BApplication("application/x-vnd.vorn-test");

	bool finished = constructed.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
	EXPECT_TRUE(finished) << "the constructor did not return after the application appeared";
	if (!finished) {
		// Leave the stuck thread behind rather than hang the test program.
		thread.detach();
		std::_Exit(1);
	}
	EXPECT_GE(constructed.get(), applicationCreated.load());
	thread.join();

	application->Quit();
	delete application;
	EXPECT_FALSE(be_app_messenger.IsValid());
}

} // namespace
