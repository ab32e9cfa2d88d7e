#include <tesselo/log.h>

#include <cstdio>

namespace TESSELO {
namespace {

void print_to_stdout(const char* format, va_list args) {
    std::vprintf(format, args);
}

// Read without synchronisation on every call, as documented: callers set it once up front.
LogCallback g_callback = print_to_stdout;

} // namespace

void log_set_callback(LogCallback callback) {
    g_callback = callback;
}

void log_print(const char* format, ...) {
    LogCallback callback = g_callback;
    if (callback == nullptr) {
        return;
    }
    va_list args;
    va_start(args, format);
    callback(format, args);
    va_end(args);
}

} // namespace TESSELO
