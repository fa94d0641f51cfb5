// Runs a program with arguments and gives its exit code and what it wrote, for tests of the
// shipped programs. A program that runs longer than the timeout is killed and fails the test.
#ifndef VORN_TESTS_RUN_PROGRAM_H
#define VORN_TESTS_RUN_PROGRAM_H

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include "support/TempDirectory.h"
#include "support/Waiting.h"

struct ProgramResult {
	int exitCode = -1;
	std::string output;
	std::string errors;
};

// Starts program with arguments, its standard output and error going to the files named, and
// gives its process (killed after timeoutSeconds); the caller waits for it.
inline pid_t
StartProgram(const std::string& program, const std::vector<std::string>& arguments,
	const std::string& outputPath, const std::string& errorPath, unsigned timeoutSeconds = 60)
{
	pid_t child = fork();
	if (child == 0) {
		std::freopen(outputPath.c_str(), "w", stdout);
		std::freopen(errorPath.c_str(), "w", stderr);
		std::vector<char*> argv;
		argv.push_back(const_cast<char*>(program.c_str()));
		for (const std::string& argument : arguments)
			argv.push_back(const_cast<char*>(argument.c_str()));
		argv.push_back(nullptr);
		alarm(timeoutSeconds);
		execv(program.c_str(), argv.data());
		_exit(127);
	}
	return child;
}

// Whether a process that StartProgram started ends within the tests' timeout, its wait status
// then in *status; one that does not is killed, and waited for.
inline bool
EndsInTime(pid_t child, int* status)
{
	bool ended = WaitUntil([&] { return waitpid(child, status, WNOHANG) == child; });
	if (!ended) {
		kill(child, SIGKILL);
		waitpid(child, status, 0);
	}
	return ended;
}

// The contents of the file at path, empty when it cannot be read.
inline std::string
ReadWholeFile(const std::string& path)
{
	std::ifstream file(path);
	return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline ProgramResult
RunProgram(const std::string& program, const std::vector<std::string>& arguments,
	unsigned timeoutSeconds = 60)
{
	TempDirectory capture;
	std::string outputPath = capture.File("stdout");
	std::string errorPath = capture.File("stderr");

	pid_t child = StartProgram(program, arguments, outputPath, errorPath, timeoutSeconds);

	ProgramResult result;
	int status = 0;
	if (child > 0 && waitpid(child, &status, 0) == child)
		result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
	result.output = ReadWholeFile(outputPath);
	result.errors = ReadWholeFile(errorPath);
	return result;
}

#endif
