// An application of the installed tree: it keeps settings with MSave and reads the file back
// with the platform's own message and file classes. Exits non-zero on any surprise.
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include <Errors.h>
#include <File.h>
#include <Message.h>
#include <Path.h>
#include <String.h>
#include <SupportDefs.h>
#include <TypeConstants.h>

#include <vorn/Save.h>

// Returns the exit code 1 so that a check can report and leave main in one statement.
static int
Fail(const char* what)
{
	std::fprintf(stderr, "settings app: %s\n", what);
	return 1;
}

int
main(int argc, char** argv)
{
	if (argc != 2)
		return Fail("usage: SettingsApp DIRECTORY");
	// The result is ignored, so a directory that already exists is accepted.
	mkdir(argv[1], 0755);
	BPath directory(argv[1]);

	MSave save("app");
	float volume = 0;
	// The default 7.5 is expected back as 7, since the return value drops the fraction.
	if (save.FindFloat(directory, "app.settings", "volume", &volume, 7.5f) != 7)
		return Fail("FindFloat did not give the default");
	if (save.AddString(directory, "app.settings", "name", "vorn", false) != B_OK)
		return Fail("AddString failed");
	bool flag = false;
	if (save.FindBool(directory, "app.settings", "flag", &flag, true) != 1)
		return Fail("FindBool did not give the default");

	BPath path(directory);
	path.Append("app.settings");
	// save is still alive here, so its calls must have reached the file by themselves, without
	// help from a destructor.
	BFile file(path.Path(), B_READ_ONLY);
	BMessage message;
	if (file.InitCheck() != B_OK || message.Unflatten(&file) != B_OK)
		return Fail("the settings file does not hold a message");
	const char* name = nullptr;
	if (message.FindString("name", &name) != B_OK || std::strcmp(name, "vorn") != 0)
		return Fail("the file lacks the name");
	// The three are volume, name and flag. Two of them were just looked up, so a lookup that falls
	// back to its default also stores it.
	if (message.CountNames(B_ANY_TYPE) != 3)
		return Fail("the file does not hold three fields");
	std::printf("settings app: volume %g, name %s, flag %d\n", volume, name, flag);
	return 0;
}
