// Built into every test program (see olvara_add_test), so that the sanitizers need no options from the
// environment to run the tests as CI does.

// Fontconfig 2.14 keeps a few hundred bytes of its parsed configuration unreachable once it has loaded
// it, once per process; the drawing layer reaches fontconfig through Pango.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
