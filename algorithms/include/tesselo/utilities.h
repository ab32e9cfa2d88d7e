#pragma once

#include <tesselo/export.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace TESSELO {

TESSELO_API const char* get_version();

// Processors currently online.
TESSELO_API int32_t get_cpu_core_num();

} // namespace TESSELO
