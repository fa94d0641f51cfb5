// A copy of a program that another user can run: the build folder may sit where only its owner
// can enter (a checkout under /root, a mktemp -d folder), so a test that runs a program as
// another user runs a copy of it from a folder that user can reach. The copy goes with the
// object.
#ifndef VORN_TESTS_PROGRAM_FOR_USER_H
#define VORN_TESTS_PROGRAM_FOR_USER_H

#include <cstdlib>
#include <filesystem>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/TempDirectory.h"

class ProgramForUser {
public:
	ProgramForUser(const std::string& program, uid_t user, gid_t group)
	{
		std::error_code error;
		std::filesystem::permissions(fDirectory.Path(), std::filesystem::perms(0755), error);
		std::string copy = fDirectory.File(std::filesystem::path(program).filename());
		if (error || !std::filesystem::copy_file(program, copy, error)
			|| chmod(copy.c_str(), 0755) != 0) {
			fProblem = "cannot copy " + program + " to " + fDirectory.Path();
			return;
		}
		if (!UserCanRun(copy, user, group)) {
			fProblem = "user " + std::to_string(user) + " cannot run programs in "
				+ fDirectory.Path() + " (set TMPDIR to a folder every user can enter)";
			return;
		}
		fPath = copy;
	}

	// The copy's path, or an empty string when none could be made; Problem() then says why.
	const std::string& Path() const { return fPath; }
	const std::string& Problem() const { return fProblem; }

private:
	// Asks as that user: every folder on the way must be open to it, and the file system must
	// let programs run.
	static bool UserCanRun(const std::string& path, uid_t user, gid_t group)
	{
		struct statvfs fileSystem;
		if (statvfs(path.c_str(), &fileSystem) != 0 || (fileSystem.f_flag & ST_NOEXEC) != 0)
			return false;
		pid_t child = fork();
		if (child == 0) {
			bool can = setgroups(0, nullptr) == 0 && setgid(group) == 0 && setuid(user) == 0
				&& access(path.c_str(), X_OK) == 0;
			_exit(can ? 0 : 1);
		}
		int status = 0;
		return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)
			&& WEXITSTATUS(status) == 0;
	}

	TempDirectory fDirectory;
	std::string fPath;
	std::string fProblem;
};

#endif
