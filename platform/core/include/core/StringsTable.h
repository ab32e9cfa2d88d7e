#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace core {

// A localised strings table: entries "key" = "value"; with /* */ and // comments, the escapes \" \\ \n
// \t \r \0, \uXXXX and \UXXXX (UTF-16 units, surrogate pairs joined), unquoted word keys and values, and
// a lone "key"; meaning key = key. Text is UTF-8 (a byte-order mark is skipped) or UTF-16 with a
// byte-order mark. A table with a syntax error is refused whole.
class StringsTable {
public:
    static std::optional<StringsTable> parse(std::string_view bytes);
    static std::optional<StringsTable> load(const std::filesystem::path& file);

    const std::string* find(std::string_view key) const;
    const std::map<std::string, std::string, std::less<>>& entries() const { return m_entries; }

private:
    std::map<std::string, std::string, std::less<>> m_entries;
};

} // namespace core
