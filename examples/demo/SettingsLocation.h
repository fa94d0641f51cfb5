// Where the demo keeps its settings: $XDG_CONFIG_HOME/vorn, else ~/.config/vorn.
#ifndef VORN_DEMO_SETTINGS_LOCATION_H
#define VORN_DEMO_SETTINGS_LOCATION_H

#include <string>

// The directory for the demo's settings, created when missing; empty when there is no home.
std::string DefaultSettingsDirectory();

// Creates the directory and its parents; false when that fails.
bool MakeDirectories(const std::string& path);

#endif
