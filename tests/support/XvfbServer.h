// An X server of the tests' own: Xvfb on a display number it picks itself (-displayfd), never a
// fixed one, so that tests run beside each other and beside the developer's desktop. It is
// stopped with the object, or with the thread that made it. Without Xvfb the start fails,
// naming the Debian package.
#ifndef VORN_TESTS_XVFB_SERVER_H
#define VORN_TESTS_XVFB_SERVER_H

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

class XvfbServer {
public:
	static constexpr int kStartTimeoutMs = 15000;

	// A screen of width × height pixels, depth bits deep.
	XvfbServer(int width, int height, int depth = 24)
	{
		std::string program = _Find();
		if (program.empty()) {
			fError = "Xvfb was not found on PATH: install the Debian package xvfb "
					 "(bash scripts/install-deps.sh)";
			return;
		}
		int fds[2];
		if (pipe2(fds, O_CLOEXEC) != 0) {
			fError = std::string("pipe: ") + std::strerror(errno);
			return;
		}
		std::string screen
			= std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
		fPid = fork();
		if (fPid == 0) {
			// A test program that crashes takes its server with it.
			prctl(PR_SET_PDEATHSIG, SIGTERM);
			// The write end stays open across exec: Xvfb writes its number there.
			fcntl(fds[1], F_SETFD, 0);
			int null = open("/dev/null", O_RDWR);
			dup2(null, 0);
			dup2(null, 1);
			dup2(null, 2);
			std::string fd = std::to_string(fds[1]);
			execl(program.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
				"-nolisten", "tcp", "-nocursor", "-noreset", nullptr);
			_exit(127);
		}
		close(fds[1]);
		if (fPid < 0) {
			fError = std::string("fork: ") + std::strerror(errno);
			close(fds[0]);
			return;
		}
		std::string number;
		while (number.empty() || number.back() != '\n') {
			pollfd descriptor = {fds[0], POLLIN, 0};
			if (poll(&descriptor, 1, kStartTimeoutMs) <= 0)
				break;
			char c;
			if (read(fds[0], &c, 1) != 1)
				break;
			number += c;
		}
		close(fds[0]);
		if (number.empty() || number.back() != '\n') {
			fError = "Xvfb did not give a display number within "
				+ std::to_string(kStartTimeoutMs / 1000) + " s";
			Stop();
			return;
		}
		number.pop_back();
		fName = ":" + number;
	}

	~XvfbServer() { Stop(); }

	XvfbServer(const XvfbServer&) = delete;
	XvfbServer& operator=(const XvfbServer&) = delete;

	bool IsRunning() const { return !fName.empty(); }
	pid_t Pid() const { return fPid; }
	// ":N"
	const std::string& Name() const { return fName; }
	const std::string& Error() const { return fError; }

	// Ends the server, with SIGKILL when it does not end within two seconds.
	void Stop()
	{
		if (fPid <= 0)
			return;
		kill(fPid, SIGTERM);
		for (int i = 0; i < 200; i++) {
			if (waitpid(fPid, nullptr, WNOHANG) == fPid) {
				fPid = -1;
				break;
			}
			usleep(10000);
		}
		if (fPid > 0) {
			kill(fPid, SIGKILL);
			waitpid(fPid, nullptr, 0);
		}
		fPid = -1;
		fName.clear();
	}

private:
	static std::string _Find()
	{
		const char* path = std::getenv("PATH");
		std::string directories = path != nullptr ? path : "/usr/bin:/bin";
		directories += ":/usr/bin";
		size_t start = 0;
		while (start <= directories.size()) {
			size_t end = directories.find(':', start);
			if (end == std::string::npos)
				end = directories.size();
			std::string candidate = directories.substr(start, end - start) + "/Xvfb";
			if (end > start && access(candidate.c_str(), X_OK) == 0)
				return candidate;
			start = end + 1;
		}
		return std::string();
	}

	pid_t fPid = -1;
	std::string fName;
	std::string fError;
};

#endif
