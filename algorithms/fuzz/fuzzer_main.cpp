// libFuzzer program around one entry point, chosen at build time with TESSELO_FUZZ_ENTRY.
#include "image_metadata_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return TESSELO_FUZZ_ENTRY(data, size);
}
