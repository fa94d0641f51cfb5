// Settings calls in a process of their own, for the tests of several processes sharing a file
// and of a writer killed part-way. The file is DIRECTORY/test.settings.
//   SaveWorker write DIRECTORY FIELD SECONDS COUNT
//       AddString FIELD = "FIELD i" for i = 0, 1, ... until COUNT calls or SECONDS are done
//   SaveWorker read DIRECTORY SECONDS
//       FindString "probe" with a fresh object each time, until SECONDS are done
//   SaveWorker tool PROGRAM DIRECTORY FIELD SECONDS COUNT
//       as write, through "PROGRAM set FILE FIELD --string VALUE"
//   SaveWorker churn DIRECTORY SIZE
//       AddString "big" = SIZE times one letter, the next letter each call, until killed;
//       prints "writing" once the first call is done
// Prints "LAST FAILURES": the index of the last value written (-1 for none) and how many calls
// failed, then one line for each of the first failures.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <OS.h>

#include <vorn/Save.h>

namespace {

const char* kFile = "test.settings";

struct Tally {
	long last = -1;
	long failures = 0;

	void Fail(const char* what, long result)
	{
		if (failures++ < 5)
			std::fprintf(stderr, "%s failed: %ld\n", what, result);
	}
	int Print() const
	{
		std::printf("%ld %ld\n", last, failures);
		return 0;
	}
};

bigtime_t
Deadline(const char* seconds)
{
	return system_time() + bigtime_t(std::atof(seconds) * 1000000);
}

int
Write(const char* directory, const char* field, const char* seconds, const char* count)
{
	bigtime_t deadline = Deadline(seconds);
	long limit = std::atol(count);
	MSave save("worker");
	Tally tally;
	for (long i = 0; i < limit && system_time() < deadline; i++) {
		std::string value = std::string(field) + " " + std::to_string(i);
		int32 result = save.AddString(BPath(directory), kFile, field, value.c_str(), true);
		if (result != B_OK)
			tally.Fail("AddString", result);
		else
			tally.last = i;
	}
	return tally.Print();
}

int
Read(const char* directory, const char* seconds)
{
	bigtime_t deadline = Deadline(seconds);
	Tally tally;
	while (system_time() < deadline) {
		MSave save("reader");
		BString value;
		int32 result = save.FindString(BPath(directory), kFile, "probe", &value, "default");
		if (result != B_OK)
			tally.Fail("FindString", result);
	}
	return tally.Print();
}

int
RunTool(const char* program, const char* directory, const char* field, const char* seconds,
	const char* count)
{
	bigtime_t deadline = Deadline(seconds);
	long limit = std::atol(count);
	std::string file = std::string(directory) + "/" + kFile;
	Tally tally;
	for (long i = 0; i < limit && system_time() < deadline; i++) {
		std::string value = std::string(field) + " " + std::to_string(i);
		pid_t child = fork();
		if (child == 0) {
			execl(program, program, "set", file.c_str(), field, "--string", value.c_str(),
				static_cast<char*>(nullptr));
			_exit(127);
		}
		int status = 0;
		while (child > 0 && waitpid(child, &status, 0) < 0 && errno == EINTR) {
		}
		if (child < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
			tally.Fail("vorn-settings set", child < 0 ? -1 : status);
		else
			tally.last = i;
	}
	return tally.Print();
}

int
Churn(const char* directory, const char* size)
{
	std::string value(size_t(std::atol(size)), 'a');
	MSave save("churn");
	for (long i = 0;; i++) {
		std::memset(value.data(), 'a' + int(i % 26), value.size());
		save.AddString(BPath(directory), kFile, "big", value.c_str(), true);
		if (i == 0) {
			std::printf("writing\n");
			std::fflush(stdout);
		}
	}
}

} // namespace

int
main(int argc, char** argv)
{
	std::string mode = argc > 1 ? argv[1] : "";
	if (mode == "write" && argc == 6)
		return Write(argv[2], argv[3], argv[4], argv[5]);
	if (mode == "read" && argc == 4)
		return Read(argv[2], argv[3]);
	if (mode == "tool" && argc == 7)
		return RunTool(argv[2], argv[3], argv[4], argv[5], argv[6]);
	if (mode == "churn" && argc == 4)
		return Churn(argv[2], argv[3]);
	std::fprintf(stderr, "usage: see the comment at the top of SaveWorker.cpp\n");
	return 2;
}
