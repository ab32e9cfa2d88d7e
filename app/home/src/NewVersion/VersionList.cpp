/*
 * Locates the version list on disk and takes the published version out of its JSON text.
 * storedVersion checks the file's size, reads it whole and passes the text to publishedVersion,
 * which can also be called on text from elsewhere. Both report a failure of any kind as nullopt.
 */
#include <home/NewVersion/VersionList.h>

#include <materials/ListLimits.h>

#include <foundation/FilePath.h>

#include <core/Json.h>

#include <fstream>
#include <sstream>

namespace home::VersionList {

namespace {

// A version list is a few dozen bytes; anything far larger is not one.
constexpr std::uintmax_t kMaximumSize = 64 * 1024;

} // namespace

std::filesystem::path file() {
    return std::filesystem::path(foundation::FilePath::configurePath()) / "version.json";
}

std::optional<std::string> publishedVersion(std::string_view text) {
    // The element limit bounds how much the parser accepts. {"version": "2.1"} yields 2.1, while
    // {"version": 21} or a top-level array yields nullopt.
    auto document = core::json::parse(text, core::json::Limits{materials::ListLimits::kMaxElements});
    if (!document || !document->is_object())
        return std::nullopt;
    auto member = document->find("version");
    if (member == document->end() || !member->is_string())
        return std::nullopt;
    return member->get<std::string>();
}

std::optional<std::string> storedVersion(const std::filesystem::path& list) {
    std::error_code error;
    const auto size = std::filesystem::file_size(list, error);
    // A missing file sets error instead of throwing. The size is tested before the read, so an
    // oversized file is never loaded.
    if (error || size > kMaximumSize)
        return std::nullopt;
    std::ifstream in(list, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    const std::string content = text.str();
    return publishedVersion(std::string_view(content));
}

} // namespace home::VersionList
