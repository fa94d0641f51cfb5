/*
 * Words the problems that commands report, prints them to standard error and gives the exit code
 * to return.
 */
#include "Program.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <Errors.h>
#include <File.h>

#include <storage/FileLock.h>

const char* const kProgramName = "vorn-settings";

void
PrintError(std::string_view subject, std::string_view reason)
{
	// The views need not end in a null byte, so their lengths are passed as precision.
	std::fprintf(stderr, "%s: %.*s: %.*s\n", kProgramName, int(subject.size()), subject.data(),
		int(reason.size()), reason.data());
}

int
UsageError(std::string_view command, std::string_view problem)
{
	if (command.empty()) {
		std::fprintf(stderr, "%s: %.*s\nTry '%s --help'.\n", kProgramName, int(problem.size()),
			problem.data(), kProgramName);
	} else {
		std::fprintf(stderr, "%s %.*s: %.*s\nTry '%s %.*s --help'.\n", kProgramName,
			int(command.size()), command.data(), int(problem.size()), problem.data(), kProgramName,
			int(command.size()), command.data());
	}
	return kExitUsage;
}

int
FinishOutput(int exitCode)
{
	// ferror also catches a write that failed before this flush.
	if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
		// Saved before the printing can change it; when it is 0, EIO stands in.
		int errorNumber = errno;
		PrintError("standard output", ErrnoText(errorNumber != 0 ? errorNumber : EIO));
		return kExitFailure;
	}
	return exitCode;
}

std::string
ErrnoText(int errorNumber)
{
	return std::strerror(errorNumber);
}

std::string
StatusText(status_t status)
{
	std::string text = status_string(status);
	if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
		text[0] = char(text[0] - 'a' + 'A');
	return text;
}

std::string
LockedTooLongText()
{
	// The timeout is in microseconds: 2000000 prints as 2, since %g drops trailing zeros.
	char seconds[32];
	std::snprintf(seconds, sizeof(seconds), "%g",
		double(BPrivate::file_lock_timeout(B_FILE_LOCK_TIMEOUT)) / 1e6);
	return std::string("another program kept the file locked for ") + seconds + " seconds";
}
