/*
 * Picks the settings directory from the environment, falling back to the password database for the
 * home, and creates paths level by level. Picking a directory does not create it.
 */
#include "SettingsLocation.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

std::string
DefaultSettingsDirectory()
{
	const char* config = std::getenv("XDG_CONFIG_HOME");
	if (config != nullptr && config[0] == '/')
		return std::string(config) + "/vorn";

	const char* home = std::getenv("HOME");
	if (home == nullptr || home[0] == '\0') {
		struct passwd* entry = getpwuid(getuid());
		home = entry != nullptr ? entry->pw_dir : nullptr;
	}
	if (home == nullptr || home[0] == '\0')
		return std::string();
	return std::string(home) + "/.config/vorn";
}

bool
MakeDirectories(const std::string& path)
{
	// Starting at 1 skips a leading slash: "/a/b" makes "/a", then "/a/b" once no slash is left.
	for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
		std::string prefix = path.substr(0, slash);
		if (mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST)
			return false;
		if (slash == std::string::npos)
			return true;
	}
}
