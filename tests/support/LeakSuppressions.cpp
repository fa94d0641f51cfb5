// Leaks that LeakSanitizer is told to pass over in every test program.
//
// fontconfig loses a few hundred bytes once while loading its configuration, beyond anyone's
// reach; without this, every test that finds a font would fail under LeakSanitizer.
extern "C" __attribute__((used, visibility("default"))) const char*
__lsan_default_suppressions()
{
	return "leak:libfontconfig.so\n";
}
