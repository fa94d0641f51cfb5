/*
 * Checks how a looper nests and shares its lock, dispatches its messages and is deleted by Quit.
 * Most tests give a recording looper a shared record, post numbered messages, run the loop on its
 * own thread and wait on the record's promises. The record outlives the looper, which matters
 * because a successful Quit deletes the looper and leaves its pointer dead. Work that might hang
 * runs on a helper thread behind a timed wait. Where a looper may already be gone, tests reach it
 * by id instead of by pointer.
 */
#include <Looper.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <Messenger.h>

#include <gtest/gtest.h>

#include "app/LooperPrivate.h"
#include "support/Waiting.h"

namespace {

const uint32 kPlain = B_FOUR_CHAR_CODE("plan");
const uint32 kQuitHere = B_FOUR_CHAR_CODE("quit");
// Fulfils the record's promise when handled, which tells a test that the messages queued before it
// are done. A promise can be fulfilled once only, so post this at most once for each record.
const uint32 kLast = B_FOUR_CHAR_CODE("last");

// What a looper did, kept apart from it so that tests can look after it is deleted.
struct Record {
	// Guards the dispatches and the thread fields, which the looper's thread writes and the test's
	// thread reads. It does not nest, so it must be free whenever a looper hook or destructor may
	// run.
	std::mutex lock;
	// Taken inside the handler, so locked, locks and current show the looper's state during a
	// dispatch. An index of -1 means that the message carried none.
	struct Dispatch {
		uint32 what;
		int32 index;
		thread_id thread;
		bool locked;
		int32 locks;
		bool current;
	};
	std::vector<Dispatch> dispatches;
	// The thread ids stay at -1 until their hook or the destructor has run.
	thread_id startedOn = -1;
	bool startedLocked = false;
	thread_id endedOn = -1;
	bool endedLocked = false;
	thread_id deletedOn = -1;
	std::promise<void> last;
	std::promise<void> deleted;

	std::vector<int32> Indices()
	{
		std::lock_guard<std::mutex> locker(lock);
		std::vector<int32> indices;
		for (const Dispatch& dispatch : dispatches)
			indices.push_back(dispatch.index);
		return indices;
	}
};

// A looper that writes down every message, quits itself on kQuitHere and runs an optional
// action for kPlain messages.
class RecordingLooper : public BLooper {
public:
	RecordingLooper(std::shared_ptr<Record> record, bool agreesToQuit = true) :
		BLooper("recording"),
		fRecord(std::move(record)),
		fAgreesToQuit(agreesToQuit)
	{
	}

	// The promise is fulfilled while the record's lock is held, so a test that wakes up and takes
	// the lock waits until this body is finished. The guard is destroyed at the end of the body,
	// before the member fRecord gives up its share of the record.
	~RecordingLooper() override
	{
		std::lock_guard<std::mutex> locker(fRecord->lock);
		fRecord->deletedOn = find_thread(nullptr);
		fRecord->deleted.set_value();
	}

	void MessageReceived(BMessage* message) override
	{
		int32 index;
		if (message->FindInt32("index", &index) != B_OK)
			index = -1;
		{
			// The inner block lets go of the record's lock before the actions below. They may wait
			// for a long time or quit the looper, and both the test's thread and the destructor
			// need that same lock.
			std::lock_guard<std::mutex> locker(fRecord->lock);
			fRecord->dispatches.push_back({message->what, index, find_thread(nullptr), IsLocked(),
				CountLocks(), CurrentMessage() == message});
		}
		if (message->what == kPlain && fAction)
			fAction();
		if (message->what == kQuitHere)
			Quit();
		if (message->what == kLast)
			fRecord->last.set_value();
	}

	// Only decides about quit requests; a direct call of Quit takes effect whatever this returns.
	bool QuitRequested() override { return fAgreesToQuit; }

	// Set by the tests before Run, since nothing guards it against the looper's thread.
	std::function<void()> fAction;

protected:
	void LoopStarted() override
	{
		std::lock_guard<std::mutex> locker(fRecord->lock);
		fRecord->startedOn = find_thread(nullptr);
		fRecord->startedLocked = IsLocked();
	}

	// Notes whether the looper's lock is still held when the loop is over, which is expected
	// however the quit came about.
	void LoopEnded() override
	{
		std::lock_guard<std::mutex> locker(fRecord->lock);
		fRecord->endedOn = find_thread(nullptr);
		fRecord->endedLocked = IsLocked();
	}

private:
	std::shared_ptr<Record> fRecord;
	bool fAgreesToQuit;
};

status_t
Post(BLooper* looper, uint32 what, int32 index)
{
	BMessage message(what);
	message.AddInt32("index", index);
	return looper->PostMessage(&message);
}

// Locks and quits the looper on another thread, failing the test when that never returns.
void
QuitFromAnotherThread(BLooper* looper)
{
	// The looper is deleted once this succeeds, so callers must not touch the pointer afterwards.
	// If Lock fails, Quit is not called.
	auto quit = RunOnThread([looper] {
		if (looper->Lock())
			looper->Quit();
	});
	ASSERT_TRUE(IsReady(quit));
}

} // namespace

TEST(BLooperTest, LockNestsForTheThreadThatHoldsIt)
{
	BLooper* looper = new BLooper("nested");
	EXPECT_FALSE(looper->IsLocked());
	EXPECT_EQ(looper->CountLocks(), 0);
	// -1 stands for no holder.
	EXPECT_EQ(looper->LockingThread(), -1);

	for (int32 depth = 1; depth <= 3; depth++) {
		ASSERT_TRUE(looper->Lock());
		EXPECT_TRUE(looper->IsLocked());
		EXPECT_EQ(looper->CountLocks(), depth);
		EXPECT_EQ(looper->LockingThread(), find_thread(nullptr));
	}
	// A timeout of 0 still succeeds for the thread that already holds the lock and adds a level
	// like Lock does, taking the count from 3 to 4.
	EXPECT_EQ(looper->LockWithTimeout(0), B_OK);
	EXPECT_EQ(looper->CountLocks(), 4);

	// From four levels, each Unlock removes one: 3, 2, 1, 0. The lock is free only after the
	// fourth.
	for (int32 depth = 3; depth >= 0; depth--) {
		looper->Unlock();
		EXPECT_EQ(looper->CountLocks(), depth);
	}
	EXPECT_FALSE(looper->IsLocked());
	EXPECT_EQ(looper->LockingThread(), -1);

	ASSERT_TRUE(looper->Lock());
	looper->Quit();
}

TEST(BLooperTest, TheLastUnlockHookRunsAsTheHolderLetsGoOfItsLastLevel)
{
	BLooper* looper = new BLooper("hooked");
	std::vector<int32> locksSeen;
	// The hook notes the lock count it sees, or 0 if the lock was already gone. The expected 1
	// shows that it runs before the last level is given up.
	BPrivate::LooperAccess::SetLastUnlockHook(looper,
		[&] { locksSeen.push_back(looper->IsLocked() ? looper->CountLocks() : 0); });

	ASSERT_TRUE(looper->Lock());
	ASSERT_TRUE(looper->Lock());
	looper->Unlock();
	EXPECT_TRUE(locksSeen.empty()) << "an inner Unlock keeps the lock";
	looper->Unlock();
	EXPECT_EQ(locksSeen, std::vector<int32>{1}) << "run once, the lock still held";

	// Releasing the lock whole is no Unlock; neither is an Unlock by the hook's own locking.
	ASSERT_TRUE(looper->Lock());
	// Returns the number of levels it gave up, 1 here, and leaves the hook uncalled.
	EXPECT_EQ(BPrivate::LooperAccess::ReleaseFully(looper), 1);
	EXPECT_EQ(locksSeen.size(), 1u);
	// The hook runs with one level held, so its own Lock makes two and its Unlock goes back to
	// one. That is not the last level, so the hook does not call itself again.
	BPrivate::LooperAccess::SetLastUnlockHook(looper, [&] {
		looper->Lock();
		looper->Unlock();
		locksSeen.push_back(-1);
	});
	ASSERT_TRUE(looper->Lock());
	looper->Unlock();
	EXPECT_EQ(locksSeen, (std::vector<int32>{1, -1}));

	// A null hook removes the old one: another lock and unlock leaves the list at two entries.
	BPrivate::LooperAccess::SetLastUnlockHook(looper, nullptr);
	ASSERT_TRUE(looper->Lock());
	looper->Unlock();
	EXPECT_EQ(locksSeen.size(), 2u);

	ASSERT_TRUE(looper->Lock());
	looper->Quit();
}

TEST(BLooperTest, LockIsExclusiveAcrossThreads)
{
	BLooper* looper = new BLooper("exclusive");
	ASSERT_TRUE(looper->Lock());

	auto tried = RunOnThread([looper] {
		bool lockedHere = looper->IsLocked();
		// Timeouts are in microseconds, so this tries for 20 ms and must then give up, as the
		// test's thread keeps the lock.
		status_t status = looper->LockWithTimeout(20000);
		return std::make_pair(lockedHere, status);
	});
	ASSERT_TRUE(IsReady(tried));
	auto [lockedHere, status] = tried.get();
	EXPECT_FALSE(lockedHere);
	EXPECT_EQ(status, B_TIMED_OUT);

	std::promise<void> release;
	// The helper keeps the lock until the test releases it, which gives the test time to look at a
	// lock held elsewhere.
	auto waited = RunOnThread([looper, released = release.get_future().share()] {
		bool locked = looper->Lock();
		bool owns = looper->IsLocked() && looper->CountLocks() == 1;
		if (locked) {
			released.wait();
			looper->Unlock();
		}
		return locked && owns;
	});
	EXPECT_FALSE(IsReady(waited, kQuietPeriod));
	// A thread waiting for the lock changes neither the count nor the holder.
	EXPECT_EQ(looper->CountLocks(), 1);
	EXPECT_EQ(looper->LockingThread(), find_thread(nullptr));

	looper->Unlock();
	// The other thread now holds it.
	WaitUntil([looper] { return looper->LockingThread() != -1; });
	EXPECT_NE(looper->LockingThread(), -1);
	EXPECT_FALSE(looper->IsLocked());
	// CountLocks and LockingThread tell about any holder, but IsLocked answers for the calling
	// thread alone. A timeout of 0 fails at once here.
	EXPECT_EQ(looper->LockWithTimeout(0), B_TIMED_OUT);

	release.set_value();
	ASSERT_TRUE(IsReady(waited));
	EXPECT_TRUE(waited.get());

	ASSERT_EQ(looper->LockWithTimeout(1000000), B_OK);
	looper->Quit();
}

TEST(BLooperTest, LockWithTimeoutTriesOnceForShortTimeouts)
{
	BLooper* looper = new BLooper("timeouts");
	std::promise<void> release;
	std::promise<void> holding;
	auto holder = RunOnThread([looper, &holding, released = release.get_future().share()] {
		looper->Lock();
		holding.set_value();
		released.wait();
		looper->Unlock();
	});
	ASSERT_TRUE(IsReady(holding.get_future()));

	// Zero and negative timeouts make one attempt. For the positive ones the test also checks that
	// the call did not give up early: 1000 must take at least 1000 microseconds.
	const bigtime_t kTimeouts[] = {-1000000, -1, 0, 1, 1000};
	for (bigtime_t timeout : kTimeouts) {
		bigtime_t start = system_time();
		EXPECT_EQ(looper->LockWithTimeout(timeout), B_TIMED_OUT) << timeout;
		EXPECT_GE(system_time() - start, timeout > 0 ? timeout : 0) << timeout;
	}

	release.set_value();
	ASSERT_TRUE(IsReady(holder));
	// With the lock free, the same timeouts all succeed, negative ones included.
	for (bigtime_t timeout : kTimeouts) {
		EXPECT_EQ(looper->LockWithTimeout(timeout), B_OK) << timeout;
		looper->Unlock();
	}

	ASSERT_TRUE(looper->Lock());
	looper->Quit();
}

TEST(BLooperTest, UnlockByAThreadWithoutTheLockIsAProgrammerError)
{
	// The "threadsafe" style starts the test program afresh for the dying part instead of only
	// forking it, which suits code that uses threads.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_DEATH(
		{
			BLooper* looper = new BLooper("never locked");
			looper->Unlock();
		},
		"does not hold the looper's lock");
	EXPECT_DEATH(
		{
			BLooper* looper = new BLooper("locked elsewhere");
			looper->Lock();
			std::thread([looper] { looper->Unlock(); }).join();
		},
		"does not hold the looper's lock");
}

TEST(BLooperTest, MessagesAreDispatchedInOrderOnTheLoopersThreadWithTheLockHeld)
{
	auto record = std::make_shared<Record>();
	// Messages 0 to 49 wait in the queue before Run, 50 to 99 arrive while the loop may be
	// working, and 100 is the marker. The record must show 0 to 100 without gap or swap.
	RecordingLooper* looper = new RecordingLooper(record);
	// Posted before Run: they wait in the queue.
	for (int32 i = 0; i < 50; i++)
		ASSERT_EQ(Post(looper, kPlain, i), B_OK);

	thread_id thread = looper->Run();
	ASSERT_GT(thread, 0);
	EXPECT_EQ(looper->Thread(), thread);
	EXPECT_TRUE(looper->IsRunning());
	EXPECT_NE(thread, find_thread(nullptr));

	for (int32 i = 50; i < 100; i++)
		ASSERT_EQ(Post(looper, kPlain, i), B_OK);
	ASSERT_EQ(Post(looper, kLast, 100), B_OK);
	ASSERT_TRUE(IsReady(record->last.get_future()));

	std::vector<int32> expected;
	for (int32 i = 0; i <= 100; i++)
		expected.push_back(i);
	EXPECT_EQ(record->Indices(), expected);
	{
		// The guard ends with this block. It must not last until the quit below, because LoopEnded
		// and the destructor take the same lock and would wait for it forever.
		std::lock_guard<std::mutex> locker(record->lock);
		for (const Record::Dispatch& dispatch : record->dispatches) {
			EXPECT_EQ(dispatch.thread, thread) << dispatch.index;
			EXPECT_TRUE(dispatch.locked) << dispatch.index;
			EXPECT_EQ(dispatch.locks, 1) << dispatch.index;
			EXPECT_TRUE(dispatch.current) << dispatch.index;
		}
		EXPECT_EQ(record->startedOn, thread);
		EXPECT_TRUE(record->startedLocked);
	}
	// Between messages there is none; the lock makes sure the last one is done.
	ASSERT_TRUE(looper->Lock());
	EXPECT_EQ(looper->CurrentMessage(), nullptr);
	looper->Unlock();

	QuitFromAnotherThread(looper);
}

TEST(BLooperTest, HoldingTheLockHoldsOffDispatch)
{
	auto record = std::make_shared<Record>();
	RecordingLooper* looper = new RecordingLooper(record);
	ASSERT_GT(looper->Run(), 0);

	ASSERT_TRUE(looper->Lock());
	// Posting works while the lock is held; only the dispatch has to wait for the unlock.
	ASSERT_EQ(Post(looper, kLast, 1), B_OK);
	std::future<void> last = record->last.get_future();
	EXPECT_FALSE(IsReady(last, kQuietPeriod));
	EXPECT_TRUE(record->Indices().empty());

	looper->Unlock();
	ASSERT_TRUE(IsReady(last));
	EXPECT_EQ(record->Indices(), std::vector<int32>{1});

	QuitFromAnotherThread(looper);
}

TEST(BLooperTest, QuitFromAnotherThreadDispatchesWhatIsQueuedThenDeletes)
{
	auto record = std::make_shared<Record>();
	RecordingLooper* looper = new RecordingLooper(record);
	BMessenger messenger(looper);
	thread_id thread = looper->Run();
	ASSERT_GT(thread, 0);

	// The future is taken before the quit, since the helper thread must ask for it the moment Quit
	// returns.
	std::future<void> deleted = record->deleted.get_future();
	auto quit = RunOnThread([looper, &deleted] {
		// Nested, as callers deep in their own code hold it.
		looper->Lock();
		looper->Lock();
		for (int32 i = 0; i < 20; i++)
			Post(looper, kPlain, i);
		// Quit is called with two levels held. The loop needs the lock to dispatch the 20
		// messages, so Quit has to give up both levels while it waits for the loop to end.
		looper->Quit();
		return IsReady(deleted, 0);
	});
	ASSERT_TRUE(IsReady(quit));
	EXPECT_TRUE(quit.get()) << "Quit returned before the looper was deleted";

	std::vector<int32> expected;
	for (int32 i = 0; i < 20; i++)
		expected.push_back(i);
	EXPECT_EQ(record->Indices(), expected);
	std::lock_guard<std::mutex> locker(record->lock);
	EXPECT_EQ(record->endedOn, thread);
	EXPECT_TRUE(record->endedLocked);
	// The loop ends on the looper's own thread, but the object is deleted by the thread that
	// called Quit.
	EXPECT_NE(record->deletedOn, thread);
	EXPECT_FALSE(messenger.IsValid());
}

TEST(BLooperTest, QuitWithoutTheLockTakesIt)
{
	auto record = std::make_shared<Record>();
	RecordingLooper* looper = new RecordingLooper(record);
	ASSERT_GT(looper->Run(), 0);
	auto quit = RunOnThread([looper] { looper->Quit(); });
	ASSERT_TRUE(IsReady(quit));
	// A wait of 0 demands that the looper was already deleted when Quit returned, although the
	// caller never took the lock.
	EXPECT_TRUE(IsReady(record->deleted.get_future(), 0));
}

TEST(BLooperTest, QuitOnTheLoopersThreadEndsAfterTheCurrentMessageAndDeletes)
{
	auto record = std::make_shared<Record>();
	RecordingLooper* looper = new RecordingLooper(record);
	BMessenger messenger(looper);
	// Everything is queued before the loop starts, so the quit meets messages behind it.
	ASSERT_EQ(Post(looper, kPlain, 0), B_OK);
	ASSERT_EQ(Post(looper, kQuitHere, 1), B_OK);
	ASSERT_EQ(Post(looper, kPlain, 2), B_OK);
	ASSERT_EQ(Post(looper, kLast, 3), B_OK);
	thread_id thread = looper->Run();
	ASSERT_GT(thread, 0);

	ASSERT_TRUE(IsReady(record->deleted.get_future()));
	// Message 1 quits the loop, so 2 and the marker 3 are dropped. This differs from a quit on
	// another thread, which lets the queued messages through first.
	EXPECT_EQ(record->Indices(), (std::vector<int32>{0, 1}));
	std::lock_guard<std::mutex> locker(record->lock);
	EXPECT_EQ(record->endedOn, thread);
	EXPECT_TRUE(record->endedLocked);
	EXPECT_EQ(record->deletedOn, thread);
	EXPECT_FALSE(messenger.IsValid());
}

TEST(BLooperTest, QuitRequestedDecidesWhetherAQuitRequestQuits)
{
	for (bool agrees : {false, true}) {
		auto record = std::make_shared<Record>();
		RecordingLooper* looper = new RecordingLooper(record, agrees);
		BMessenger messenger(looper);
		ASSERT_GT(looper->Run(), 0);
		ASSERT_EQ(looper->PostMessage(B_QUIT_REQUESTED), B_OK);
		if (agrees) {
			EXPECT_TRUE(IsReady(record->deleted.get_future()));
			EXPECT_FALSE(messenger.IsValid());
		} else {
			// The marker is queued behind the request, so its dispatch proves that the request was
			// handled and the looper lived on.
			ASSERT_EQ(Post(looper, kLast, 1), B_OK);
			ASSERT_TRUE(IsReady(record->last.get_future()));
			EXPECT_TRUE(messenger.IsValid());
			QuitFromAnotherThread(looper);
		}
		// The request itself never reaches MessageReceived.
		EXPECT_EQ(record->Indices(), agrees ? std::vector<int32>{} : std::vector<int32>{1});
	}
}

TEST(BLooperTest, QuitOnALooperThatNeverRanDeletesItAtOnce)
{
	auto record = std::make_shared<Record>();
	RecordingLooper* looper = new RecordingLooper(record);
	// Messages queued for a loop that never comes are deleted with the looper.
	ASSERT_EQ(Post(looper, kPlain, 0), B_OK);
	ASSERT_EQ(Post(looper, kPlain, 1), B_OK);
	ASSERT_TRUE(looper->Lock());
	looper->Quit();
	EXPECT_TRUE(IsReady(record->deleted.get_future(), 0));
	EXPECT_TRUE(record->Indices().empty());
	// With no loop to end, the calling thread deletes the looper itself, inside Quit.
	EXPECT_EQ(record->deletedOn, find_thread(nullptr));
}

TEST(BLooperTest, RunTwiceIsRefused)
{
	auto record = std::make_shared<Record>();
	RecordingLooper* looper = new RecordingLooper(record);
	thread_id thread = looper->Run();
	ASSERT_GT(thread, 0);
	EXPECT_EQ(looper->Run(), B_ALREADY_RUNNING);
	// The refused second Run leaves the first thread in place.
	EXPECT_EQ(looper->Thread(), thread);
	QuitFromAnotherThread(looper);
}

TEST(BLooperTest, PostingANullMessageIsRefused)
{
	BLooper* looper = new BLooper;
	EXPECT_EQ(looper->PostMessage(nullptr), B_BAD_VALUE);
	looper->Lock();
	looper->Quit();
}

TEST(BLooperTest, PostedMessagesAreCopies)
{
	auto record = std::make_shared<Record>();
	RecordingLooper* looper = new RecordingLooper(record);
	BMessage message(kPlain);
	message.AddInt32("index", 5);
	ASSERT_EQ(looper->PostMessage(&message), B_OK);
	message.ReplaceInt32("index", 6);
	ASSERT_EQ(looper->PostMessage(&message), B_OK);
	ASSERT_EQ(Post(looper, kLast, 7), B_OK);
	// Runs only after both posts. Had the queue kept the caller's message instead of a copy, the
	// first entry would read 6 as well.
	ASSERT_GT(looper->Run(), 0);
	ASSERT_TRUE(IsReady(record->last.get_future()));
	EXPECT_EQ(record->Indices(), (std::vector<int32>{5, 6, 7}));
	QuitFromAnotherThread(looper);
}

TEST(BLooperTest, ALooperIsItsOwnHandler)
{
	BLooper* looper = new BLooper("named");
	EXPECT_EQ(looper->Looper(), looper);
	EXPECT_STREQ(looper->Name(), "named");
	looper->Lock();
	looper->Quit();

	BLooper* unnamed = new BLooper;
	EXPECT_EQ(unnamed->Name(), nullptr);
	unnamed->Lock();
	unnamed->Quit();
}

TEST(BLooperTest, LockingALooperThatIsBeingDeletedFails)
{
	auto record = std::make_shared<Record>();
	RecordingLooper* looper = new RecordingLooper(record);
	uint64 id = BPrivate::LooperAccess::Id(looper);
	// 0 is not a valid id.
	ASSERT_NE(id, 0u);

	// The handler holds the lock while it waits; the looper then quits itself.
	std::promise<void> release;
	std::shared_future<void> released = release.get_future().share();
	std::promise<void> entered;
	// The handler runs with the looper's lock held, so the other thread has to wait in LockById
	// until the looper quits itself.
	looper->fAction = [looper, &entered, released] {
		entered.set_value();
		released.wait();
		looper->Quit();
	};
	ASSERT_EQ(Post(looper, kPlain, 0), B_OK);
	ASSERT_GT(looper->Run(), 0);
	ASSERT_TRUE(IsReady(entered.get_future()));

	// Locking by id is safe whether the looper is still there or already gone.
	auto locker
		= RunOnThread([id] { return BPrivate::LooperAccess::LockById(id, B_INFINITE_TIMEOUT); });
	EXPECT_FALSE(IsReady(locker, kQuietPeriod));
	release.set_value();
	ASSERT_TRUE(IsReady(locker));
	// The waiting thread gets null instead of the lock of a dying looper, so it never receives a
	// pointer that it must not use.
	EXPECT_EQ(locker.get(), nullptr);
	EXPECT_TRUE(IsReady(record->deleted.get_future()));
	EXPECT_FALSE(BPrivate::LooperAccess::Exists(id));
	EXPECT_EQ(BPrivate::LooperAccess::LockById(id, 0), nullptr);
}

TEST(BLooperTest, QuitByTwoThreadsAtOnceDeletesOnce)
{
	const int32 kRounds = 20;
	for (int32 round = 0; round < kRounds; round++) {
		auto record = std::make_shared<Record>();
		RecordingLooper* looper = new RecordingLooper(record);
		uint64 id = BPrivate::LooperAccess::Id(looper);
		ASSERT_GT(looper->Run(), 0);

		// Both go through the registry, so the one that comes late finds the looper gone.
		std::vector<std::future<void>> quits;
		for (int32 i = 0; i < 2; i++) {
			quits.push_back(RunOnThread([id] {
				// On success the lock is held, so the looper cannot be deleted between the lookup
				// and the Quit. The thread that comes second gets null and does nothing.
				BLooper* target = BPrivate::LooperAccess::LockById(id, B_INFINITE_TIMEOUT);
				if (target != nullptr)
					target->Quit();
			}));
		}
		for (std::future<void>& quit : quits)
			ASSERT_TRUE(IsReady(quit)) << round;
		EXPECT_TRUE(IsReady(record->deleted.get_future(), 0));
	}
}

TEST(BLooperTest, DeletingARunningLooperIsAProgrammerError)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// The pattern is a regular expression, so the parentheses of Quit() are escaped to match
	// literally.
	EXPECT_DEATH(
		{
			BLooper* looper = new BLooper("running");
			looper->Run();
			delete looper;
		},
		"Quit\\(\\) it instead");
}
