// XvfbEnvironment starts an Xvfb (support/XvfbServer.h) for a whole test program and points the
// program, and the programs it starts, at it: DISPLAY and VORN_DISPLAY=x11, set before any
// window is made. A program without Xvfb fails, naming the Debian package.
#ifndef VORN_TESTS_XVFB_H
#define VORN_TESTS_XVFB_H

#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>

#include "support/XvfbServer.h"

class XvfbEnvironment : public ::testing::Environment {
public:
	static constexpr int kWidth = 800;
	static constexpr int kHeight = 600;

	// beforeStop runs before the server stops: the program lets go of its connections there.
	explicit XvfbEnvironment(std::function<void()> beforeStop = nullptr) :
		fBeforeStop(std::move(beforeStop))
	{
	}

	void SetUp() override
	{
		fServer = new XvfbServer(kWidth, kHeight);
		sServer = fServer;
		ASSERT_TRUE(fServer->IsRunning()) << fServer->Error();
		setenv("DISPLAY", fServer->Name().c_str(), 1);
		setenv("VORN_DISPLAY", "x11", 1);
	}

	void TearDown() override
	{
		if (fBeforeStop)
			fBeforeStop();
		delete fServer;
		fServer = nullptr;
		sServer = nullptr;
	}

	static const char* DisplayName() { return std::getenv("DISPLAY"); }
	// The program's server, while it runs.
	static XvfbServer* Server() { return sServer; }

private:
	std::function<void()> fBeforeStop;
	XvfbServer* fServer = nullptr;
	static inline XvfbServer* sServer = nullptr;
};

#endif
