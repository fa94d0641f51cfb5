/*
 * Tests messengers against real loopers, from the first send to the looper's deletion. Target
 * creates a looper and keeps the counter and promise through which the looper reports messages
 * received and its own destruction. Tests send codes to raise the count or make the looper quit,
 * then wait on that shared state, because the looper pointer can't be used once it has quit.
 */
#include <Messenger.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <Looper.h>

#include <gtest/gtest.h>

#include "support/Waiting.h"

namespace {

const uint32 kCount = B_FOUR_CHAR_CODE("cont");
const uint32 kQuitHere = B_FOUR_CHAR_CODE("quit");

// Counts the messages it gets and tells when it is deleted.
class CountingLooper : public BLooper {
public:
	CountingLooper(std::shared_ptr<std::atomic<int32>> count,
		std::shared_ptr<std::promise<void>> deleted) :
		BLooper("counting"),
		fCount(std::move(count)),
		fDeleted(std::move(deleted))
	{
	}

	// Runs on whichever thread deletes the looper. The promise can be set just once, so each
	// looper needs its own.
	~CountingLooper() override { fDeleted->set_value(); }

	void MessageReceived(BMessage* message) override
	{
		if (message->what == kCount)
			fCount->fetch_add(1);
		// Quitting here happens on the looper's own thread and deletes the looper, so no member
		// may be touched afterwards.
		if (message->what == kQuitHere)
			Quit();
	}

private:
	// Shared with the Target, so the count and promise can still be read after the looper is gone.
	std::shared_ptr<std::atomic<int32>> fCount;
	std::shared_ptr<std::promise<void>> fDeleted;
};

// Members are initialized in the order declared: the future needs the promise, and the looper
// needs both the count and the promise.
struct Target {
	std::shared_ptr<std::atomic<int32>> count = std::make_shared<std::atomic<int32>>(0);
	std::shared_ptr<std::promise<void>> deleted = std::make_shared<std::promise<void>>();
	std::future<void> gone = deleted->get_future();
	// Target never deletes this. The looper deletes itself when it quits, so a test has to make it
	// quit, and the pointer dangles from then on.
	CountingLooper* looper = new CountingLooper(count, deleted);

	bool WaitUntilDeleted() { return IsReady(gone); }

	// Waits for the count, failing the test instead of hanging.
	bool WaitForCount(int32 expected)
	{
		// Waits for at least the expected count but then demands equality: with 11 expected, a
		// count of 12 ends the wait and returns false.
		WaitUntil([this, expected] { return count->load() >= expected; });
		return count->load() == expected;
	}
};

enum class Ending {
	kNeverRun,
	kQuitByAnotherThread,
	kQuitByItself,
};

} // namespace

TEST(BMessengerTest, DefaultAndNullMessengersAreInvalid)
{
	BMessenger none;
	BMessenger null(nullptr);
	for (const BMessenger* messenger : {&none, &null}) {
		EXPECT_FALSE(messenger->IsValid());
		EXPECT_EQ(messenger->SendMessage(kCount), B_BAD_PORT_ID);
		BMessage message(kCount);
		EXPECT_EQ(messenger->SendMessage(&message), B_BAD_PORT_ID);
	}
}

TEST(BMessengerTest, SendMessageDeliversToTheLooper)
{
	Target target;
	BMessenger messenger(target.looper);
	EXPECT_TRUE(messenger.IsValid());
	ASSERT_GT(target.looper->Run(), 0);

	for (int32 i = 0; i < 10; i++)
		ASSERT_EQ(messenger.SendMessage(kCount), B_OK);
	BMessage message(kCount);
	ASSERT_EQ(messenger.SendMessage(&message), B_OK);
	// Ten sends by code and one by message object make 11.
	EXPECT_TRUE(target.WaitForCount(11));
	EXPECT_EQ(messenger.SendMessage(nullptr), B_BAD_VALUE);

	ASSERT_EQ(messenger.SendMessage(kQuitHere), B_OK);
	EXPECT_TRUE(target.WaitUntilDeleted());
}

TEST(BMessengerTest, MessengerToADeletedLooperIsInvalid)
{
	for (Ending ending : {Ending::kNeverRun, Ending::kQuitByAnotherThread, Ending::kQuitByItself}) {
		SCOPED_TRACE(int(ending));
		Target target;
		// All three messengers are made while the looper is alive, so the checks after its end
		// cover the original, a copy and an assigned one.
		BMessenger messenger(target.looper);
		BMessenger copy(messenger);
		BMessenger assigned;
		assigned = messenger;
		ASSERT_TRUE(messenger.IsValid());
		ASSERT_TRUE(copy.IsValid());
		ASSERT_TRUE(assigned.IsValid());

		CountingLooper* looper = target.looper;
		switch (ending) {
			case Ending::kNeverRun:
				// Quit requires the looper to be locked. Without a running thread, it deletes the
				// looper right here.
				looper->Lock();
				looper->Quit();
				break;
			case Ending::kQuitByAnotherThread: {
				ASSERT_GT(looper->Run(), 0);
				auto quit = RunOnThread([looper] {
					// Lock fails if the looper is already gone, and then Quit must not be called.
					if (looper->Lock())
						looper->Quit();
				});
				ASSERT_TRUE(IsReady(quit));
				break;
			}
			case Ending::kQuitByItself:
				ASSERT_GT(looper->Run(), 0);
				ASSERT_EQ(messenger.SendMessage(kQuitHere), B_OK);
				break;
		}
		ASSERT_TRUE(target.WaitUntilDeleted());

		for (const BMessenger* each : {&messenger, &copy, &assigned}) {
			EXPECT_FALSE(each->IsValid());
			EXPECT_EQ(each->SendMessage(kCount), B_BAD_PORT_ID);
		}
		// A new looper, perhaps at the same address, is not the old one.
		Target next;
		EXPECT_FALSE(messenger.IsValid());
		EXPECT_TRUE(BMessenger(next.looper).IsValid());
		// This looper was never run, so locking and quitting on the test's thread is enough to
		// delete it.
		next.looper->Lock();
		next.looper->Quit();
	}
}

TEST(BMessengerTest, SendingWhileTheLooperQuitsEitherDeliversOrFails)
{
	const int32 kSenders = 4;
	const int32 kRounds = 20;
	for (int32 round = 0; round < kRounds; round++) {
		Target target;
		BMessenger messenger(target.looper);
		ASSERT_GT(target.looper->Run(), 0);

		// Holds the senders back until all of them are created, so that their sends overlap with
		// each other and with the quit.
		std::atomic<bool> go{false};
		std::vector<std::future<std::pair<int32, int32>>> senders;
		for (int32 i = 0; i < kSenders; i++) {
			// Each sender gets its own copy of the messenger but shares the flag by reference.
			senders.push_back(RunOnThread([&go, messenger] {
				while (!go.load())
					std::this_thread::yield();
				int32 delivered = 0;
				int32 other = 0;
				for (int32 j = 0; j < 200; j++) {
					// Both outcomes are allowed, since the looper may quit between any two of the
					// 200 sends. Any status other than B_OK or B_BAD_PORT_ID is counted as an
					// error.
					status_t status = messenger.SendMessage(kCount);
					if (status == B_OK)
						delivered++;
					else if (status != B_BAD_PORT_ID)
						other++;
				}
				return std::make_pair(delivered, other);
			}));
		}
		go.store(true);
		CountingLooper* looper = target.looper;
		auto quit = RunOnThread([looper] {
			if (looper->Lock())
				looper->Quit();
		});
		ASSERT_TRUE(IsReady(quit));
		for (auto& sender : senders) {
			ASSERT_TRUE(IsReady(sender));
			EXPECT_EQ(sender.get().second, 0) << "round " << round;
		}
		// The round doesn't wait for the deletion promise; it relies on the messenger being
		// invalid once Quit has returned on the other thread.
		EXPECT_FALSE(messenger.IsValid());
	}
}

TEST(BMessengerTest, IsValidMayBePolledWhileTheLooperIsDeleted)
{
	Target target;
	BMessenger messenger(target.looper);
	ASSERT_GT(target.looper->Run(), 0);

	auto poller = RunOnThread([messenger] {
		int32 polls = 0;
		bigtime_t deadline = system_time() + kTimeout;
		// The deadline ends the loop even if the messenger stays valid. The return value asks
		// again, so running out of time yields false and fails the test.
		while (messenger.IsValid() && system_time() < deadline)
			polls++;
		return !messenger.IsValid();
	});
	ASSERT_EQ(messenger.SendMessage(kQuitHere), B_OK);
	ASSERT_TRUE(target.WaitUntilDeleted());
	ASSERT_TRUE(IsReady(poller));
	EXPECT_TRUE(poller.get());
}
