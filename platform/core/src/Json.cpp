#include <core/Json.h>

namespace core::json {

namespace {

// One open array or object on the way down, enough to name the path to a value.
struct Level {
    bool isArray{false};
    std::size_t index{0}; // arrays: the position of the current element
    std::string_view key; // objects: the current key, as written
    bool expectingKey{false};
};

std::string pathOf(const std::vector<Level>& levels) {
    std::string path;
    for (const Level& level : levels) {
        if (level.isArray)
            path += "[" + std::to_string(level.index) + "]";
        else
            path += (path.empty() ? "" : ".") + std::string(level.key);
    }
    return path;
}

// Walks the brackets of `text` (strings skipped) and throws when they nest deeper than maxDepth or
// hold more elements than the limit (each opening bracket and each comma outside strings counts
// one: exact for documents without empty arrays or objects). Text that is not JSON is left to the
// parser.
void checkShape(std::string_view text, const Limits& limits) {
    std::vector<Level> levels;
    std::size_t elements = 0;
    auto count = [&] {
        if (++elements > limits.maxElements)
            throw SizeError("more than " + std::to_string(limits.maxElements) + " elements", pathOf(levels));
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            const std::size_t start = ++i;
            while (i < text.size() && text[i] != '"')
                i += text[i] == '\\' ? 2 : 1;
            if (!levels.empty() && !levels.back().isArray && levels.back().expectingKey) {
                levels.back().key = text.substr(start, std::min(i, text.size()) - start);
                levels.back().expectingKey = false;
            }
        } else if (c == '[' || c == '{') {
            count();
            if (levels.size() == maxDepth)
                throw DepthError("nested deeper than " + std::to_string(maxDepth) + " levels",
                                 pathOf(levels));
            levels.push_back(Level{c == '[', 0, {}, c == '{'});
        } else if ((c == ']' || c == '}') && !levels.empty()) {
            levels.pop_back();
        } else if (c == ',' && !levels.empty()) {
            count();
            if (levels.back().isArray)
                ++levels.back().index;
            else
                levels.back().expectingKey = true;
        }
    }
}

} // namespace

Json parseDocument(std::string_view text, const Limits& limits) {
    checkShape(text, limits);
    Json value = Json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded())
        throw DecodeError("not valid JSON");
    return value;
}

std::optional<Json> parse(std::string_view text, const Limits& limits) {
    try {
        return parseDocument(text, limits);
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

std::string typeName(const Json& value) {
    if (value.is_number())
        return "number";
    return value.type_name();
}

namespace detail {

void typeMismatch(const char* expected, const Json& found) {
    throw DecodeError(std::string("expected ") + expected + ", found " + typeName(found));
}

void rethrowAt(const std::string& step, const DecodeError& error) {
    const std::string& inner = error.path();
    std::string path = step;
    if (!inner.empty())
        path += (inner.front() == '[' ? "" : ".") + inner;
    throw DecodeError(error.reason(), path);
}

} // namespace detail

} // namespace core::json
