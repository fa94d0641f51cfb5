/// \file
/// BPath: an absolute path in the file system, built from a path and a leaf.
///
/// Relative paths are taken against the current directory. With normalize set, ".", ".." and
/// symbolic links are resolved, which needs every directory on the way to exist; without it the
/// path is kept as given, apart from doubled and trailing slashes.
#ifndef _PATH_H
#define _PATH_H

#include <string>

#include <StorageDefs.h>

class B_EXPORT BPath {
public:
	BPath();
	BPath(const char* path, const char* leaf = nullptr, bool normalize = false);
	BPath(const BPath& other);
	~BPath();

	BPath& operator=(const BPath& other);
	/// As SetTo(path); a null path unsets the path (B_NO_INIT).
	BPath& operator=(const char* path);
	bool operator==(const BPath& other) const;
	bool operator!=(const BPath& other) const;

	/// B_OK, B_BAD_VALUE for a null or empty path or an absolute leaf, or the error of
	/// normalising; on failure the path is unset.
	status_t SetTo(const char* path, const char* leaf = nullptr, bool normalize = false);
	void Unset();
	status_t InitCheck() const;

	/// Appends a relative path: B_OK, B_NO_INIT on an unset path, B_BAD_VALUE for an absolute
	/// one, or the error of normalising; on failure the path is unchanged. A null or empty path
	/// appends nothing.
	status_t Append(const char* path, bool normalize = false);

	/// The full path, or null when unset.
	const char* Path() const;
	/// The last component, "" for "/", or null when unset.
	const char* Leaf() const;
	/// B_OK, B_BAD_VALUE for a null parent, B_NO_INIT on an unset path, B_ENTRY_NOT_FOUND for
	/// "/"; on failure *parent is unset. parent may be this path.
	status_t GetParent(BPath* parent) const;

private:
	std::string fPath;
	status_t fStatus;
};

#endif
