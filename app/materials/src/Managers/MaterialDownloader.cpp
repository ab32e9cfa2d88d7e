#include <materials/Managers/MaterialDownloader.h>

#include <materials/ListLimits.h>
#include <materials/Managers/WUEncryptUtil.h>

#include <foundation/AppConfig.h>
#include <foundation/AppSettings.h>

#include <core/DispatchQueue.h>
#include <core/FileManager.h>
#include <core/Logger.h>
#include <core/LoopbackAddress.h>
#include <core/SafeJoin.h>
#include <core/UUID.h>
#include <core/ZipArchive.h>

#include <net/HttpClient.h>
#include <net/HttpRequest.h>
#include <net/HttpResponse.h>
#include <net/URLString.h>

#include <algorithm>
#include <set>
#include <system_error>

namespace materials {

namespace fs = std::filesystem;

namespace {

constexpr double kFileTimeoutSeconds = 60;

bool isFullAddress(std::string_view text) {
    return text.starts_with("http://") || text.starts_with("https://");
}

std::string_view withoutLeadingSlash(std::string_view text) {
    if (text.starts_with('/'))
        text.remove_prefix(1);
    return text;
}

// Materials come only over https, or from a server on this machine.
bool isAllowedAddress(const core::URL& url) {
    return url.scheme() == "https" || (url.scheme() == "http" && core::isLoopbackAddress(url.host()));
}

std::optional<core::URL> addressOf(std::string_view text) {
    auto address = net::httpURLFromString(text);
    if (!address)
        return std::nullopt;
    return core::URL::parse(*address);
}

// Every path of a folder tree, relative to it, in sorted order with each folder before its members.
// Symbolic links are listed, never followed.
void collectTree(const fs::path& folder, const std::string& prefix, std::vector<std::string>& paths) {
    auto names = core::FileManager::contentsOfDirectory(folder);
    if (!names)
        return;
    for (const auto& name : *names) {
        std::string path = prefix.empty() ? name : prefix + "/" + name;
        paths.push_back(path);
        std::error_code error;
        if (fs::symlink_status(folder / name, error).type() == fs::file_type::directory)
            collectTree(folder / name, path, paths);
    }
}

std::vector<std::string> sortedTree(const fs::path& folder) {
    std::vector<std::string> paths;
    collectTree(folder, "", paths);
    return paths;
}

// A new folder only this user can enter, removed with its contents at the end of the scope.
class ScratchFolder {
public:
    ScratchFolder()
        : m_path(core::FileManager::temporaryDirectory() / ("unpack-" + core::UUID().uuidString())) {
        m_created = core::FileManager::createDirectory(m_path);
    }
    ~ScratchFolder() { core::FileManager::removeItem(m_path); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const fs::path& path() const { return m_path; }
    bool created() const { return m_created; }

private:
    fs::path m_path;
    bool m_created{false};
};

// Unpacking moves every file but the JSON documents to the top level under its own name: the first
// such name that two entries share, or that a top-level folder already has; nothing when all differ.
std::optional<std::string> flattenedNameClash(const fs::path& folder,
                                              const std::vector<std::string>& entries) {
    std::set<std::string> names;
    for (const auto& entry : entries) {
        std::error_code error;
        const auto type = fs::symlink_status(folder / entry, error).type();
        if (type == fs::file_type::directory && entry.find('/') == std::string::npos)
            names.insert(entry);
    }
    for (const auto& entry : entries) {
        std::error_code error;
        if (fs::symlink_status(folder / entry, error).type() != fs::file_type::regular)
            continue;
        std::string name = fs::path(entry).filename().string();
        if (name.ends_with(".json")) // the template document: the last one wins, as intended
            continue;
        if (!names.insert(name).second)
            return name;
    }
    return std::nullopt;
}

} // namespace

std::shared_ptr<MaterialDownloader> MaterialDownloader::create() {
    return create(net::HttpClient::shared());
}

std::shared_ptr<MaterialDownloader> MaterialDownloader::create(net::HttpClient& client) {
    return std::make_shared<MaterialDownloader>(Token{}, client);
}

MaterialDownloader::MaterialDownloader(Token, net::HttpClient& client) : m_client(&client) {}

MaterialDownloader::~MaterialDownloader() {
    m_client->cancel(m_owner);
}

std::optional<core::URL> MaterialDownloader::download(std::string_view pathOrURL) {
    auto request = resolve(pathOrURL);
    if (!request)
        return std::nullopt;
    const auto& url = request->url;
    if (std::find(m_taskList.begin(), m_taskList.end(), url) != m_taskList.end())
        return url;
    if (auto delegate = m_delegate.lock())
        delegate->didAddDownload(url);
    m_taskList.push_back(url);
    m_files[url.absoluteString()] = request->file;
    if (m_currentDownloadTask)
        return std::nullopt;
    startDownload(url);
    return url;
}

void MaterialDownloader::cancelDownloads() {
    m_taskList.clear();
    m_files.clear();
    m_client->cancel(m_owner);
}

void MaterialDownloader::startDownload(const core::URL& url) {
    auto file = m_files.find(url.absoluteString());
    if (file == m_files.end())
        return;
    std::weak_ptr<MaterialDownloader> weak = weak_from_this();
    net::HttpClient::CallOptions options;
    options.owner = m_owner;
    options.progress = [weak, url](const net::HttpProgress& progress) {
        if (auto self = weak.lock())
            self->transferProgressed(url, progress);
    };
    m_currentDownloadTask = m_client->download(
        net::HttpRequest::get(url.absoluteString()), file->second,
        [weak, url](net::HttpResponse response) {
            if (auto self = weak.lock())
                self->transferEnded(url, response);
        },
        std::move(options));
}

void MaterialDownloader::transferProgressed(const core::URL& url, const net::HttpProgress& progress) {
    if (auto delegate = m_delegate.lock())
        delegate->didUpdateDownloadProgress(url, progress, m_taskList.size());
}

void MaterialDownloader::transferEnded(const core::URL& url, const net::HttpResponse& response) {
    // A delegate may let go of this downloader while it hears a report.
    auto self = shared_from_this();
    m_currentDownloadTask = {};
    auto delegate = m_delegate.lock();
    if (response.isSuccess() && response.file) {
        removeFromTaskList(url);
        startNext();
        if (delegate)
            delegate->didFinishDownload(url, *response.file, m_taskList.size());
        return;
    }
    // The address leaves the list before the report, so the delegate may queue it again at once.
    removeFromTaskList(url);
    if (response.isCancelled()) {
        if (delegate)
            delegate->didCancelDownload(url);
    } else {
        core::Logger::error(std::string("material download failed: ") +
                            (response.error ? toString(response.error->code) : "no file") +
                            (response.status ? " (status " + std::to_string(response.status) + ")" : ""));
        if (delegate)
            delegate->didFailDownload(url);
        foundation::switchResourceHost(url.host().empty() ? std::nullopt : std::optional(url.host()));
    }
    // The rest of the list goes on rather than waiting for a later success.
    if (!m_currentDownloadTask)
        startNext();
}

void MaterialDownloader::removeFromTaskList(const core::URL& url) {
    std::erase(m_taskList, url);
    m_files.erase(url.absoluteString());
}

void MaterialDownloader::startNext() {
    if (!m_taskList.empty() && !m_currentDownloadTask)
        startDownload(m_taskList.front());
}

std::optional<MaterialDownloader::Request> MaterialDownloader::resolve(std::string_view pathOrURL) {
    bool full = isFullAddress(pathOrURL);
    std::string text = full ? std::string(pathOrURL)
                            : foundation::resourceHost() + std::string(withoutLeadingSlash(pathOrURL));
    auto url = addressOf(text);
    if (!url) {
        core::Logger::error("a material path forms no address");
        return std::nullopt;
    }
    if (!isAllowedAddress(*url)) {
        core::Logger::error("a material address is refused: only https, or http to a loopback address");
        return std::nullopt;
    }
    // A relative path lands at that path whatever path the resource host carries; an address at its own.
    auto file = full ? localFileURL(pathOrURL) : localURL(pathOrURL);
    if (!file) {
        core::Logger::error("a material path would leave the documents folder");
        return std::nullopt;
    }
    return Request{*url, *file};
}

std::optional<fs::path> MaterialDownloader::documentsURL() {
    return core::FileManager::documentsDirectory();
}

std::optional<fs::path> MaterialDownloader::localURL(std::string_view path) {
    auto documents = documentsURL();
    if (!documents)
        return std::nullopt;
    return core::safeJoin(*documents, withoutLeadingSlash(path), core::PathText::PercentEncoded);
}

bool MaterialDownloader::isDownloaded(std::string_view path) {
    auto local = localURL(path);
    return local && core::FileManager::fileExists(*local);
}

std::optional<fs::path> MaterialDownloader::localFileURL(std::string_view pathOrURL) {
    if (!isFullAddress(pathOrURL))
        return localURL(pathOrURL);
    auto url = addressOf(pathOrURL);
    if (!url)
        return std::nullopt;
    return localURL(url->encodedPath());
}

net::HttpRequest MaterialDownloader::fileRequest(const core::URL& url) {
    auto request = net::HttpRequest::get(url.absoluteString());
    request.timeoutSeconds = kFileTimeoutSeconds;
    request.maxResponseBytes = ListLimits::kMaxBytes;
    // The client keeps no cache; this asks the servers on the way not to answer from theirs.
    request.headers.set("Cache-Control", "no-cache");
    return request;
}

void MaterialDownloader::downloadFile(const std::optional<core::URL>& url, const fs::path& destination,
                                      Completion completion, Acceptance accept) {
    downloadFile(net::HttpClient::shared(), url, destination, std::move(completion), std::move(accept));
}

void MaterialDownloader::downloadFile(net::HttpClient& client, const std::optional<core::URL>& url,
                                      const fs::path& destination, Completion completion, Acceptance accept) {
    if (!url)
        return;
    auto finish = [completion = std::move(completion)](bool success) {
        if (completion)
            completion(success);
    };
    if (!isAllowedAddress(*url)) {
        core::Logger::error("a list address is refused: only https, or http to a loopback address");
        core::DispatchQueue::main().async([finish] { finish(false); });
        return;
    }
    // The body is judged in a file of its own beside the destination, which it then replaces in one step.
    auto partial = destination.parent_path() /
                   ("." + destination.filename().string() + "." + core::UUID().uuidString() + ".part");
    client.download(
        fileRequest(*url), partial,
        [finish, partial, destination, accept = std::move(accept)](net::HttpResponse response) {
            bool success = response.isSuccess() && response.file;
            if (success && accept) {
                auto body = core::FileManager::readFile(partial);
                success = body && accept(*body);
                if (!success)
                    core::Logger::error("a downloaded list was refused: it is not what was asked for");
            }
            if (success) {
                std::error_code error;
                fs::rename(partial, destination, error);
                success = !error;
            } else if (response.error) {
                core::Logger::error(std::string("list download failed: ") + toString(response.error->code));
            }
            if (!success)
                core::FileManager::removeItem(partial);
            finish(success);
        });
}

std::optional<std::string> MaterialDownloader::decryptPackage(std::string_view path) const {
    auto package = localURL(path);
    if (!package)
        return std::nullopt;
    auto archive = core::ZipArchive::open(*package);
    if (!archive)
        return std::nullopt;
    // A private folder of its own: unpacking beside the package could replace a folder of that name.
    ScratchFolder scratch;
    if (!scratch.created())
        return std::nullopt;
    auto extracted = archive->extractAll(scratch.path());
    if (!extracted) {
        core::Logger::error("a package was refused: " + extracted.error);
        return std::nullopt;
    }
    for (const auto& entry : sortedTree(scratch.path())) {
        auto file = scratch.path() / entry;
        std::error_code error;
        if (fs::symlink_status(file, error).type() != fs::file_type::regular)
            continue;
        auto bytes = core::FileManager::readFile(file);
        if (!bytes)
            return std::nullopt;
        return WUEncryptUtil::decryptData(*bytes, foundation::AppSettings::current().materialKey);
    }
    return std::nullopt;
}

bool MaterialDownloader::unzipTemplate(const fs::path& package, const fs::path& folder) const {
    if (!unzip(package, folder))
        return false;
    const std::vector<std::string> entries = sortedTree(folder);
    if (auto clash = flattenedNameClash(folder, entries)) {
        core::Logger::error("a template package was refused: more than one of its entries would land at \"" +
                            *clash + "\"");
        core::FileManager::removeItem(folder);
        return false;
    }
    std::optional<fs::path> remembered;
    std::vector<fs::path> folders;
    for (const auto& entry : entries) {
        decryptTemplateData(entry, folder, remembered);
        if (remembered && (folders.empty() || folders.back() != *remembered))
            folders.push_back(*remembered);
    }
    // Every member now sits at the top level, so no folder of the package is left behind.
    for (const auto& met : folders)
        core::FileManager::removeItem(met);
    return true;
}

bool MaterialDownloader::unzip(const fs::path& archive, const fs::path& folder) {
    core::FileManager::removeItem(folder);
    auto opened = core::ZipArchive::open(archive);
    if (!opened) {
        core::Logger::error("a package is not a readable archive");
        return false;
    }
    auto extracted = opened->extractAll(folder);
    if (!extracted) {
        core::Logger::error("a package was refused: " + extracted.error);
        core::FileManager::removeItem(folder);
        return false;
    }
    return true;
}

void MaterialDownloader::decryptTemplateData(std::string_view entry, const fs::path& folder,
                                             std::optional<fs::path>& rememberedDirectory) {
    core::Logger::debug("template entry " + std::string(entry));
    auto file = core::safeJoin(folder, entry, core::PathText::AsWritten);
    if (!file)
        return;
    std::error_code error;
    auto type = fs::symlink_status(*file, error).type();
    if (type == fs::file_type::directory) {
        rememberedDirectory = *file;
        return;
    }
    if (type != fs::file_type::regular)
        return;
    auto bytes = core::FileManager::readFile(*file);
    if (!bytes)
        return;
    auto name = file->filename().string();
    if (name.ends_with(".json"))
        core::FileManager::writeAtomically(folder / "default.json", *bytes);
    else
        core::FileManager::writeAtomically(
            folder / name,
            WUEncryptUtil::decryptData(*bytes, foundation::AppSettings::current().materialKey));
}

} // namespace materials
