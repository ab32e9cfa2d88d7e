#include <core/SafeJoin.h>

#include <core/PercentEncoding.h>

#include <cctype>
#include <string>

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

} // namespace

std::optional<fs::path> safeJoin(const fs::path& base, std::string_view relative, PathText text) {
    auto decoded = text == PathText::AsWritten ? std::optional<std::string>(relative) : percentDecode(relative);
    if (!decoded || decoded->empty() || (text == PathText::PercentEncoded && hasEscape(*decoded)))
        return std::nullopt;
    for (char c : *decoded)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '\\')
            return std::nullopt;
    if (decoded->front() == '/')
        return std::nullopt;

    fs::path joined = base;
    std::error_code error;
    size_t start = 0;
    bool anyComponent = false;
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
        joined /= std::string(component);
        anyComponent = true;
        if (fs::is_symlink(fs::symlink_status(joined, error)))
            return std::nullopt;
    }
    if (!anyComponent)
        return std::nullopt;

    auto resolvedBase = fs::weakly_canonical(fs::absolute(base, error), error);
    if (error)
        return std::nullopt;
    auto resolved = fs::weakly_canonical(fs::absolute(joined, error), error);
    if (error || !isWithin(resolved, resolvedBase) || resolved == resolvedBase)
        return std::nullopt;
    return joined;
}

} // namespace core
