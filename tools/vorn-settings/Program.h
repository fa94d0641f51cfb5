// What every command of vorn-settings shares: its exit codes, and how problems reach the user.
//
// Problems go to standard error as one line, "vorn-settings: SUBJECT: REASON", where the subject
// is the file (or the command) concerned.
#ifndef VORN_SETTINGS_PROGRAM_H
#define VORN_SETTINGS_PROGRAM_H

#include <string>
#include <string_view>

#include <SupportDefs.h>

enum ExitCode {
	kExitSuccess = 0,
	// A file or its data could not be used: missing, unreadable, damaged, not writable.
	kExitFailure = 1,
	// The command line was wrong; nothing was read or written.
	kExitUsage = 2,
};

extern const char* const kProgramName;

// Prints "vorn-settings: subject: reason" to standard error.
void PrintError(std::string_view subject, std::string_view reason);

// Prints the problem and a pointer to the command's help to standard error; returns kExitUsage.
// command is empty for a problem before the command.
int UsageError(std::string_view command, std::string_view problem);

// Flushes standard output. Returns exitCode, or kExitFailure with a message when the output
// could not be written (a full disk, a closed pipe).
int FinishOutput(int exitCode);

// The reason for errno, as the C library words it.
std::string ErrnoText(int errorNumber);

// The reason for a platform result code in the platform's words, capitalised as ErrnoText's
// are, so that both read alike ("No such file or directory").
std::string StatusText(status_t status);

// Why a file could not be had: another program held its lock for all of the wait
// ("another program kept the file locked for 2 seconds").
std::string LockedTooLongText();

#endif
