#include <home/NetworkAnimationView.h>

#include <materials/Managers/MaterialDownloader.h>
#include <materials/PackageLimits.h>

#include <core/DispatchQueue.h>
#include <core/FileManager.h>
#include <core/Logger.h>
#include <core/SourceLocation.h>
#include <core/URL.h>
#include <core/UUID.h>
#include <core/ZipArchive.h>

#include <fstream>
#include <map>
#include <system_error>
#include <utility>
#include <vector>

namespace home {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDownloadFunction = "downloadAnimation(url:localFile:to:complete:)";

void logFailure(std::string_view message, core::SourceLocation where = core::SourceLocation::current()) {
    core::Logger::log(core::LogLevel::Error, message, where.file_name(), kDownloadFunction, where.line());
}

// Cover packages are named by full http or https addresses.
std::optional<core::URL> coverAddress(const std::string& text) {
    auto url = core::URL::parse(text);
    if (!url || (url->scheme() != "http" && url->scheme() != "https") || url->host().empty())
        return std::nullopt;
    return url;
}

struct Waiter {
    std::string url;
    NetworkAnimationView::Completion complete;
};

// The transfers on their way, by the package file they fill; whoever asks for the same file meanwhile
// waits for that transfer. Main thread only.
std::map<fs::path, std::vector<Waiter>>& transfers() {
    static std::map<fs::path, std::vector<Waiter>> waiting;
    return waiting;
}

void finishTransfer(const fs::path& localFile, bool success) {
    auto node = transfers().extract(localFile);
    if (node.empty() || !success)
        return;
    for (const Waiter& waiter : node.mapped())
        if (waiter.complete)
            waiter.complete(waiter.url);
}

bool opensAsZipArchive(const std::string& body) {
    fs::path probe =
        core::FileManager::temporaryDirectory() / ("cover-" + core::UUID().uuidString() + ".zip");
    {
        std::ofstream out(probe, std::ios::binary | std::ios::trunc);
        out.write(body.data(), std::streamsize(body.size()));
        if (!out) {
            out.close();
            core::FileManager::removeItem(probe);
            return false;
        }
    }
    bool opens = core::ZipArchive::open(probe).has_value();
    core::FileManager::removeItem(probe);
    return opens;
}

bool isDirectory(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::directory;
}

// The outermost folder on the way to `folder` that does not exist yet (empty when it exists).
fs::path firstMissingFolder(const fs::path& folder) {
    fs::path missing;
    std::error_code error;
    for (fs::path path = folder; !path.empty() && !fs::exists(fs::symlink_status(path, error));
         path = path.parent_path()) {
        missing = path;
        if (path == path.parent_path())
            break;
    }
    return missing;
}

// Removes the folders a failed transfer made on its way to `folder`, up to `outermost`, as long as they
// are empty (another transfer may be using one).
void removeEmptyFolders(const fs::path& folder, const fs::path& outermost) {
    if (outermost.empty())
        return;
    for (fs::path path = folder; isDirectory(path); path = path.parent_path()) {
        std::error_code error;
        if (!fs::remove(path, error) || error || path == outermost)
            return;
    }
}

// Any thread. Unpacks into a new folder beside `to`, which then takes the place of `to`: an interrupted
// or refused unpack never leaves a partial folder where a cover is looked for, and a folder being played
// from stays whole until the new one is complete.
bool unpackPackage(const fs::path& package, const fs::path& to) {
    auto archive = core::ZipArchive::open(package);
    if (!archive) {
        logFailure("the cover package is not a readable archive");
        return false;
    }
    std::string stem = "." + to.filename().string() + "." + core::UUID().uuidString();
    fs::path staging = to.parent_path() / (stem + ".unpacking");
    auto extracted = archive->extractAll(staging, materials::PackageLimits::forCover());
    if (!extracted) {
        core::FileManager::removeItem(staging);
        logFailure("the cover package was refused: " + extracted.error);
        return false;
    }
    fs::path previous = to.parent_path() / (stem + ".previous");
    std::error_code error;
    bool replacing = fs::exists(fs::symlink_status(to, error));
    if (replacing) {
        fs::rename(to, previous, error);
        if (error) {
            core::FileManager::removeItem(staging);
            logFailure("the previous cover folder could not be removed: " + error.message());
            return false;
        }
    }
    fs::rename(staging, to, error);
    if (error) {
        core::FileManager::removeItem(staging);
        std::error_code ignored;
        if (replacing)
            fs::rename(previous, to, ignored);
        logFailure("the cover folder could not be put in place: " + error.message());
        return false;
    }
    if (replacing)
        core::FileManager::removeItem(previous);
    return true;
}

} // namespace

void NetworkAnimationView::loadAnimation() {
    std::optional<core::URL> url = m_animationUrl ? coverAddress(*m_animationUrl) : std::nullopt;
    if (!url) {
        hideAnimation();
        return;
    }
    std::optional<fs::path> localFile = materials::MaterialDownloader::localFileURL(url->encodedPath());
    // A package needs an extension: without one its folder would be the package itself.
    if (!localFile || !localFile->has_extension()) {
        hideAnimation();
        return;
    }
    fs::path folder = fs::path(*localFile).replace_extension();
    if (core::FileManager::fileExists(folder)) {
        showAnimation(folder);
        return;
    }
    hideAnimation();
    std::weak_ptr<NetworkAnimationView> weak = weakAs<NetworkAnimationView>();
    downloadAnimation(*url, *localFile, folder, [weak, folder](const std::string& text) {
        // A view reused for another cover meanwhile ignores the result; the package stays for later.
        auto self = weak.lock();
        if (self && self->m_animationUrl == text)
            self->showAnimation(folder);
    });
}

void NetworkAnimationView::hideAnimation() {
    setHidden(true);
}

void NetworkAnimationView::showAnimation(const fs::path&) {
    setHidden(false);
}

bool NetworkAnimationView::isDownloading(const fs::path& localFile) {
    return transfers().contains(localFile);
}

void NetworkAnimationView::downloadAnimation(const core::URL& url, const fs::path& localFile,
                                             const fs::path& to, Completion complete) {
    auto [entry, fresh] = transfers().try_emplace(localFile);
    entry->second.push_back({url.absoluteString(), std::move(complete)});
    if (!fresh)
        return;
    fs::path madeFolder = firstMissingFolder(localFile.parent_path());
    materials::MaterialDownloader::downloadFile(
        url, localFile,
        [localFile, to, madeFolder](const core::Expected<void>& downloaded) {
            if (!downloaded) {
                removeEmptyFolders(localFile.parent_path(), madeFolder);
                finishTransfer(localFile, false);
                return;
            }
            core::DispatchQueue::global().async([localFile, to] {
                bool unpacked = unpackPackage(localFile, to);
                core::DispatchQueue::main().async(
                    [localFile, unpacked] { finishTransfer(localFile, unpacked); });
            });
        },
        opensAsZipArchive);
}

} // namespace home
