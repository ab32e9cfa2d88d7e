#pragma once

#include <tesselo/export.h>

#include <cstdarg>

namespace TESSELO {

// Receives the format text and the arguments of one log_print call.
using LogCallback = void (*)(const char* format, va_list args);

// Replaces the process-wide sink; null silences all logging. Set it before other threads call in.
TESSELO_API void log_set_callback(LogCallback callback);

// printf-style; adds no prefix, time stamp or newline.
TESSELO_API void log_print(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace TESSELO
