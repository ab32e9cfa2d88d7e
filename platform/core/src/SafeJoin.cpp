#include <core/SafeJoin.h>

#include <core/PercentEncoding.h>

#include <cctype>
#include <map>
#include <string>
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
    // What lies at each path below the base looked at so far: a folder, nothing, a link or anything else.
    std::map<fs::path, fs::file_type> seen;
    for (std::size_t i = 0; i < relatives.size(); ++i) {
        auto components = componentsOf(relatives[i], text);
        if (!components)
            continue;
        fs::path path = base;
        bool missing = false;
        bool linked = false;
        for (const auto& component : *components) {
            path /= component;
            // Below a path where nothing is, nothing is either.
            if (missing)
                continue;
            auto found = seen.find(path);
            if (found == seen.end())
                found = seen.emplace(path, fs::symlink_status(path, error).type()).first;
            if (found->second == fs::file_type::symlink) {
                linked = true;
                break;
            }
            missing = found->second == fs::file_type::not_found;
        }
        if (!linked)
            joined[i] = std::move(path);
    }
    return joined;
}

} // namespace core
