#include <Application.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <Messenger.h>
#include <OS.h>

#include <gtest/gtest.h>

#include "app/ApplicationPrivate.h"
#include "support/Waiting.h"

namespace {

const char kSignature[] = "application/x-vnd.vorn-test";

const uint32 kNote = B_FOUR_CHAR_CODE("note");
const uint32 kQuitHere = B_FOUR_CHAR_CODE("quit");
const uint32 kAction = B_FOUR_CHAR_CODE("actn");

// An application that writes down what it was given, in order.
class RecordingApplication : public BApplication {
public:
	RecordingApplication(const char* signature = kSignature) : BApplication(signature) {}

	void ReadyToRun() override
	{
		_Note("ready");
		// An empty std::function throws when called, so the hook is tested first. The note is
		// written before the hook runs, so a test woken by the hook already finds "ready" in the
		// notes.
		if (fOnReady)
			fOnReady();
	}

	void MessageReceived(BMessage* message) override
	{
		const char* text;
		// A message without a "text" string is noted as "?", so an unexpected message still shows
		// up in the comparison. The pointer belongs to the message, but _Note copies the
		// characters into a std::string.
		if (message->FindString("text", &text) != B_OK)
			text = "?";
		_Note(text);
		// The note is taken before Quit, so the quitting message itself is part of the record, as
		// in "ready", "one", "quit".
		if (message->what == kQuitHere)
			Quit();
		if (message->what == kAction && fAction)
			fAction();
	}

	std::vector<std::string> Notes()
	{
		// Hands out a copy made under the lock, because the test thread may ask while the
		// application's thread is still adding notes.
		std::lock_guard<std::mutex> locker(fLock);
		return fNotes;
	}

	// Neither hook is guarded by fLock. The tests set them before they start the thread that runs
	// the application, and must keep doing so.
	std::function<void()> fOnReady;
	std::function<void()> fAction;

private:
	void _Note(const char* text)
	{
		std::lock_guard<std::mutex> locker(fLock);
		fNotes.push_back(text);
	}

	std::mutex fLock;
	std::vector<std::string> fNotes;
};

status_t
Send(BLooper* looper, uint32 what, const char* text)
{
	BMessage message(what);
	message.AddString("text", text);
	return looper->PostMessage(&message);
}

// A looper standing in for a window: it registers with the application as windows do.
class StandInWindow : public BLooper {
public:
	// Registers as the last step of construction, so the window counts for the application whether
	// or not its loop is ever run. An application must exist by then for the counts in these tests
	// to hold.
	StandInWindow() :
		BLooper("stand-in window"),
		fDeleted(std::make_shared<std::promise<thread_id>>()),
		fGone(fDeleted->get_future().share())
	{
		BPrivate::register_window(this, AsWindow());
	}

	~StandInWindow() override
	{
		// Unregisters before the promise is fulfilled, so a test woken by Gone no longer finds
		// this window in the application's list. The value is the id of the deleting thread, which
		// several tests compare with the window's own thread.
		BPrivate::unregister_window(this);
		fDeleted->set_value(find_thread(nullptr));
	}

	// The address the application hands out for the window; never used as a BWindow.
	BWindow* AsWindow() { return reinterpret_cast<BWindow*>(this); }

	void MessageReceived(BMessage* message) override
	{
		if (message->what == kQuitHere)
			Quit();
		if (message->what == kAction && fAction)
			fAction();
	}

	// Ready once the window is deleted, with the thread that deleted it.
	std::shared_future<thread_id> Gone() const { return fGone; }

	std::function<void()> fAction;

private:
	// Must stay declared before fGone: members are initialized in declaration order, and fGone
	// takes its future from this promise. Tests copy fGone out beforehand, since the window is
	// gone by the time they read it.
	std::shared_ptr<std::promise<thread_id>> fDeleted;
	std::shared_future<thread_id> fGone;
};

// Every test starts and ends without an application object.
class BApplicationTest : public testing::Test {
protected:
	void SetUp() override
	{
		// An application left behind by an earlier test stops this one here, before it can be
		// refused as a second application.
		ASSERT_EQ(be_app, nullptr);
		ASSERT_FALSE(be_app_messenger.IsValid());
	}

	void TearDown() override
	{
		EXPECT_EQ(be_app, nullptr);
		EXPECT_FALSE(be_app_messenger.IsValid());
	}

	// Runs the application on a thread of its own; the future gives Run's result.
	std::future<std::pair<thread_id, thread_id>> RunElsewhere(BApplication* application)
	{
		return RunOnThread([application] {
			// The id is taken before Run blocks. The pair is Run's result and the thread it ran
			// on, which a test expects to be equal.
			thread_id self = find_thread(nullptr);
			return std::make_pair(application->Run(), self);
		});
	}
};

} // namespace

TEST_F(BApplicationTest, AppMessengerIsValidExactlyWhileTheApplicationExists)
{
	EXPECT_FALSE(be_app_messenger.IsValid());
	EXPECT_EQ(be_app_messenger.SendMessage(kNote), B_BAD_PORT_ID);

	BApplication* application = new BApplication(kSignature);
	ASSERT_EQ(application->InitCheck(), B_OK);
	EXPECT_EQ(be_app, application);
	EXPECT_TRUE(be_app_messenger.IsValid());
	EXPECT_STREQ(application->Signature(), kSignature);

	delete application;
	EXPECT_EQ(be_app, nullptr);
	EXPECT_FALSE(be_app_messenger.IsValid());
}

TEST_F(BApplicationTest, AThreadWaitingForTheAppMessengerReturnsOnlyAfterConstruction)
{
	// The promise tells that the waiter has started; without it the quiet period below could pass
	// before the thread had polled at all.
	std::promise<void> polling;
	auto waiter = RunOnThread([&polling] {
		polling.set_value();
		while (!be_app_messenger.IsValid())
			snooze(2000);
		return std::make_pair(system_time(), be_app_messenger.IsValid());
	});
	ASSERT_TRUE(IsReady(polling.get_future()));
	EXPECT_FALSE(IsReady(waiter, kQuietPeriod));

	// Taken before construction starts. A return time earlier than this would mean that the waiter
	// saw a valid messenger with no application there.
	bigtime_t constructing = system_time();
	BApplication* application = new BApplication(kSignature);
	ASSERT_TRUE(IsReady(waiter));
	auto [returned, valid] = waiter.get();
	EXPECT_GE(returned, constructing);
	EXPECT_TRUE(valid);
	delete application;
}

TEST_F(BApplicationTest, TheAppMessengerMayBePolledWhileTheApplicationComesAndGoes)
{
	const int32 kRounds = 20;
	std::atomic<bool> stop{false};
	auto poller = RunOnThread([&stop] {
		// The poller may see anything from 0 changes to 40, two for each of the 20 rounds,
		// depending on how the threads are scheduled. So no certain count is asked for; what
		// matters is that polling runs alongside construction and deletion and still ends.
		int32 changes = 0;
		bool last = false;
		while (!stop.load()) {
			bool valid = be_app_messenger.IsValid();
			if (valid != last)
				changes++;
			last = valid;
		}
		return changes;
	});
	for (int32 round = 0; round < kRounds; round++) {
		BApplication* application = new BApplication(kSignature);
		ASSERT_TRUE(be_app_messenger.IsValid());
		delete application;
		ASSERT_FALSE(be_app_messenger.IsValid());
	}
	stop.store(true);
	ASSERT_TRUE(IsReady(poller));
	EXPECT_GE(poller.get(), 0);
}

TEST_F(BApplicationTest, SignatureMustBeAnApplicationType)
{
	// Accepted is the type "application" in any letter case, followed by a slash and a subtype
	// that is not empty. "application/" fails for its missing subtype, "x-application/x-vnd.test"
	// for its type.
	const struct {
		const char* signature;
		status_t expected;
	} kCases[] = {
		{nullptr, B_BAD_VALUE},
		{"", B_BAD_VALUE},
		{"application/", B_BAD_VALUE},
		{"application", B_BAD_VALUE},
		{"text/plain", B_BAD_VALUE},
		{"x-application/x-vnd.test", B_BAD_VALUE},
		{"application/x-vnd.test", B_OK},
		{"Application/X-Vnd.Test", B_OK},
	};
	for (const auto& testCase : kCases) {
		SCOPED_TRACE(testCase.signature != nullptr ? testCase.signature : "(null)");
		BApplication* application = new BApplication(testCase.signature);
		EXPECT_EQ(application->InitCheck(), testCase.expected);
		EXPECT_EQ(be_app == application, testCase.expected == B_OK);
		EXPECT_EQ(be_app_messenger.IsValid(), testCase.expected == B_OK);
		// A refused application hands its InitCheck error back from Run instead of looping. It
		// never became be_app, yet it is still deleted like the others.
		if (testCase.expected != B_OK) {
			EXPECT_EQ(application->Run(), testCase.expected);
		}
		delete application;
		EXPECT_EQ(be_app, nullptr);
	}
}

TEST_F(BApplicationTest, ASecondApplicationIsRefusedAndChangesNothing)
{
	BApplication* first = new BApplication(kSignature);
	ASSERT_EQ(first->InitCheck(), B_OK);
	BApplication* second = new BApplication("application/x-vnd.second");
	EXPECT_EQ(second->InitCheck(), B_ALREADY_RUNNING);
	EXPECT_EQ(be_app, first);
	// Deleting the refused object must not clear the globals, which belong to the first
	// application.
	delete second;
	EXPECT_EQ(be_app, first);
	EXPECT_TRUE(be_app_messenger.IsValid());
	delete first;
}

TEST_F(BApplicationTest, ACopyOfTheAppMessengerTargetsThatApplication)
{
	// Copied while there is no application, so it stays invalid even after one is built: a copy
	// takes the target of that moment and does not follow the global.
	BMessenger before(be_app_messenger);
	BApplication* application = new BApplication(kSignature);
	BMessenger copy(be_app_messenger);
	BMessenger assigned;
	assigned = be_app_messenger;
	EXPECT_FALSE(before.IsValid());
	EXPECT_TRUE(copy.IsValid());
	EXPECT_TRUE(assigned.IsValid());
	delete application;
	EXPECT_FALSE(copy.IsValid());
	EXPECT_FALSE(assigned.IsValid());

	BApplication* next = new BApplication(kSignature);
	EXPECT_TRUE(be_app_messenger.IsValid());
	// The older copy stays bound to the deleted application, although the global messenger already
	// reaches the new one.
	EXPECT_FALSE(copy.IsValid());
	delete next;
}

TEST_F(BApplicationTest, RunCallsReadyToRunFirstAndReturnsAfterQuit)
{
	RecordingApplication* application = new RecordingApplication;
	ASSERT_EQ(Send(application, kNote, "queued before Run"), B_OK);

	std::promise<void> ready;
	application->fOnReady = [&ready] { ready.set_value(); };
	auto run = RunElsewhere(application);
	// Waiting for ReadyToRun first shows that the loop is up. The message posted before Run is
	// already in the queue, so the one sent now comes after it in the notes.
	ASSERT_TRUE(IsReady(ready.get_future()));

	BMessage message(kNote);
	message.AddString("text", "sent by messenger");
	ASSERT_EQ(be_app_messenger.SendMessage(&message), B_OK);
	EXPECT_FALSE(IsReady(run, kQuietPeriod));

	// Called from the test's thread. Unlike a plain looper, the application survives its own Quit,
	// so the object can still be examined and has to be deleted by hand.
	application->Quit();
	ASSERT_TRUE(IsReady(run));
	auto [result, thread] = run.get();
	EXPECT_EQ(result, thread);
	EXPECT_EQ(application->Thread(), thread);
	EXPECT_FALSE(application->IsRunning());
	EXPECT_EQ(application->Notes(),
		(std::vector<std::string>{"ready", "queued before Run", "sent by messenger"}));

	// The object stays, but its loop is over.
	EXPECT_TRUE(be_app_messenger.IsValid());
	EXPECT_EQ(be_app_messenger.SendMessage(kNote), B_BAD_PORT_ID);
	EXPECT_EQ(application->PostMessage(kNote), B_BAD_VALUE);
	EXPECT_EQ(application->Run(), B_ALREADY_RUNNING);
	delete application;
}

TEST_F(BApplicationTest, QuitInsideAMessageEndsRunAfterThatMessage)
{
	// The three messages are queued before the loop starts, so their order is fixed: "one" is
	// handled, "quit" ends the loop, and "never" stays behind it unhandled.
	RecordingApplication* application = new RecordingApplication;
	ASSERT_EQ(Send(application, kNote, "one"), B_OK);
	ASSERT_EQ(Send(application, kQuitHere, "quit"), B_OK);
	ASSERT_EQ(Send(application, kNote, "never"), B_OK);
	auto run = RunElsewhere(application);
	ASSERT_TRUE(IsReady(run));
	EXPECT_EQ(application->Notes(), (std::vector<std::string>{"ready", "one", "quit"}));
	delete application;
}

TEST_F(BApplicationTest, AQuitRequestEndsRun)
{
	RecordingApplication* application = new RecordingApplication;
	auto run = RunElsewhere(application);
	ASSERT_EQ(be_app_messenger.SendMessage(B_QUIT_REQUESTED), B_OK);
	ASSERT_TRUE(IsReady(run));
	// The request does not reach MessageReceived. It carries no text, so it would have added a "?"
	// here.
	EXPECT_EQ(application->Notes(), std::vector<std::string>{"ready"});
	delete application;
}

TEST_F(BApplicationTest, QuitBeforeRunMakesRunReturnAfterReadyToRun)
{
	RecordingApplication* application = new RecordingApplication;
	ASSERT_EQ(Send(application, kNote, "queued"), B_OK);
	// With no loop running yet, Quit only marks the end. A later Run still calls ReadyToRun and
	// handles the message queued before the Quit, then returns.
	application->Quit();
	auto run = RunElsewhere(application);
	ASSERT_TRUE(IsReady(run));
	EXPECT_EQ(application->Notes(), (std::vector<std::string>{"ready", "queued"}));
	delete application;
}

TEST_F(BApplicationTest, WindowsAreListedInTheOrderTheyWereCreated)
{
	BApplication* application = new BApplication(kSignature);
	EXPECT_EQ(application->CountWindows(), 0);
	EXPECT_EQ(application->WindowAt(0), nullptr);

	// A braced list is evaluated from left to right, so the windows register in index order.
	StandInWindow* windows[3] = {new StandInWindow, new StandInWindow, new StandInWindow};
	// Registering again changes nothing.
	BPrivate::register_window(windows[1], windows[1]->AsWindow());
	ASSERT_EQ(application->CountWindows(), 3);
	for (int32 i = 0; i < 3; i++)
		EXPECT_EQ(application->WindowAt(i), windows[i]->AsWindow()) << i;
	EXPECT_EQ(application->WindowAt(-1), nullptr);
	EXPECT_EQ(application->WindowAt(3), nullptr);

	// This window never ran, so Quit deletes it at once and its destructor unregisters it. The
	// window at index 2 then moves down to index 1.
	windows[1]->Lock();
	windows[1]->Quit();
	ASSERT_EQ(application->CountWindows(), 2);
	EXPECT_EQ(application->WindowAt(0), windows[0]->AsWindow());
	EXPECT_EQ(application->WindowAt(1), windows[2]->AsWindow());
	delete application;
	EXPECT_EQ(BApplication("application/x-vnd.count").CountWindows(), 0);
}

TEST_F(BApplicationTest, QuitQuitsEveryWindow)
{
	RecordingApplication* application = new RecordingApplication;
	auto run = RunElsewhere(application);

	std::vector<std::shared_future<thread_id>> gone;
	std::vector<thread_id> threads;
	// Windows 0 and 2 get a running loop; 1 and 3 stay idle, with -1 in place of a thread id. Quit
	// has to delete both kinds.
	for (int32 i = 0; i < 4; i++) {
		StandInWindow* window = new StandInWindow;
		gone.push_back(window->Gone());
		// Every other window never runs.
		threads.push_back(i % 2 == 0 ? window->Run() : -1);
	}
	ASSERT_EQ(application->CountWindows(), 4);

	// Quit runs on a thread of its own so that a hang fails the wait below instead of stopping the
	// whole test program.
	auto quit = RunOnThread([application] { application->Quit(); });
	ASSERT_TRUE(IsReady(quit));
	for (size_t i = 0; i < gone.size(); i++) {
		// Quit returns with the windows deleted.
		ASSERT_TRUE(IsReady(gone[i], 0)) << i;
		EXPECT_NE(gone[i].get(), threads[i]) << i;
	}
	EXPECT_EQ(application->CountWindows(), 0);
	ASSERT_TRUE(IsReady(run));
	delete application;
}

TEST_F(BApplicationTest, QuitFromAWindowsThreadQuitsThatWindowToo)
{
	RecordingApplication* application = new RecordingApplication;
	auto run = RunElsewhere(application);

	StandInWindow* caller = new StandInWindow;
	StandInWindow* other = new StandInWindow;
	auto callerGone = caller->Gone();
	auto otherGone = other->Gone();
	// Quit is called inside a window's own message handler. Both windows are expected to be
	// deleted on that thread, the calling window among them.
	caller->fAction = [] { be_app->Quit(); };
	thread_id callerThread = caller->Run();
	ASSERT_GT(callerThread, 0);
	ASSERT_GT(other->Run(), 0);
	ASSERT_EQ(caller->PostMessage(kAction), B_OK);

	ASSERT_TRUE(IsReady(callerGone));
	ASSERT_TRUE(IsReady(otherGone));
	EXPECT_EQ(callerGone.get(), callerThread);
	EXPECT_EQ(otherGone.get(), callerThread);
	ASSERT_TRUE(IsReady(run));
	EXPECT_EQ(application->CountWindows(), 0);
	delete application;
}

TEST_F(BApplicationTest, WindowsThatQuitThemselvesMeanwhileAreDeletedOnce)
{
	const int32 kRounds = 10;
	const int32 kWindows = 6;
	// Each window has its own quit message pending while the application quits them too. Which
	// side gets there first changes from run to run, hence the repeated rounds.
	for (int32 round = 0; round < kRounds; round++) {
		RecordingApplication* application = new RecordingApplication;
		auto run = RunElsewhere(application);

		std::vector<std::shared_future<thread_id>> gone;
		for (int32 i = 0; i < kWindows; i++) {
			StandInWindow* window = new StandInWindow;
			gone.push_back(window->Gone());
			ASSERT_GT(window->Run(), 0);
			ASSERT_EQ(window->PostMessage(kQuitHere), B_OK);
		}
		ASSERT_EQ(be_app_messenger.SendMessage(kQuitHere), B_OK);
		ASSERT_TRUE(IsReady(run)) << round;
		for (int32 i = 0; i < kWindows; i++)
			ASSERT_TRUE(IsReady(gone[size_t(i)])) << round << " " << i;
		delete application;
	}
}

TEST_F(BApplicationTest, DestroyingTheApplicationQuitsTheWindowsStillThere)
{
	BApplication* application = new BApplication(kSignature);
	StandInWindow* running = new StandInWindow;
	StandInWindow* idle = new StandInWindow;
	auto runningGone = running->Gone();
	auto idleGone = idle->Gone();
	ASSERT_GT(running->Run(), 0);

	// The application never ran, so the destructor alone has to quit the windows. The waits of 0
	// below demand that both were deleted before delete returned.
	auto destroy = RunOnThread([application] { delete application; });
	ASSERT_TRUE(IsReady(destroy));
	EXPECT_TRUE(IsReady(runningGone, 0));
	EXPECT_TRUE(IsReady(idleGone, 0));
}

TEST_F(BApplicationTest, AWindowMayLockTheApplicationWhileTheApplicationQuitsIt)
{
	RecordingApplication* application = new RecordingApplication;
	StandInWindow* window = new StandInWindow;
	auto gone = window->Gone();

	// The window's message waits for the application's lock, which the application's thread
	// holds while it handles the message that quits the window.
	std::promise<void> applicationBusy;
	std::shared_future<void> applicationInHandler = applicationBusy.get_future().share();
	std::promise<void> entered;
	std::shared_future<void> windowEntered = entered.get_future().share();
	std::atomic<bool> windowLockedApplication{false};
	// The two handlers meet in fixed steps: the application enters its handler, the window then
	// announces itself and asks for the application's lock, and only then does the application
	// quit. If Quit kept the lock while waiting for the window, neither thread could go on and the
	// wait for Run would fail.
	window->fAction = [&entered, applicationInHandler, &windowLockedApplication] {
		applicationInHandler.wait();
		entered.set_value();
		if (be_app->Lock()) {
			windowLockedApplication.store(true);
			be_app->Unlock();
		}
	};
	application->fAction = [&applicationBusy, windowEntered] {
		applicationBusy.set_value();
		windowEntered.wait();
		be_app->Quit();
	};
	ASSERT_GT(window->Run(), 0);
	auto run = RunElsewhere(application);
	ASSERT_EQ(Send(application, kAction, "quit the window"), B_OK);
	ASSERT_EQ(window->PostMessage(kAction), B_OK);

	ASSERT_TRUE(IsReady(run));
	ASSERT_TRUE(IsReady(gone));
	// Ending without a hang is not enough: the window's Lock must have succeeded rather than been
	// refused.
	EXPECT_TRUE(windowLockedApplication.load());
	delete application;
}
