/*
 * Routes the segmentation engine's printf-style messages into the app's log at debug level. After
 * install, the engine's callback formats each message to a string and drops the empty ones.
 */
#include <cutout/SegmentationLog.h>

#include <tesselo/log.h>

#include <core/Logger.h>

#include <cstdio>

namespace cutout {

namespace {

// The engine names no source position of its own: its lines carry the library's name and its entry.
constexpr const char* kLogFile = "OrlinSegmentation";
constexpr const char* kLogFunction = "log_print";

void writeToAppLog(const char* format, va_list args) {
    std::string message = SegmentationLog::format(format, args);
    if (!message.empty())
        core::Logger::log(core::LogLevel::Debug, message, kLogFile, kLogFunction, 0);
}

} // namespace

void SegmentationLog::install() {
    TESSELO::log_set_callback(writeToAppLog);
}

std::string SegmentationLog::format(const char* format, va_list args) {
    if (format == nullptr)
        return {};
    // A va_list can be walked only once, and the measuring pass uses one up, so it gets its own
    // copy and `args` is kept for the real formatting.
    va_list measured;
    va_copy(measured, args);
    int length = std::vsnprintf(nullptr, 0, format, measured);
    va_end(measured);
    if (length <= 0)
        return {};
    // One byte more for the terminator vsnprintf writes; the resize below takes it off again.
    std::string text(std::size_t(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(std::size_t(length));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

} // namespace cutout
