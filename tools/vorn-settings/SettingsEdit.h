// One edit of a settings file, as set and remove make it: Open finds the file and reads its
// message, the command changes Message(), and Save writes it back whole and at once in the old
// little-endian form (AtomicReplace.h). Everything that must hold for the whole edit lives from
// Open to Save, the file's lock among it: the one MSave's calls hold (BFile::SetToLocked), so
// that an edit and the library's calls on one file run one after another and neither undoes
// what the other wrote.
#ifndef VORN_SETTINGS_SETTINGS_EDIT_H
#define VORN_SETTINGS_SETTINGS_EDIT_H

#include <span>
#include <string>

#include <File.h>
#include <Message.h>

#include "AtomicReplace.h"

class SettingsEdit {
public:
	// An edit that made its file and did not save removes it again: an edit that fails leaves
	// no file where there was none.
	~SettingsEdit();

	// Finds, locks and reads the file at path; a missing or empty file reads as an empty
	// message, and with create a missing file is made (empty) to be locked. Waits at most
	// B_FILE_LOCK_TIMEOUT for a program that holds the lock. Returns false, with the problem
	// printed, for a file that cannot be read, holds anything but a readable message, could not
	// be written back, or stayed locked.
	bool Open(const std::string& path, bool create);

	bool FileExists() const { return fTarget.exists; }
	BMessage& Message() { return fMessage; }

	// Writes the message over the file. Returns the exit code, with the problem printed on
	// failure; the file is then as it was.
	int Save();
	// Writes bytes over the file as Save does: a message flattened as vorn writes it, by a
	// command that made it without a BMessage (load). Message() is not written.
	int SaveFlattened(std::span<const uint8> bytes);

private:
	bool _Lock(bool create);
	bool _Load();
	int _Write(std::span<const char> bytes);
	void _RemoveCreatedFile();

	// As given, for messages; fTarget.path is the file written.
	std::string fPath;
	ReplaceTarget fTarget;
	// Made by this edit, so removed again when the edit fails (or ends unsaved).
	bool fCreated = false;
	bool fSaved = false;
	BFile fLock;
	// Why the file may not be written, found when it was locked.
	status_t fWriteRefusal = B_OK;
	BMessage fMessage;
};

#endif
