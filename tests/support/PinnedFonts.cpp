// Every test program, and every program it starts, finds its fonts through the test tree's own
// fontconfig configuration instead of the machine's, so that text is drawn with the same glyphs
// wherever the tests run. The choice is made before main, ahead of the first font.
#include <cstdlib>

namespace {

[[maybe_unused]] const bool sPinnedFonts
	= setenv("FONTCONFIG_FILE", VORN_TEST_FONTCONFIG_FILE, 1) == 0;

} // namespace
