/*
 * Formats log records and writes them to standard error, a log file or both. The public calls end
 * in one write function, which builds the line and then takes the lock of a single shared state
 * for the output. The same lock guards changes of the sinks, so they can be switched while other
 * threads log.
 */
#include <core/Logger.h>

#include <core/ShortFunctionName.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>

namespace core {

namespace {

// unique_ptr skips its deleter for null, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

struct LogState {
    std::mutex mutex;
    std::unique_ptr<std::FILE, FileCloser> file;
    bool toStandardError{true};
};

LogState& state() {
    // Never destroyed: threads may still log while static objects are torn down at exit.
    static LogState* instance = new LogState;
    return *instance;
}

std::string_view levelName(LogLevel level) {
    switch (level) {
    case LogLevel::Debug:
        return "DEBUG";
    case LogLevel::Info:
        return "INFO";
    case LogLevel::Error:
        return "ERROR";
    }
    // Reached for a value outside the enumerators, such as one made by a cast.
    return "?";
}

std::string timestamp() {
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The remainder is the part below one second; %03d pads it, so 7 ms prints as .007.
    auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    // localtime_r fills a caller's buffer; this runs before the log lock is taken, so localtime's
    // shared one could be overwritten by another thread.
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    char withMillis[40];
    std::snprintf(withMillis, sizeof withMillis, "%s.%03d", text, static_cast<int>(millis));
    return withMillis;
}

std::string_view baseName(std::string_view path) {
    auto slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

void write(LogLevel level, std::string_view message, std::string_view file, std::string_view function,
           unsigned line) {
    std::string text = timestamp();
    text += " [";
    text += levelName(level);
    text += "] ";
    text += file;
    text += ':';
    text += std::to_string(line);
    text += ' ';
    text += function;
    text += ": ";
    text += message;
    text += '\n';

    auto& s = state();
    // Held across both sinks, so lines from different threads don't mix and appear in the same
    // order in each.
    std::lock_guard lock(s.mutex);
    if (s.toStandardError)
        std::fwrite(text.data(), 1, text.size(), stderr);
    if (s.file) {
        std::fwrite(text.data(), 1, text.size(), s.file.get());
        // Flushed per record, so lines already logged aren't left in the stdio buffer if the
        // process crashes.
        std::fflush(s.file.get());
    }
}

void writeFrom(LogLevel level, std::string_view message, const SourceLocation& where) {
    write(level, message, baseName(where.file_name()), shortFunctionName(where.function_name()),
          where.line());
}

} // namespace

void Logger::debug(std::string_view message, SourceLocation where) {
    writeFrom(LogLevel::Debug, message, where);
}

void Logger::info(std::string_view message, SourceLocation where) {
    writeFrom(LogLevel::Info, message, where);
}

void Logger::error(std::string_view message, SourceLocation where) {
    writeFrom(LogLevel::Error, message, where);
}

// Takes the file and function texts as given, while the SourceLocation calls shorten both first.
void Logger::log(LogLevel level, std::string_view message, std::string_view file, std::string_view function,
                 unsigned line) {
    write(level, message, file, function, line);
}

bool Logger::setLogFile(const std::filesystem::path& path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "a"));
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Closes the previous file even when the new one couldn't be opened; file logging is then off
    // and the result is false.
    s.file = std::move(file);
    return s.file != nullptr;
}

void Logger::closeLogFile() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.file.reset();
}

void Logger::setStandardErrorEnabled(bool enabled) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.toStandardError = enabled;
}

} // namespace core
