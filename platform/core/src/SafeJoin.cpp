#include <core/SafeJoin.h>

#include <core/PercentEncoding.h>

#include <cctype>
#include <string>
#include <unordered_map>
#include <vector>

namespace core {

namespace fs = std::filesystem;

namespace {

bool hasEscape(std::string_view text) {
    auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    for (size_t i = 0; i + 2 < text.size(); ++i)
        if (text[i] == '%' && isHex(text[i + 1]) && isHex(text[i + 2]))
            return true;
    return false;
}

// True when `path` lies in `folder` or is `folder` (both absolute and normalised).
bool isWithin(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty())
            continue; // trailing separator of the folder
        if (p == path.end() || *p != *f)
            return false;
    }
    return true;
}

// The components of `relative` once decoded, "." and empty ones left out; nothing when the text is
// refused on its own (see safeJoin).
std::optional<std::vector<std::string>> componentsOf(std::string_view relative, PathText text) {
    auto decoded =
        text == PathText::AsWritten ? std::optional<std::string>(relative) : percentDecode(relative);
    if (!decoded || decoded->empty() || (text == PathText::PercentEncoded && hasEscape(*decoded)))
        return std::nullopt;
    for (char c : *decoded)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '\\')
            return std::nullopt;
    if (decoded->front() == '/')
        return std::nullopt;
    std::vector<std::string> components;
    size_t start = 0;
    while (start <= decoded->size()) {
        size_t end = decoded->find('/', start);
        if (end == std::string::npos)
            end = decoded->size();
        std::string_view component = std::string_view(*decoded).substr(start, end - start);
        start = end + 1;
        if (component.empty() || component == ".")
            continue;
        if (component == "..")
            return std::nullopt;
        components.emplace_back(component);
    }
    if (components.empty())
        return std::nullopt;
    return components;
}

} // namespace

std::optional<fs::path> safeJoin(const fs::path& base, std::string_view relative, PathText text) {
    auto components = componentsOf(relative, text);
    if (!components)
        return std::nullopt;
    fs::path joined = base;
    std::error_code error;
    for (const auto& component : *components) {
        joined /= component;
        if (fs::is_symlink(fs::symlink_status(joined, error)))
            return std::nullopt;
    }

    auto resolvedBase = fs::weakly_canonical(fs::absolute(base, error), error);
    if (error)
        return std::nullopt;
    auto resolved = fs::weakly_canonical(fs::absolute(joined, error), error);
    if (error || !isWithin(resolved, resolvedBase) || resolved == resolvedBase)
        return std::nullopt;
    return joined;
}

std::vector<std::optional<fs::path>> safeJoinAll(const fs::path& base,
                                                 std::span<const std::string_view> relatives, PathText text) {
    std::vector<std::optional<fs::path>> joined(relatives.size());
    std::error_code error;
    // A base that does not resolve takes no path, as with safeJoin.
    if (const auto resolved = fs::weakly_canonical(fs::absolute(base, error), error);
        error || resolved.empty())
        return joined;
    // What the way to each path below the base (by its components joined with '/') met: a folder at the
    // path, nothing there (nor below), something else there (nothing below), or a link at or above it.
    enum class Way { Folder, Missing, Other, Linked };
    std::unordered_map<std::string, Way> seen;
    for (std::size_t i = 0; i < relatives.size(); ++i) {
        auto components = componentsOf(relatives[i], text);
        if (!components)
            continue;
        std::string key;
        std::vector<std::size_t> ends; // where each component's prefix of `key` ends
        for (const auto& component : *components) {
            key += (key.empty() ? "" : "/") + component;
            ends.push_back(key.size());
        }
        // The deepest prefix already looked at, then each one below it, once.
        std::size_t known = ends.size();
        Way way = Way::Folder;
        while (known > 0) {
            auto found = seen.find(key.substr(0, ends[known - 1]));
            if (found != seen.end()) {
                way = found->second;
                break;
            }
            --known;
        }
        for (std::size_t k = known; k < ends.size(); ++k) {
            const std::string prefix = key.substr(0, ends[k]);
            if (way == Way::Folder) {
                const auto type = fs::symlink_status(base / prefix, error).type();
                way = type == fs::file_type::symlink     ? Way::Linked
                      : type == fs::file_type::directory ? Way::Folder
                      : type == fs::file_type::not_found ? Way::Missing
                                                         : Way::Other;
            }
            seen.emplace(prefix, way);
        }
        if (way != Way::Linked)
            joined[i] = base / key;
    }
    return joined;
}

} // namespace core
