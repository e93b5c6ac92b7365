// Built into every test program (see olvara_add_test), so that the sanitizers need no options from the
// environment to run the tests as CI does. Each entry is a leak inside a library, not in our code.
//   libx265 3.5 keeps one parameter block (about 1 KiB) of every encoder it closes.
//   Fontconfig 2.14 leaves parts of the configuration and font lists it loads unreachable, once per
//   process (a few hundred bytes, more when it has to scan fonts without a cache); the drawing layer
//   reaches it through Pango.
extern "C" const char* __lsan_default_suppressions() { return "leak:libx265.so\nleak:libfontconfig.so\n"; }
