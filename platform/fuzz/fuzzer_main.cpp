// libFuzzer program around one entry point, chosen at build time with PLATFORM_FUZZ_ENTRY.
#include "PlatformFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PLATFORM_FUZZ_ENTRY(data, size);
}
