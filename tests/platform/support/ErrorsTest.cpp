/*
 * The tests check how errno values turn into platform status codes and how those codes turn into
 * text. A table covers the errno mapping, and a set of the texts seen so far finds two codes that
 * share one. Numbers without a meaning of their own have to end in B_ERROR or in "unknown error".
 */
#include <Errors.h>

#include <cerrno>
#include <set>
#include <string>

#include <DataIO.h>

#include <gtest/gtest.h>

namespace {

struct ErrnoCase {
	int errorNumber;
	int32_t status;
};

// Several errno values may share a status, as EMFILE and ENFILE do. ENOTSUP and EOPNOTSUPP are the
// same number on Linux, so their rows have to agree. The last three rows cover a value without its
// own code, a negative one and one far out of range.
const ErrnoCase kErrnoCases[] = {
	{0, B_OK},
	{ENOENT, B_ENTRY_NOT_FOUND},
	{EACCES, B_PERMISSION_DENIED},
	{EPERM, B_PERMISSION_DENIED},
	{ENOSPC, B_DEVICE_FULL},
	{EFBIG, B_FILE_TOO_LARGE},
	{ENOMEM, B_NO_MEMORY},
	{EINVAL, B_BAD_VALUE},
	{EEXIST, B_FILE_EXISTS},
	{EISDIR, B_IS_A_DIRECTORY},
	{ENOTDIR, B_NOT_A_DIRECTORY},
	{EROFS, B_READ_ONLY_DEVICE},
	{ENAMETOOLONG, B_NAME_TOO_LONG},
	{EMFILE, B_NO_MORE_FDS},
	{ENFILE, B_NO_MORE_FDS},
	{ELOOP, B_LINK_LIMIT},
	{EIO, B_IO_ERROR},
	{EINTR, B_INTERRUPTED},
	{EAGAIN, B_WOULD_BLOCK},
	{ETIMEDOUT, B_TIMED_OUT},
	{EBUSY, B_BUSY},
	{ENOTEMPTY, B_DIRECTORY_NOT_EMPTY},
	{EXDEV, B_CROSS_DEVICE_LINK},
	{EPIPE, B_BUSTED_PIPE},
	{ENOTSUP, B_NOT_SUPPORTED},
	{EOPNOTSUPP, B_NOT_SUPPORTED},
	{EDQUOT, B_DEVICE_FULL},
	{EBADF, B_FILE_ERROR},
	{EDOM, B_ERROR},
	{-5, B_ERROR},
	{100000, B_ERROR},
};

TEST(ErrorsTest, ErrnoMapsToPlatformCodes)
{
	for (const ErrnoCase& test : kErrnoCases) {
		SCOPED_TRACE("errno " + std::to_string(test.errorNumber));
		EXPECT_EQ(test.status, status_from_errno(test.errorNumber));
	}
}

TEST(ErrorsTest, EveryCodeHasItsOwnText)
{
	// The list is kept by hand, so a new code is checked only once it is added here.
	const int32_t codes[] = {B_OK, B_ERROR, B_NO_MEMORY, B_IO_ERROR, B_PERMISSION_DENIED,
		B_BAD_INDEX, B_BAD_TYPE, B_BAD_VALUE, B_MISMATCHED_VALUES, B_NAME_NOT_FOUND, B_NAME_IN_USE,
		B_TIMED_OUT, B_INTERRUPTED, B_WOULD_BLOCK, B_CANCELED, B_NO_INIT, B_BUSY, B_NOT_ALLOWED,
		B_BAD_DATA, B_DONT_DO_THAT, B_NOT_SUPPORTED, B_PARTIAL_READ, B_PARTIAL_WRITE,
		B_BAD_THREAD_ID, B_BAD_THREAD_STATE, B_BAD_PORT_ID, B_BAD_REPLY, B_DUPLICATE_REPLY,
		B_MESSAGE_TO_SELF, B_BAD_HANDLER, B_ALREADY_RUNNING, B_LAUNCH_FAILED, B_NOT_A_MESSAGE,
		B_FILE_ERROR, B_FILE_EXISTS, B_ENTRY_NOT_FOUND, B_NAME_TOO_LONG, B_NOT_A_DIRECTORY,
		B_DIRECTORY_NOT_EMPTY, B_DEVICE_FULL, B_READ_ONLY_DEVICE, B_IS_A_DIRECTORY, B_NO_MORE_FDS,
		B_CROSS_DEVICE_LINK, B_LINK_LIMIT, B_BUSTED_PIPE, B_UNSUPPORTED, B_FILE_TOO_LARGE};
	std::set<std::string> seen;
	for (int32_t code : codes) {
		SCOPED_TRACE("code " + std::to_string(code));
		const char* text = status_string(code);
		// A null text has to end the test here, because the set below builds a std::string from
		// it.
		ASSERT_NE(nullptr, text);
		EXPECT_STRNE("unknown error", text);
		// The insert reports false when an earlier code already gave the same text.
		EXPECT_TRUE(seen.insert(text).second) << "text used twice: " << text;
	}
	EXPECT_STREQ("no such file or directory", status_string(B_ENTRY_NOT_FOUND));
}

TEST(ErrorsTest, UnknownCodesSayUnknown)
{
	EXPECT_STREQ("unknown error", status_string(12345));
	EXPECT_STREQ("unknown error", status_string(-2));
	// Numbers inside a known error range still need the fallback when no code is assigned to them.
	EXPECT_STREQ("unknown error", status_string(B_GENERAL_ERROR_BASE + 0xfff));
	EXPECT_STREQ("unknown error", status_string(B_STORAGE_ERROR_BASE + 0x800));
}

} // namespace
