// libFuzzer program around one entry point, chosen at build time with APP_FUZZ_ENTRY.
#include "AppFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return APP_FUZZ_ENTRY(data, size);
}
