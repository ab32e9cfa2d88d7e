// Sanitizer suppressions for the text stack's own internals.
//
// Leaks: fontconfig and Pango keep process-lifetime caches that they never free, even when torn
// down; without these entries the leak checker would fail every program that measures text.
// GCC says it builds with AddressSanitizer through __SANITIZE_ADDRESS__; clang 14 (the fuzz build) only
// through __has_feature.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GFX_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(GFX_ADDRESS_SANITIZER)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libpango-1.0.so\n"
           "leak:libpangoft2-1.0.so\n"
           "leak:libpangocairo-1.0.so\n";
}
#endif
