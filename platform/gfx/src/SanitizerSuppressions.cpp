// Sanitizer suppressions for the text stack's own internals.
//
// Leaks: fontconfig and Pango keep process-lifetime caches that they never free, even when torn
// down; without these entries the leak checker would fail every program that measures text.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libpango-1.0.so\n"
           "leak:libpangoft2-1.0.so\n"
           "leak:libpangocairo-1.0.so\n";
}
#endif
