// A fresh directory under $TMPDIR (or /tmp) for one test, removed with everything in it.
#ifndef VORN_TESTS_TEMP_DIRECTORY_H
#define VORN_TESTS_TEMP_DIRECTORY_H

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

// Ties a directory's life to an object, so a path from File() is good only while that object
// exists; the free functions after it read and write whole files as bytes and find the test data.
class TempDirectory {
public:
	TempDirectory()
	{
		const char* base = std::getenv("TMPDIR");
		// An empty TMPDIR counts as unset; taken as it is, it would put the directory straight
		// under "/".
		std::string pattern
			= std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/vorn-test-XXXXXX";
		// mkdtemp replaces the X's in place, so pattern holds the real path only after this call.
		if (mkdtemp(pattern.data()) == nullptr)
			throw std::runtime_error("cannot create a temporary directory");
		fPath = pattern;
	}

	~TempDirectory()
	{
		std::error_code error;
		// Gives back owner rights a test may have taken from the top directory, which would block
		// its removal.
		std::filesystem::permissions(fPath, std::filesystem::perms::owner_all,
			std::filesystem::perm_options::add, error);
		std::filesystem::remove_all(fPath, error);
	}

	// A copy's destructor would remove the directory while the other object still uses it.
	TempDirectory(const TempDirectory&) = delete;
	TempDirectory& operator=(const TempDirectory&) = delete;

	const std::string& Path() const { return fPath; }
	std::string File(const std::string& leaf) const { return fPath + "/" + leaf; }

private:
	std::string fPath;
};

// Gives an empty vector for a file that cannot be opened, just as for an empty one.
inline std::vector<unsigned char>
ReadFileBytes(const std::string& path)
{
	std::ifstream stream(path, std::ios::binary);
	return std::vector<unsigned char>(std::istreambuf_iterator<char>(stream), {});
}

inline void
WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
	std::ofstream stream(path, std::ios::binary | std::ios::trunc);
	stream.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::string
TestDataPath(const std::string& leaf)
{
	return std::string(VORN_TEST_DATA_DIR) + "/" + leaf;
}

#endif
