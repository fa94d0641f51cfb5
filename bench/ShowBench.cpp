// The help bubble's whole Show until its pixels are on the headless screen, timed against the
// least any hand-over to another thread costs: a round trip through a condition variable.
//
//   vorn-bench-show [ROUNDS [TEXT [OTHER_TEXT]]]
//
// Each round times one of each, in turn: a Show of TEXT ("Save settings" by default; the
// bubble hidden and the screen settled before, untimed) until BScreen::WaitForRetrace returns,
// and one round trip to a waiting thread. With OTHER_TEXT every other round shows that instead
// (set while the bubble is hidden), so that Show resizes the window each time. The medians are
// printed. Show's trace lines go to /dev/null while it runs.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include <Application.h>
#include <Screen.h>

#include <vorn/Bubble.h>

#include "AlternatingTimer.h"

namespace {

const bigtime_t kRetraceTimeout = 5000000;

// A thread that answers every request it is woken for.
class Echo {
public:
	Echo() : fThread([this] { _Run(); }) {}

	~Echo()
	{
		{
			std::lock_guard<std::mutex> lock(fLock);
			fQuit = true;
		}
		fChanged.notify_all();
		fThread.join();
	}

	void RoundTrip()
	{
		std::unique_lock<std::mutex> lock(fLock);
		uint64_t sent = ++fRequests;
		fChanged.notify_all();
		fChanged.wait(lock, [&] { return fAnswers == sent; });
	}

private:
	void _Run()
	{
		std::unique_lock<std::mutex> lock(fLock);
		while (true) {
			fChanged.wait(lock, [&] { return fQuit || fAnswers != fRequests; });
			if (fQuit)
				return;
			fAnswers = fRequests;
			fChanged.notify_all();
		}
	}

	std::mutex fLock;
	std::condition_variable fChanged;
	uint64_t fRequests = 0;
	uint64_t fAnswers = 0;
	bool fQuit = false;
	std::thread fThread;
};

template<typename Work>
double
TimeOnce(Work&& work)
{
	auto start = std::chrono::steady_clock::now();
	work();
	std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
	return elapsed.count();
}

} // namespace

int
main(int argc, char** argv)
{
	int rounds = argc > 1 ? std::atoi(argv[1]) : 2001;
	if (rounds <= 0) {
		std::fprintf(stderr, "usage: vorn-bench-show [ROUNDS [TEXT [OTHER_TEXT]]]\n");
		return 2;
	}
	BApplication application("application/x-vnd.vorn-bench-show");
	if (application.InitCheck() != B_OK) {
		std::fprintf(stderr, "vorn-bench-show: no application\n");
		return 1;
	}
	const char* text = argc > 2 ? argv[2] : "Save settings";
	const char* otherText = argc > 3 ? argv[3] : nullptr;
	MBubble* bubble = new MBubble("bench", text);
	Echo echo;

	std::fflush(stdout);
	int savedOutput = dup(STDOUT_FILENO);
	int null = open("/dev/null", O_WRONLY);
	if (savedOutput < 0 || null < 0 || dup2(null, STDOUT_FILENO) < 0) {
		std::fprintf(stderr, "vorn-bench-show: cannot quiet the trace lines\n");
		return 1;
	}
	close(null);

	std::vector<double> shows;
	std::vector<double> roundTrips;
	bool settled = true;
	for (int round = 0; round < rounds && settled; round++) {
		bubble->Hide();
		if (otherText != nullptr)
			bubble->SetText(round % 2 == 0 ? text : otherText);
		settled = BScreen().WaitForRetrace(kRetraceTimeout) == B_OK;
		shows.push_back(TimeOnce([&] {
			bubble->Show();
			settled = settled && BScreen().WaitForRetrace(kRetraceTimeout) == B_OK;
		}));
		roundTrips.push_back(TimeOnce([&] { echo.RoundTrip(); }));
	}
	bubble->Hide();

	std::fflush(stdout);
	dup2(savedOutput, STDOUT_FILENO);
	close(savedOutput);
	if (!settled) {
		std::fprintf(stderr, "vorn-bench-show: the screen did not settle within %g s\n",
			kRetraceTimeout / 1e6);
		return 1;
	}
	double show = bench_support::median(shows);
	double roundTrip = bench_support::median(roundTrips);
	std::printf("show until on screen %.1f us, condition-variable round trip %.1f us "
				"(medians of %d alternating rounds); show / round trip = %.2f\n",
		show / 1000, roundTrip / 1000, rounds, show / roundTrip);

	delete bubble;
	application.Quit();
	return 0;
}
