// One edit of a settings file, as set and remove make it: Open finds the file and reads its
// message, the command changes Message(), and Save writes it back whole and at once in the old
// little-endian form (AtomicReplace.h). Everything that must hold for the whole edit lives from
// Open to Save.
#ifndef VORN_SETTINGS_SETTINGS_EDIT_H
#define VORN_SETTINGS_SETTINGS_EDIT_H

#include <string>

#include <Message.h>

#include "AtomicReplace.h"

class SettingsEdit {
public:
	// Finds and reads the file at path; a missing or empty file reads as an empty message.
	// Returns false, with the problem printed, for a file that cannot be read, holds anything but
	// a readable message, or could not be written back.
	bool Open(const std::string& path);

	bool FileExists() const { return fTarget.exists; }
	BMessage& Message() { return fMessage; }

	// Writes the message over the file. Returns the exit code, with the problem printed on
	// failure; the file is then as it was.
	int Save();

private:
	bool _Load();

	// As given, for messages; fTarget.path is the file written.
	std::string fPath;
	ReplaceTarget fTarget;
	BMessage fMessage;
};

#endif
