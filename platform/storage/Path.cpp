#include <Path.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

struct FreeDeleter {
	void operator()(char* pointer) const { free(pointer); }
};

// getcwd() and realpath() are called here with a null buffer and so return malloc'ed memory, which
// must go to free(), not delete.
typedef std::unique_ptr<char, FreeDeleter> MallocString;

// Drops doubled and trailing slashes; "/" stays "/".
std::string
CollapseSlashes(const std::string& path)
{
	std::string result;
	result.reserve(path.size());
	for (char c : path) {
		// "//usr///lib/" becomes "/usr/lib/" in this loop and "/usr/lib" after the last step.
		if (c == '/' && !result.empty() && result.back() == '/')
			continue;
		result.push_back(c);
	}
	if (result.size() > 1 && result.back() == '/')
		result.pop_back();
	return result;
}

status_t
CurrentDirectory(std::string* directory)
{
	MallocString current(getcwd(nullptr, 0));
	if (current == nullptr)
		return status_from_errno(errno);
	*directory = current.get();
	return B_OK;
}

// Resolves ".", ".." and symbolic links of an absolute path whose slashes are collapsed. Its last
// component need not exist, but the directory holding it must.
status_t
Resolve(const std::string& path, std::string* resolved)
{
	MallocString real(realpath(path.c_str(), nullptr));
	if (real != nullptr) {
		*resolved = real.get();
		return B_OK;
	}
	// Saved at once, since a later call may change errno.
	int error = errno;
	size_t slash = path.rfind('/');
	if (error != ENOENT || slash == std::string::npos)
		return status_from_errno(error);

	std::string leaf = path.substr(slash + 1);
	if (leaf.empty() || leaf == "." || leaf == "..")
		return B_ENTRY_NOT_FOUND;
	std::string parent = slash == 0 ? std::string("/") : path.substr(0, slash);
	MallocString realParent(realpath(parent.c_str(), nullptr));
	if (realParent == nullptr)
		return status_from_errno(errno);

	std::string result = realParent.get();
	// "/" already ends in its slash: "/" and "new" give "/new", not "//new".
	if (result != "/")
		result += '/';
	result += leaf;
	*resolved = result;
	return B_OK;
}

// The absolute path of path with leaf appended, in the form BPath keeps, or the error.
status_t
BuildPath(const char* path, const char* leaf, bool normalize, std::string* built)
{
	if (path == nullptr || path[0] == '\0')
		return B_BAD_VALUE;
	if (leaf != nullptr && leaf[0] == '/')
		return B_BAD_VALUE;

	std::string full;
	if (path[0] != '/') {
		status_t status = CurrentDirectory(&full);
		if (status != B_OK)
			return status;
		full += '/';
	}
	full += path;
	if (leaf != nullptr && leaf[0] != '\0') {
		full += '/';
		full += leaf;
	}
	// Must come before Resolve, which takes what follows the last slash as the leaf: "/tmp/new/"
	// would have an empty one.
	full = CollapseSlashes(full);

	if (!normalize) {
		*built = std::move(full);
		return B_OK;
	}
	return Resolve(full, built);
}

} // namespace

BPath::BPath() : fStatus(B_NO_INIT)
{
}

BPath::BPath(const char* path, const char* leaf, bool normalize) : fStatus(B_NO_INIT)
{
	SetTo(path, leaf, normalize);
}

BPath::BPath(const BPath& other) : fPath(other.fPath), fStatus(other.fStatus)
{
}

BPath::~BPath()
{
}

BPath&
BPath::operator=(const BPath& other)
{
	if (this != &other) {
		fPath = other.fPath;
		fStatus = other.fStatus;
	}
	return *this;
}

BPath&
BPath::operator=(const char* path)
{
	if (path == nullptr)
		Unset();
	else
		SetTo(path);
	return *this;
}

// Two paths without a valid value are equal, whatever their errors. Otherwise the text decides, so
// "/a/../b" differs from "/b" unless it was normalized.
bool
BPath::operator==(const BPath& other) const
{
	bool set = fStatus == B_OK;
	bool otherSet = other.fStatus == B_OK;
	if (set != otherSet)
		return false;
	return !set || fPath == other.fPath;
}

bool
BPath::operator!=(const BPath& other) const
{
	return !(*this == other);
}

// On failure the old path is given up and the error stays for InitCheck, whereas a failed Append
// leaves the path as it was.
status_t
BPath::SetTo(const char* path, const char* leaf, bool normalize)
{
	// Built aside first: path or leaf may point into fPath.
	std::string built;
	status_t status = BuildPath(path, leaf, normalize, &built);
	if (status != B_OK) {
		fPath.clear();
		fStatus = status;
		return status;
	}
	fPath = std::move(built);
	fStatus = B_OK;
	return B_OK;
}

void
BPath::Unset()
{
	fPath.clear();
	fStatus = B_NO_INIT;
}

status_t
BPath::InitCheck() const
{
	return fStatus;
}

status_t
BPath::Append(const char* path, bool normalize)
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	if (path != nullptr && path[0] == '/')
		return B_BAD_VALUE;

	std::string built;
	status_t status = BuildPath(fPath.c_str(), path, normalize, &built);
	if (status != B_OK)
		return status;
	fPath = std::move(built);
	return B_OK;
}

const char*
BPath::Path() const
{
	return fStatus == B_OK ? fPath.c_str() : nullptr;
}

// Points into fPath, so it holds only until the path changes. For "/boot/home" the last slash is
// at 5 and the result starts at 6, "home"; for "/" it is an empty string.
const char*
BPath::Leaf() const
{
	if (fStatus != B_OK)
		return nullptr;
	return fPath.c_str() + fPath.rfind('/') + 1;
}

status_t
BPath::GetParent(BPath* parent) const
{
	if (parent == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK) {
		parent->Unset();
		return B_NO_INIT;
	}
	size_t slash = fPath.rfind('/');
	if (fPath == "/") {
		parent->Unset();
		return B_ENTRY_NOT_FOUND;
	}
	// Taken before parent is touched: parent may be this path.
	std::string directory = slash == 0 ? std::string("/") : fPath.substr(0, slash);
	parent->fPath = std::move(directory);
	parent->fStatus = B_OK;
	return B_OK;
}
