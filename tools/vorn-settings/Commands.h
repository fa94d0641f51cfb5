// The commands of vorn-settings. Each takes the arguments after its name and returns the
// program's exit code (Program.h).
#ifndef VORN_SETTINGS_COMMANDS_H
#define VORN_SETTINGS_COMMANDS_H

int ShowCommand(int count, char** arguments);
int GetCommand(int count, char** arguments);
int SetCommand(int count, char** arguments);
int RemoveCommand(int count, char** arguments);
int CheckCommand(int count, char** arguments);
int ListCommand(int count, char** arguments);
int DumpCommand(int count, char** arguments);
int LoadCommand(int count, char** arguments);

#endif
