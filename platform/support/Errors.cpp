/*
 * Two tables around the B_ status codes: one turns an errno value into a status, the other a
 * status into English text. The storage code passes errno through the first as soon as a system
 * call fails, so that its callers see one set of codes. Text for an errno therefore takes both
 * steps: ENOENT becomes B_ENTRY_NOT_FOUND, then "no such file or directory".
 */
#include <Errors.h>

#include <cerrno>

#include <DataIO.h>

// Zero maps to B_OK, so the argument must be the errno of a call that did fail, read before
// another call can change it. Several errnos share a status and the way back is lost; code that
// must tell them apart tests errno first, as Resolve does for ENOENT.
int32_t
status_from_errno(int errorNumber)
{
	switch (errorNumber) {
		case 0:
			return B_OK;
		case ENOMEM:
			return B_NO_MEMORY;
		case EIO:
			return B_IO_ERROR;
		case EACCES:
		case EPERM:
			return B_PERMISSION_DENIED;
		case EINVAL:
			return B_BAD_VALUE;
		case ETIMEDOUT:
			return B_TIMED_OUT;
		case EINTR:
			return B_INTERRUPTED;
		// On Linux both names have one value, and a switch with two equal labels does not compile,
		// hence the condition. The same goes for ENOTSUP and EOPNOTSUPP below.
		case EAGAIN:
#if EWOULDBLOCK != EAGAIN
		case EWOULDBLOCK:
#endif
			return B_WOULD_BLOCK;
		case ECANCELED:
			return B_CANCELED;
		case EBUSY:
			return B_BUSY;
		case ENOTSUP:
#if EOPNOTSUPP != ENOTSUP
		case EOPNOTSUPP:
#endif
		case ENOSYS:
			return B_NOT_SUPPORTED;
		case EEXIST:
			return B_FILE_EXISTS;
		case ENOENT:
			return B_ENTRY_NOT_FOUND;
		case ENAMETOOLONG:
			return B_NAME_TOO_LONG;
		case ENOTDIR:
			return B_NOT_A_DIRECTORY;
		case ENOTEMPTY:
			return B_DIRECTORY_NOT_EMPTY;
		case ENOSPC:
		// A used-up quota reads as a full disk: either way no more can be stored.
		case EDQUOT:
			return B_DEVICE_FULL;
		case EROFS:
			return B_READ_ONLY_DEVICE;
		case EISDIR:
			return B_IS_A_DIRECTORY;
		case EMFILE:
		case ENFILE:
			return B_NO_MORE_FDS;
		case EXDEV:
			return B_CROSS_DEVICE_LINK;
		case ELOOP:
			return B_LINK_LIMIT;
		case EPIPE:
			return B_BUSTED_PIPE;
		case EFBIG:
		case EOVERFLOW:
			return B_FILE_TOO_LARGE;
		case EBADF:
			return B_FILE_ERROR;
		// An errno without a case still comes out as a failure, never as B_OK.
		default:
			return B_ERROR;
	}
}

// The texts are string literals: they last as long as the program and must not be freed. The
// result is never null.
const char*
status_string(int32_t status)
{
	switch (status) {
		case B_OK:
			return "no error";
		case B_ERROR:
			return "general error";

		case B_NO_MEMORY:
			return "out of memory";
		case B_IO_ERROR:
			return "input/output error";
		case B_PERMISSION_DENIED:
			return "permission denied";
		case B_BAD_INDEX:
			return "index out of range";
		case B_BAD_TYPE:
			return "bad type";
		case B_BAD_VALUE:
			return "invalid argument";
		case B_MISMATCHED_VALUES:
			return "mismatched values";
		case B_NAME_NOT_FOUND:
			return "name not found";
		case B_NAME_IN_USE:
			return "name in use";
		case B_TIMED_OUT:
			return "operation timed out";
		case B_INTERRUPTED:
			return "interrupted";
		case B_WOULD_BLOCK:
			return "operation would block";
		case B_CANCELED:
			return "operation canceled";
		case B_NO_INIT:
			return "not initialized";
		case B_BUSY:
			return "device or resource busy";
		case B_NOT_ALLOWED:
			return "operation not allowed";
		case B_BAD_DATA:
			return "bad data";
		case B_DONT_DO_THAT:
			return "operation refused";
		case B_NOT_SUPPORTED:
			return "operation not supported";

		// These two have no errno; ReadExactly and WriteExactly return them when a stream stops
		// early.
		case B_PARTIAL_READ:
			return "partial read";
		case B_PARTIAL_WRITE:
			return "partial write";

		case B_BAD_THREAD_ID:
			return "bad thread id";
		case B_BAD_THREAD_STATE:
			return "bad thread state";
		case B_BAD_PORT_ID:
			return "bad port id";

		case B_BAD_REPLY:
			return "bad reply";
		case B_DUPLICATE_REPLY:
			return "duplicate reply";
		case B_MESSAGE_TO_SELF:
			return "message sent to self";
		case B_BAD_HANDLER:
			return "bad handler";
		case B_ALREADY_RUNNING:
			return "already running";
		case B_LAUNCH_FAILED:
			return "launch failed";
		case B_NOT_A_MESSAGE:
			return "not a message";

		case B_FILE_ERROR:
			return "file error";
		case B_FILE_EXISTS:
			return "file exists";
		case B_ENTRY_NOT_FOUND:
			return "no such file or directory";
		case B_NAME_TOO_LONG:
			return "name too long";
		case B_NOT_A_DIRECTORY:
			return "not a directory";
		case B_DIRECTORY_NOT_EMPTY:
			return "directory not empty";
		case B_DEVICE_FULL:
			return "no space left on device";
		case B_READ_ONLY_DEVICE:
			return "read-only device";
		case B_IS_A_DIRECTORY:
			return "is a directory";
		case B_NO_MORE_FDS:
			return "too many open files";
		case B_CROSS_DEVICE_LINK:
			return "cross-device link";
		case B_LINK_LIMIT:
			return "too many symbolic links";
		case B_BUSTED_PIPE:
			return "broken pipe";
		// Must differ in value from B_NOT_SUPPORTED, which has its own label above.
		case B_UNSUPPORTED:
			return "unsupported operation";
		case B_FILE_TOO_LARGE:
			return "file too large";

		default:
			return "unknown error";
	}
}
