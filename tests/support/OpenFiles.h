// How many open descriptors, in all processes this one may look into, refer to a file: lets a
// test wait until other threads or programs have opened a file (and so wait on its lock)
// instead of sleeping for a guess.
#ifndef VORN_TESTS_OPEN_FILES_H
#define VORN_TESTS_OPEN_FILES_H

#include <filesystem>
#include <string>
#include <sys/stat.h>

inline int
OpenDescriptorsOf(const std::string& path)
{
	struct stat file;
	if (stat(path.c_str(), &file) != 0)
		return 0;
	int count = 0;
	std::error_code error;
	for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
		// Processes only, not the links to this one ("self", "thread-self").
		std::string name = process.path().filename();
		if (name.find_first_not_of("0123456789") != std::string::npos)
			continue;
		std::filesystem::directory_iterator descriptors(process.path() / "fd", error);
		if (error)
			continue;
		for (const auto& descriptor : descriptors) {
			struct stat target;
			if (stat(descriptor.path().c_str(), &target) == 0 && target.st_dev == file.st_dev
				&& target.st_ino == file.st_ino) {
				count++;
			}
		}
	}
	return count;
}

#endif
