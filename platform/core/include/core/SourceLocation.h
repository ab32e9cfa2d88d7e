#pragma once

#include <version>

#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace core {

#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
// Where a call was written, for standard libraries whose <source_location> the compiler cannot serve
// (libstdc++ 12 with clang 14). Both compilers have the builtins it stands on.
class SourceLocation {
public:
    static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                            const char* function = __builtin_FUNCTION(),
                                            unsigned line = __builtin_LINE()) noexcept {
        SourceLocation where;
        where.m_file = file;
        where.m_function = function;
        where.m_line = line;
        return where;
    }
    constexpr const char* file_name() const noexcept { return m_file; }
    constexpr const char* function_name() const noexcept { return m_function; }
    constexpr unsigned line() const noexcept { return m_line; }
    constexpr unsigned column() const noexcept { return 0; }

private:
    const char* m_file{""};
    const char* m_function{""};
    unsigned m_line{0};
};
#endif

} // namespace core
