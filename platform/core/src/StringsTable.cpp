/*
 * Turns the text of a strings file into a key-to-value map and answers lookups from it. load()
 * reads the bytes and hands them to parse(), which settles the encoding by byte-order mark and
 * passes the text on without the mark. The Parser moves a single position forward through that
 * text, and a syntax error anywhere makes the whole parse return nothing rather than a partial
 * table.
 */
#include <core/StringsTable.h>

#include <core/AppendUtf8.h>
#include <core/FileManager.h>

#include <cctype>
#include <cstdint>

namespace core {

namespace {

// UTF-16 with a byte-order mark to UTF-8; nothing for an odd length or a broken surrogate pair.
std::optional<std::string> utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    // The even-length check above keeps i + 1 in range for each even i. The bytes 00 41 give
    // 0x0041 when big-endian and 0x4100 otherwise.
    auto unit = [&](size_t i) -> std::uint32_t {
        auto a = static_cast<unsigned char>(bytes[i]);
        auto b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 2) {
        std::uint32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 2 >= bytes.size())
                return std::nullopt;
            std::uint32_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF)
                return std::nullopt;
            // Each surrogate carries ten bits of the code point: D83D DE00 gives 0x10000 + (0x3D
            // << 10) + 0x200 = 0x1F600.
            u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return std::nullopt;
        }
        appendUtf8(out, u);
    }
    return out;
}

// Reads entries of the form key = value; or just key; with strings quoted or bare. It holds only a
// view, so the text must outlive it, and run() uses up the position, so an instance serves for one
// run.
class Parser {
public:
    explicit Parser(std::string_view text) : m_text(text) {}

    std::optional<std::map<std::string, std::string, std::less<>>> run() {
        std::map<std::string, std::string, std::less<>> entries;
        for (;;) {
            if (!skipSpaceAndComments())
                return std::nullopt;
            // The text may end only here, between entries; empty text therefore gives an empty
            // map, not a failure.
            if (m_pos >= m_text.size())
                return entries;
            auto key = readString();
            if (!key || !skipSpaceAndComments())
                return std::nullopt;
            // A key without "=" stands for itself: "Yes"; maps Yes to Yes.
            std::string value = *key;
            if (peek() == '=') {
                ++m_pos;
                if (!skipSpaceAndComments())
                    return std::nullopt;
                auto read = readString();
                if (!read || !skipSpaceAndComments())
                    return std::nullopt;
                value = std::move(*read);
            }
            // The semicolon is required after the last entry too.
            if (peek() != ';')
                return std::nullopt;
            ++m_pos;
            // A repeated key keeps its last value. Moving the key is fine here because value holds
            // its own copy.
            entries[std::move(*key)] = std::move(value);
        }
    }

private:
    // At the end of the text this gives a NUL, which matches none of the characters callers test
    // for, so they need no bounds check of their own.
    char peek() const { return m_pos < m_text.size() ? m_text[m_pos] : '\0'; }

    // False on an unterminated block comment.
    bool skipSpaceAndComments() {
        while (m_pos < m_text.size()) {
            char c = m_text[m_pos];
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++m_pos;
            } else if (m_text.substr(m_pos, 2) == "//") {
                auto end = m_text.find('\n', m_pos);
                m_pos = end == std::string_view::npos ? m_text.size() : end + 1;
            } else if (m_text.substr(m_pos, 2) == "/*") {
                auto end = m_text.find("*/", m_pos + 2);
                if (end == std::string_view::npos)
                    return false;
                m_pos = end + 2;
            } else {
                break;
            }
        }
        return true;
    }

    static bool isWordCharacter(char c) {
        return std::isalnum(static_cast<unsigned char>(c)) ||
               std::string_view("_$+/:.-").find(c) != std::string_view::npos;
    }

    // Reads a quoted string or a bare word at the position and leaves the position just after it.
    // A quoted string may be empty; a bare word needs at least one character, otherwise nothing is
    // returned and the parse fails.
    std::optional<std::string> readString() {
        if (peek() != '"') {
            size_t start = m_pos;
            while (m_pos < m_text.size() && isWordCharacter(m_text[m_pos]))
                ++m_pos;
            if (m_pos == start)
                return std::nullopt;
            return std::string(m_text.substr(start, m_pos - start));
        }
        ++m_pos;
        std::string out;
        while (m_pos < m_text.size()) {
            char c = m_text[m_pos++];
            if (c == '"')
                return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_pos >= m_text.size())
                return std::nullopt;
            char e = m_text[m_pos++];
            switch (e) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '0':
                out += '\0';
                break;
            case 'u':
            case 'U': {
                auto unit = readHex4();
                if (!unit)
                    return std::nullopt;
                std::uint32_t codePoint = *unit;
                if (codePoint >= 0xD800 && codePoint <= 0xDBFF) {
                    // A high surrogate must be followed by an escaped low one.
                    if (m_text.substr(m_pos, 2) != "\\U" && m_text.substr(m_pos, 2) != "\\u")
                        return std::nullopt;
                    // Steps over the backslash and the letter so that readHex4() starts at the
                    // digits of the low surrogate.
                    m_pos += 2;
                    auto low = readHex4();
                    if (!low || *low < 0xDC00 || *low > 0xDFFF)
                        return std::nullopt;
                    codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (*low - 0xDC00);
                } else if (codePoint >= 0xDC00 && codePoint <= 0xDFFF) {
                    return std::nullopt;
                }
                appendUtf8(out, codePoint);
                break;
            }
            default:
                // \" \\ \' and any other escaped character stand for themselves.
                out += e;
                break;
            }
        }
        // The text ended before the closing quote.
        return std::nullopt;
    }

    // Reads exactly four hex digits, so 00E9 gives 14 * 16 + 9 = 233. After a failure the position
    // may stand in the middle of the digits; callers give up then, so it is not restored.
    std::optional<std::uint32_t> readHex4() {
        if (m_pos + 4 > m_text.size())
            return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            char c = m_text[m_pos++];
            int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                        : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                        : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                    : -1;
            if (digit < 0)
                return std::nullopt;
            value = value * 16 + static_cast<std::uint32_t>(digit);
        }
        return value;
    }

    std::string_view m_text;
    size_t m_pos{0};
};

} // namespace

std::optional<StringsTable> StringsTable::parse(std::string_view bytes) {
    // Owns the transcoded text that bytes points to after a UTF-16 conversion, so it has to live
    // until the Parser is done. The resulting entries hold their own strings.
    std::string converted;
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        auto utf8 = utf16ToUtf8(bytes.substr(2), bytes[0] == '\xFE');
        if (!utf8)
            return std::nullopt;
        converted = std::move(*utf8);
        bytes = converted;
    } else if (bytes.starts_with("\xEF\xBB\xBF")) {
        // Without this the mark would stand where the first key is expected.
        bytes.remove_prefix(3);
    }
    auto entries = Parser(bytes).run();
    if (!entries)
        return std::nullopt;
    StringsTable table;
    table.m_entries = std::move(*entries);
    return table;
}

std::optional<StringsTable> StringsTable::load(const std::filesystem::path& file) {
    auto bytes = FileManager::readFile(file);
    if (!bytes)
        return std::nullopt;
    return parse(*bytes);
}

// The result points into the table, so it must not be used after the table is gone; a missing key
// gives null.
const std::string* StringsTable::find(std::string_view key) const {
    auto found = m_entries.find(key);
    return found == m_entries.end() ? nullptr : &found->second;
}

} // namespace core
