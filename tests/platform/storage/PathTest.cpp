/*
 * Checks BPath against tables of inputs and expected text: setting, appending, leaf and parent,
 * equality, and normalising against real files. The table tests build a new path for each row and
 * name the row in a SCOPED_TRACE, so a failure shows its inputs. Where a table gives null as the
 * resulting text, Path() itself has to return null, not an empty string. The normalising tests
 * share a fixture that builds a small tree with a symbolic link, and that restores the current
 * directory because one test changes it for the whole process.
 */
#include <Path.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/TempDirectory.h"

namespace {

// Building a std::string from a null pointer is undefined, so null becomes the text (null). The
// quotes keep an empty string visible in the trace.
std::string
Printable(const char* text)
{
	return text != nullptr ? std::string("\"") + text + "\"" : std::string("(null)");
}

struct SetToCase {
	const char* path;
	const char* leaf;
	status_t expected;
	const char* result;
};

const SetToCase kSetToCases[] = {
	{"/a/b", nullptr, B_OK, "/a/b"},
	{"/a//b/", nullptr, B_OK, "/a/b"},
	{"/a/b///", nullptr, B_OK, "/a/b"},
	{"/", nullptr, B_OK, "/"},
	{"//", nullptr, B_OK, "/"},
	{"/a", "b", B_OK, "/a/b"},
	{"/a/", "b/c/", B_OK, "/a/b/c"},
	{"/", "b", B_OK, "/b"},
	{"/a", "", B_OK, "/a"},
	{"/a", "b//c", B_OK, "/a/b/c"},
	// Without normalising, dots stay as given.
	{"/a/./b/../c", nullptr, B_OK, "/a/./b/../c"},
	{"/a", "..", B_OK, "/a/.."},
	{"/a", "/b", B_BAD_VALUE, nullptr},
	{"", nullptr, B_BAD_VALUE, nullptr},
	{nullptr, nullptr, B_BAD_VALUE, nullptr},
	{nullptr, "b", B_BAD_VALUE, nullptr},
};

TEST(BPathTest, SetToFollowsTheTable)
{
	for (const SetToCase& test : kSetToCases) {
		SCOPED_TRACE("path " + Printable(test.path) + " leaf " + Printable(test.leaf));
		// The path starts out set, so the rows that expect null show that a failed SetTo drops the
		// old value instead of keeping it.
		BPath path("/previous");
		EXPECT_EQ(test.expected, path.SetTo(test.path, test.leaf));
		EXPECT_EQ(test.expected, path.InitCheck());
		if (test.result == nullptr) {
			EXPECT_EQ(nullptr, path.Path());
			EXPECT_EQ(nullptr, path.Leaf());
		} else {
			EXPECT_STREQ(test.result, path.Path());
		}

		// The two-argument constructor has to agree with SetTo in both status and text.
		BPath built(test.path, test.leaf);
		EXPECT_EQ(test.expected, built.InitCheck());
		if (test.result != nullptr) {
			EXPECT_STREQ(test.result, built.Path());
		}
	}
}

struct AppendCase {
	const char* leaf;
	status_t expected;
	const char* result;
};

// Appended to "/base".
const AppendCase kAppendCases[] = {
	{"leaf", B_OK, "/base/leaf"},
	{"a/b", B_OK, "/base/a/b"},
	{"x//", B_OK, "/base/x"},
	{"settings.msg", B_OK, "/base/settings.msg"},
	{"", B_OK, "/base"},
	{nullptr, B_OK, "/base"},
	{"/abs", B_BAD_VALUE, "/base"},
};

TEST(BPathTest, AppendFollowsTheTable)
{
	for (const AppendCase& test : kAppendCases) {
		SCOPED_TRACE("leaf " + Printable(test.leaf));
		BPath path("/base");
		EXPECT_EQ(test.expected, path.Append(test.leaf));
		// A refused Append is reported by its return value alone. For "/abs" the path stays valid
		// and still reads "/base", while a refused SetTo unsets the path.
		EXPECT_EQ(B_OK, path.InitCheck());
		EXPECT_STREQ(test.result, path.Path());
	}
}

TEST(BPathTest, AppendToUnsetPathIsNoInit)
{
	BPath path;
	EXPECT_EQ(B_NO_INIT, path.InitCheck());
	EXPECT_EQ(B_NO_INIT, path.Append("leaf"));
	EXPECT_EQ(nullptr, path.Path());

	// The failed constructor leaves B_BAD_VALUE in InitCheck, yet Append answers B_NO_INIT, the
	// same as for a path that was never set.
	BPath failed("");
	EXPECT_EQ(B_NO_INIT, failed.Append("leaf"));
	EXPECT_EQ(nullptr, failed.Path());
}

TEST(BPathTest, AssigningANullPathUnsetsIt)
{
	BPath path("/settings/dir");
	// Assigning null counts as unsetting and gives B_NO_INIT, while SetTo with a null path is a
	// bad argument and gives B_BAD_VALUE.
	path = nullptr;
	EXPECT_EQ(B_NO_INIT, path.InitCheck());
	EXPECT_EQ(nullptr, path.Path());
	EXPECT_TRUE(path == BPath());

	// Any other path is set as SetTo sets it, an empty one included.
	path = "/settings//other/";
	EXPECT_EQ(B_OK, path.InitCheck());
	EXPECT_STREQ("/settings/other", path.Path());
	path = "";
	EXPECT_EQ(B_BAD_VALUE, path.InitCheck());
	EXPECT_EQ(nullptr, path.Path());
}

TEST(BPathTest, AppendToCopyLeavesTheOriginal)
{
	BPath directory("/settings/dir");
	BPath copy(directory);
	ASSERT_EQ(B_OK, copy.Append("file"));
	EXPECT_STREQ("/settings/dir/file", copy.Path());
	EXPECT_STREQ("/settings/dir", directory.Path());

	// Assignment has to give the same independence as the copy constructor: a later Append must
	// not show up in directory.
	BPath assigned;
	assigned = directory;
	ASSERT_EQ(B_OK, assigned.Append("other"));
	EXPECT_STREQ("/settings/dir", directory.Path());
	EXPECT_TRUE(copy != directory);
	// Equality compares the stored text, and the trailing slash is already gone once the path is
	// constructed.
	EXPECT_TRUE(BPath("/settings/dir/") == directory);
}

TEST(BPathTest, ArgumentsMayPointIntoThePath)
{
	// Path() and Leaf() return pointers into the text about to be replaced, so the new text must
	// be complete before the old one is released or overwritten. The leaf "b" is joined to "/a/b"
	// to give "/a/b/b", and then once more by Append.
	BPath path("/a/b");
	ASSERT_EQ(B_OK, path.SetTo(path.Path(), path.Leaf()));
	EXPECT_STREQ("/a/b/b", path.Path());
	ASSERT_EQ(B_OK, path.Append(path.Leaf()));
	EXPECT_STREQ("/a/b/b/b", path.Path());
	path = path.Path();
	EXPECT_STREQ("/a/b/b/b", path.Path());
}

// The root is the special row: its leaf is an empty string, not null, and it has no parent.
struct LeafCase {
	const char* path;
	const char* leaf;
	status_t parentStatus;
	const char* parent;
};

const LeafCase kLeafCases[] = {
	{"/a/b/c", "c", B_OK, "/a/b"},
	{"/a", "a", B_OK, "/"},
	{"/a/b/", "b", B_OK, "/a"},
	{"/", "", B_ENTRY_NOT_FOUND, nullptr},
};

TEST(BPathTest, LeafAndParentFollowTheTable)
{
	for (const LeafCase& test : kLeafCases) {
		SCOPED_TRACE(test.path);
		BPath path(test.path);
		EXPECT_STREQ(test.leaf, path.Leaf());
		// Set beforehand so that the "/" row shows a failed GetParent unsetting its target.
		BPath parent("/previous");
		EXPECT_EQ(test.parentStatus, path.GetParent(&parent));
		if (test.parent != nullptr) {
			EXPECT_STREQ(test.parent, parent.Path());
		} else {
			EXPECT_EQ(nullptr, parent.Path());
		}

		// Into itself.
		EXPECT_EQ(test.parentStatus, path.GetParent(&path));
		// Here path is both source and target, so GetParent must finish reading "/a/b/c" before it
		// stores "/a/b".
		if (test.parent != nullptr) {
			EXPECT_STREQ(test.parent, path.Path());
		}
	}

	BPath unset;
	BPath parent;
	EXPECT_EQ(nullptr, unset.Leaf());
	EXPECT_EQ(B_NO_INIT, unset.GetParent(&parent));
	EXPECT_EQ(B_BAD_VALUE, BPath("/a").GetParent(nullptr));
}

TEST(BPathTest, UnsetPathsAreEqualOnlyToEachOther)
{
	BPath first;
	BPath second;
	EXPECT_TRUE(first == second);
	EXPECT_TRUE(first != BPath("/"));
	// Unset has to bring a path back to the state of a default-constructed one, not merely to an
	// empty text.
	BPath set("/x");
	set.Unset();
	EXPECT_TRUE(set == first);
	EXPECT_EQ(nullptr, set.Path());
}

// A directory tree for normalising: real/file, link -> real, loose (a file).
class BPathNormalizeTest : public testing::Test {
protected:
	// A failed ASSERT leaves only SetUp. GoogleTest then skips the test body but still calls
	// TearDown, which must cope with a half-built fixture.
	void SetUp() override
	{
		// Given a null buffer, realpath allocates the result, which the caller has to free. The
		// temporary directory may itself lie behind a link, so expected normalised paths start
		// from fReal.
		char* real = realpath(fDirectory.Path().c_str(), nullptr);
		ASSERT_NE(nullptr, real);
		fReal = real;
		free(real);
		ASSERT_EQ(0, mkdir((fReal + "/real").c_str(), 0755));
		WriteFileBytes(fReal + "/real/file", {'x'});
		WriteFileBytes(fReal + "/loose", {'y'});
		// The relative target "real" is resolved from the directory that holds the link, whatever
		// the current directory is.
		ASSERT_EQ(0, symlink("real", (fReal + "/link").c_str()));

		char* current = getcwd(nullptr, 0);
		ASSERT_NE(nullptr, current);
		fPreviousDirectory = current;
		free(current);
	}

	void TearDown() override
	{
		// Empty when SetUp gave up before it recorded the directory; there is nothing to return to
		// then.
		if (!fPreviousDirectory.empty()) {
			// Runs before fDirectory is destroyed, so the process no longer stands in that
			// directory at that point.
			EXPECT_EQ(0, chdir(fPreviousDirectory.c_str()));
		}
	}

	TempDirectory fDirectory;
	// The temporary directory with its own links resolved.
	std::string fReal;
	std::string fPreviousDirectory;
};

struct NormalizeCase {
	const char* path;
	const char* leaf;
	status_t expected;
	// Below the resolved temporary directory.
	const char* result;
};

// Names are looked up on disk and not just cancelled as text: "missing/.." fails although its text
// would reduce to the directory itself. In "real/../link//file/" the ".." leads back to the top,
// the link leads to real, and the result is /real/file.
const NormalizeCase kNormalizeCases[] = {
	{"link/file", nullptr, B_OK, "/real/file"},
	{"link/./file", nullptr, B_OK, "/real/file"},
	{"real/../link//file/", nullptr, B_OK, "/real/file"},
	{"link", "file", B_OK, "/real/file"},
	{"link", "../loose", B_OK, "/loose"},
	// The last component need not exist; the directories on the way must.
	{"link", "missing", B_OK, "/real/missing"},
	{"link/missing", nullptr, B_OK, "/real/missing"},
	{"missing", "file", B_ENTRY_NOT_FOUND, nullptr},
	{"missing/..", nullptr, B_ENTRY_NOT_FOUND, nullptr},
	{"loose", "file", B_NOT_A_DIRECTORY, nullptr},
	{"link", "/abs", B_BAD_VALUE, nullptr},
};

TEST_F(BPathNormalizeTest, NormalizeFollowsTheTable)
{
	for (const NormalizeCase& test : kNormalizeCases) {
		SCOPED_TRACE("path " + Printable(test.path) + " leaf " + Printable(test.leaf));
		// Built on the unresolved directory while the result is compared below fReal, so links
		// above the tree have to be resolved as well.
		std::string full = fDirectory.Path() + "/" + test.path;
		BPath path(full.c_str(), test.leaf, true);
		EXPECT_EQ(test.expected, path.InitCheck());
		if (test.result != nullptr) {
			EXPECT_EQ(fReal + test.result, std::string(path.Path()));
		} else {
			EXPECT_EQ(nullptr, path.Path());
		}
	}
}

TEST_F(BPathNormalizeTest, FailedNormalizingAppendKeepsThePath)
{
	BPath path(fDirectory.Path().c_str());
	ASSERT_EQ(B_OK, path.InitCheck());
	// "missing" is not the last component here, so it has to exist and the append fails.
	EXPECT_EQ(B_ENTRY_NOT_FOUND, path.Append("missing/file", true));
	// Still the unresolved spelling: the path was constructed without normalising, and the failed
	// append must not leave a half-resolved text behind.
	EXPECT_EQ(fDirectory.Path(), std::string(path.Path()));
	EXPECT_EQ(B_OK, path.Append("link/file", true));
	EXPECT_EQ(fReal + "/real/file", std::string(path.Path()));

	// SetTo differs from Append on failure: the old "/x" is lost.
	BPath failed("/x");
	std::string missing = fReal + "/missing/file";
	EXPECT_EQ(B_ENTRY_NOT_FOUND, failed.SetTo(missing.c_str(), nullptr, true));
	EXPECT_EQ(nullptr, failed.Path());
}

TEST_F(BPathNormalizeTest, RelativePathsStartAtTheCurrentDirectory)
{
	ASSERT_EQ(0, chdir(fDirectory.Path().c_str()));
	// Read back after chdir because getcwd may spell the directory differently from
	// fDirectory.Path() when links are involved.
	char* current = getcwd(nullptr, 0);
	ASSERT_NE(nullptr, current);
	std::string base = current;
	free(current);

	// Without normalising, a relative path is only joined to the current directory; the link and
	// the dot stay in the text.
	BPath plain("link/./file");
	EXPECT_EQ(base + "/link/./file", std::string(plain.Path()));
	BPath withLeaf("link", "file");
	EXPECT_EQ(base + "/link/file", std::string(withLeaf.Path()));
	BPath normalized("link/./file", nullptr, true);
	EXPECT_EQ(fReal + "/real/file", std::string(normalized.Path()));
	BPath dot(".");
	EXPECT_EQ(base + "/.", std::string(dot.Path()));
}

} // namespace
