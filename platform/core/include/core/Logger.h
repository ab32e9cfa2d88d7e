#pragma once

#include <core/SourceLocation.h>

#include <filesystem>
#include <string_view>

namespace core {

enum class LogLevel { Debug, Info, Error };

// Process-wide log: one line per call, "<local time> [LEVEL] <file>:<line> <function>: <message>",
// written to standard error and, once setLogFile() succeeded, appended to that file. Any thread; lines
// from different threads never interleave. The calling function is named by its short name, "loadData()"
// (shortFunctionName()).
class Logger {
public:
    static void debug(std::string_view message, SourceLocation where = SourceLocation::current());
    static void info(std::string_view message, SourceLocation where = SourceLocation::current());
    static void error(std::string_view message, SourceLocation where = SourceLocation::current());

    // For callers that name their own source file and function (file: a path or tag, kept as given).
    static void log(LogLevel level, std::string_view message, std::string_view file,
                    std::string_view function, unsigned line);

    // Appends every later line to `path` (created when missing). False when it cannot be opened; the
    // previous file, if any, is closed either way.
    static bool setLogFile(const std::filesystem::path& path);
    static void closeLogFile();

    // Standard error output is on by default.
    static void setStandardErrorEnabled(bool enabled);
};

} // namespace core
