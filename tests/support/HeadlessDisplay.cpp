// Every unit test program but the X11 ones sees the headless display, whatever desktop it runs
// on, and so do the programs it starts: the choice is made before main, ahead of any window.
#include <cstdlib>

namespace {

[[maybe_unused]] const bool sHeadless = setenv("VORN_DISPLAY", "headless", 1) == 0;

} // namespace
