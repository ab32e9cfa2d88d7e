/*
 * Fetches material files into the documents folder and opens the packages among them. Queued
 * downloads run one at a time: download() resolves a path to an address and a destination,
 * startDownload() hands the front entry to the HTTP client, and transferEnded() takes it off the
 * list, starts the next and reports to the delegate. The list and the map of destinations share
 * the address as key and must change together. downloadFile() stands apart from that queue and
 * replaces a list only after checking it. The unpacking methods work on packages already on disk
 * and decipher their members.
 */
#include <materials/Managers/MaterialDownloader.h>

#include <materials/ListLimits.h>
#include <materials/Managers/WUEncryptUtil.h>
#include <materials/PackageLimits.h>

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

// Used by fileRequest() only; the queued transfers of startDownload() go out with the request's
// own default.
constexpr double kFileTimeoutSeconds = 60;

// The match is on the exact lower-case prefix; any other text is treated as a path relative to the
// resource host.
bool isFullAddress(std::string_view text) {
    return text.starts_with("http://") || text.starts_with("https://");
}

// Drops one slash at most, so "/a/b" becomes "a/b" and "//a" becomes "/a". The result points into
// the caller's text and must not outlive it.
std::string_view withoutLeadingSlash(std::string_view text) {
    if (text.starts_with('/'))
        text.remove_prefix(1);
    return text;
}

// Materials come only over https, or from a server on this machine.
bool isAllowedAddress(const core::URL& url) {
    // Plain http is accepted for a loopback host alone, because that traffic does not leave the
    // machine.
    return url.scheme() == "https" || (url.scheme() == "http" && core::isLoopbackAddress(url.host()));
}

// Two steps that can each fail: the text is first made into an http address, then parsed. Either
// failure gives nothing.
std::optional<core::URL> addressOf(std::string_view text) {
    auto address = net::httpURLFromString(text);
    if (!address)
        return std::nullopt;
    return core::URL::parse(*address);
}

// Every path of a folder tree, relative to it, in sorted order with each folder before its members.
// Symbolic links are listed, never followed.
void collectTree(const fs::path& folder, const std::string& prefix, std::vector<std::string>& paths) {
    // A folder that cannot be listed adds no members, but its own name was already added by the
    // caller.
    auto names = core::FileManager::contentsOfDirectory(folder);
    if (!names)
        return;
    for (const auto& name : *names) {
        std::string path = prefix.empty() ? name : prefix + "/" + name;
        // The folder is added before the descent, which gives the order that unzipTemplate()
        // relies on: a folder "a" holding "x.png" yields "a", then "a/x.png".
        paths.push_back(path);
        std::error_code error;
        // symlink_status looks at the link itself, so a link to a folder is not entered and a loop
        // of links cannot recurse without end.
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
    // The UUID gives each unpacking its own folder, so two running at once do not mix their files.
    // A failure to create it is kept for created(), which callers must check before use.
    ScratchFolder()
        : m_path(core::FileManager::temporaryDirectory() / ("unpack-" + core::UUID().uuidString())) {
        m_created = core::FileManager::createDirectory(m_path);
    }
    ~ScratchFolder() { core::FileManager::removeItem(m_path); }
    // A copy would remove the same folder a second time, possibly while the other object still
    // uses it.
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
    // The top-level folders go in first, in a pass of their own, so a file is compared with all of
    // them whatever the order of the entries. With "a", "a/x.png", "b" and "b/x.png" the second
    // "x.png" is the clash; with "a" and "a/a" it is "a".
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
        // insert reports false when the name is already taken, by an earlier file or by a
        // top-level folder.
        if (!names.insert(name).second)
            return name;
    }
    return std::nullopt;
}

// A downloaded package, or why it cannot be opened.
core::Expected<core::ZipArchive> openArchive(const fs::path& package) {
    // Existence is tested first so that a package not yet fetched is told apart from one that is
    // damaged.
    std::error_code error;
    if (!fs::exists(package, error))
        return core::failure("not-found", "the package " + package.string() + " has not been downloaded");
    auto archive = core::ZipArchive::open(package);
    if (!archive)
        return core::failure("unknown-format",
                             "the package " + package.string() + " is not a readable archive");
    return std::move(*archive);
}

// The outcome of a list download that landed in `partial`: the destination replaced by it, or why not.
core::Expected<void> listReplaced(const net::HttpResponse& response, const fs::path& partial,
                                  const fs::path& destination, const std::string& address,
                                  const MaterialDownloader::Acceptance& accept) {
    const std::string failed = "list download of " + address + " failed: ";
    // A reply that is not 2xx arrives as an error of its own kind; its status is the reason.
    if (response.status != 0 && (response.status < 200 || response.status >= 300))
        return core::failure("network", failed + "HTTP status " + std::to_string(response.status));
    if (response.error) {
        const auto& error = *response.error;
        // No reply at all: the host cannot be reached, which its other files will meet too.
        const bool unreachable =
            error.code == net::HttpError::Code::Transport || error.code == net::HttpError::Code::TimedOut;
        return core::failure(unreachable ? "unreachable" : "network",
                             failed + toString(error.code) +
                                 (error.message.empty() ? "" : " (" + error.message + ")"));
    }
    // Only a reply without an error object comes this far, so the status is all there is left to
    // report.
    if (!response.isSuccess())
        return core::failure("network", failed + "HTTP status " + std::to_string(response.status));
    if (!response.file)
        return core::failure("io", "list download of " + address + " left no file");
    // An empty acceptance means that any body will do. Otherwise the whole file is read back and
    // judged while the old destination is still untouched.
    if (accept) {
        auto body = core::FileManager::readFile(partial);
        if (!body)
            return core::failure("unreadable-file",
                                 "the downloaded list " + partial.string() + " cannot be read");
        if (!accept(*body))
            return core::failure("refused",
                                 "a downloaded list was refused: " + address + " is not what was asked for");
    }
    // The rename is the last step, so every earlier return leaves the previous list in place. The
    // error code form reports a failure as a value instead of throwing.
    std::error_code error;
    fs::rename(partial, destination, error);
    if (error)
        return core::failure("io",
                             "the list " + destination.string() + " cannot be replaced: " + error.message());
    return {};
}

} // namespace

std::shared_ptr<MaterialDownloader> MaterialDownloader::create() {
    return create(net::HttpClient::shared());
}

std::shared_ptr<MaterialDownloader> MaterialDownloader::create(net::HttpClient& client) {
    // The object must be owned by a shared_ptr: startDownload() takes a weak reference to it and
    // transferEnded() a shared one.
    return std::make_shared<MaterialDownloader>(Token{}, client);
}

// The client is kept as a bare pointer and must outlive this object, whose destructor still calls
// it.
MaterialDownloader::MaterialDownloader(Token, net::HttpClient& client) : m_client(&client) {}

// Callbacks hold weak references only, so one that arrives from here on finds no downloader and
// reports nothing.
MaterialDownloader::~MaterialDownloader() {
    m_client->cancel(m_owner);
}

// Returns the address when the transfer starts now or the address is already listed. It returns
// nothing when the path is refused and also when the entry has to wait behind a running transfer;
// didAddDownload is sent for the waiting one but not for the refused one.
std::optional<core::URL> MaterialDownloader::download(std::string_view pathOrURL) {
    auto request = resolve(pathOrURL);
    if (!request)
        return std::nullopt;
    const auto& url = request->url;
    if (std::find(m_taskList.begin(), m_taskList.end(), url) != m_taskList.end())
        return url;
    // The delegate hears of the address before it joins the list.
    if (auto delegate = m_delegate.lock())
        delegate->didAddDownload(url);
    m_taskList.push_back(url);
    // The destination must be stored before startDownload(), which looks it up by this key and
    // does nothing without it. It is fixed here, so a later change of resource host does not move
    // a waiting file.
    m_files[url.absoluteString()] = request->file;
    if (m_currentDownloadTask)
        return std::nullopt;
    startDownload(url);
    return url;
}

// The lists are emptied before the cancel, so that when the running transfer reports its end,
// startNext() finds nothing to start.
void MaterialDownloader::cancelDownloads() {
    m_taskList.clear();
    m_files.clear();
    m_client->cancel(m_owner);
}

void MaterialDownloader::startDownload(const core::URL& url) {
    auto file = m_files.find(url.absoluteString());
    if (file == m_files.end())
        return;
    // A strong reference here would let the transfer keep its own downloader alive, and the
    // destructor could not run to cancel it.
    std::weak_ptr<MaterialDownloader> weak = weak_from_this();
    net::HttpClient::CallOptions options;
    // The owner ties the call to this object; cancelDownloads() and the destructor cancel by it.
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

// The count includes the transfer in progress, which stays listed until it ends: with one running
// and one waiting, progress reports 2 and the first finish reports 1.
void MaterialDownloader::transferProgressed(const core::URL& url, const net::HttpProgress& progress) {
    if (auto delegate = m_delegate.lock())
        delegate->didUpdateDownloadProgress(url, progress, m_taskList.size());
}

void MaterialDownloader::transferEnded(const core::URL& url, const net::HttpResponse& response) {
    // A delegate may let go of this downloader while it hears a report.
    auto self = shared_from_this();
    // Cleared before anything else, because startNext() and download() both take a set task to
    // mean that a transfer is running.
    m_currentDownloadTask = {};
    // One strong reference serves for the whole method, so the delegate stays alive until its
    // report is done.
    auto delegate = m_delegate.lock();
    // Success needs a file as well as a good status; a good reply without one is handled as a
    // failure below.
    if (response.isSuccess() && response.file) {
        removeFromTaskList(url);
        // The next transfer starts before the report, so an address the delegate queues from
        // didFinishDownload waits its turn behind it.
        startNext();
        if (delegate)
            delegate->didFinishDownload(url, *response.file, m_taskList.size());
        return;
    }
    // The address leaves the list before the report, so the delegate may queue it again at once.
    removeFromTaskList(url);
    // A cancel says nothing about the server, so it is neither logged as an error nor counted
    // against the host.
    if (response.isCancelled()) {
        if (delegate)
            delegate->didCancelDownload(url);
    } else {
        core::Logger::error(std::string("material download failed: ") +
                            (response.error ? toString(response.error->code) : "no file") +
                            (response.status ? " (status " + std::to_string(response.status) + ")" : ""));
        if (delegate)
            delegate->didFailDownload(url);
        // The host that failed is passed on, or nothing when the address has none. Addresses
        // already listed keep the host they were resolved with; relative paths resolved later ask
        // for the resource host again.
        foundation::switchResourceHost(url.host().empty() ? std::nullopt : std::optional(url.host()));
    }
    // The rest of the list goes on rather than waiting for a later success.
    if (!m_currentDownloadTask)
        startNext();
}

// Both containers are cleared of the address together, or a leftover destination would stay in the
// map for an address no longer listed.
void MaterialDownloader::removeFromTaskList(const core::URL& url) {
    std::erase(m_taskList, url);
    m_files.erase(url.absoluteString());
}

// Takes the oldest entry, which stays at the front while it runs. It does nothing while a transfer
// is under way, so it can be called after any change.
void MaterialDownloader::startNext() {
    if (!m_taskList.empty() && !m_currentDownloadTask)
        startDownload(m_taskList.front());
}

// Turns the caller's text into what to fetch and where to put it. For "/fonts/a.ttf" the address
// is the resource host followed by "fonts/a.ttf", and the file is fonts/a.ttf under the documents
// folder. No slash is added in the joining, so the host text has to end with one.
core::Expected<MaterialDownloader::Request> MaterialDownloader::resolve(std::string_view pathOrURL) {
    // The reason is logged here because download() drops the error and returns only an empty
    // result.
    auto refuse = [](std::string code, const std::string& why) {
        core::Logger::error(why);
        return core::failure(std::move(code), why);
    };
    bool full = isFullAddress(pathOrURL);
    std::string text = full ? std::string(pathOrURL)
                            : foundation::resourceHost() + std::string(withoutLeadingSlash(pathOrURL));
    auto url = addressOf(text);
    if (!url)
        return refuse("bad-address", "a material path forms no address: " + text);
    if (!isAllowedAddress(*url))
        return refuse("refused",
                      "a material address is refused: only https, or http to a loopback address: " +
                          url->absoluteString());
    // A relative path lands at that path whatever path the resource host carries; an address at its own.
    auto file = full ? localFileURL(pathOrURL) : localURL(pathOrURL);
    if (!file)
        return refuse("refused",
                      "a material path would leave the documents folder: " + std::string(pathOrURL));
    return Request{*url, *file};
}

std::optional<fs::path> MaterialDownloader::documentsURL() {
    return core::FileManager::documentsDirectory();
}

// The path is handed over as percent-encoded text, unlike the entry names in
// decryptTemplateData(), which are taken as written. An empty result means there is no documents
// folder or the path would lead out of it.
std::optional<fs::path> MaterialDownloader::localURL(std::string_view path) {
    auto documents = documentsURL();
    if (!documents)
        return std::nullopt;
    return core::safeJoin(*documents, withoutLeadingSlash(path), core::PathText::PercentEncoded);
}

// Looks only for a file at the local path; its content is not examined.
bool MaterialDownloader::isDownloaded(std::string_view path) {
    auto local = localURL(path);
    return local && core::FileManager::fileExists(*local);
}

// For a full address only the path counts, so the same path on two hosts gives the same local
// file.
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
    // Caps the reply, since listReplaced() reads the whole list into memory to judge it.
    request.maxResponseBytes = ListLimits::kMaxBytes;
    // The client keeps no cache; this asks the servers on the way not to answer from theirs.
    request.headers.set("Cache-Control", "no-cache");
    return request;
}

void MaterialDownloader::downloadFile(const std::optional<core::URL>& url, const fs::path& destination,
                                      Completion completion, Acceptance accept) {
    downloadFile(net::HttpClient::shared(), url, destination, std::move(completion), std::move(accept));
}

// Belongs to no downloader: the call carries no owner, so cancelDownloads() does not reach it.
// Without an address nothing happens and the completion is not called.
void MaterialDownloader::downloadFile(net::HttpClient& client, const std::optional<core::URL>& url,
                                      const fs::path& destination, Completion completion, Acceptance accept) {
    if (!url)
        return;
    // Every outcome passes through here, so each failure is logged once even when the completion
    // is empty.
    auto finish = [completion = std::move(completion)](core::Expected<void> result) {
        if (!result)
            core::Logger::error(result.error().message);
        if (completion)
            completion(result);
    };
    if (!isAllowedAddress(*url)) {
        // The refusal is queued on the main queue rather than reported from inside this call.
        core::DispatchQueue::main().async([finish, address = url->absoluteString()] {
            finish(core::failure("refused",
                                 "a list address is refused: only https, or http to a loopback address: " +
                                     address));
        });
        return;
    }
    // The body is judged in a file of its own beside the destination, which it then replaces in one step.
    auto partial = destination.parent_path() /
                   ("." + destination.filename().string() + "." + core::UUID().uuidString() + ".part");
    // For a destination template.json the partial file is ".template.json.", a UUID and ".part".
    // The UUID keeps two downloads of one list apart, and sharing the folder lets the final step
    // be a plain rename.
    client.download(fileRequest(*url), partial,
                    [finish, partial, destination, address = url->absoluteString(),
                     accept = std::move(accept)](net::HttpResponse response) {
                        auto result = listReplaced(response, partial, destination, address, accept);
                        // After a success the rename has already moved the partial file, so only a
                        // failure leaves one to remove.
                        if (!result)
                            core::FileManager::removeItem(partial);
                        finish(std::move(result));
                    });
}

// Returns the deciphered content of the first regular file in sorted order and ignores the rest:
// with "a", "a/x" and "b" it is "a/x". Nothing in the documents folder changes.
core::Expected<std::string> MaterialDownloader::decryptPackage(std::string_view path) const {
    auto package = localURL(path);
    if (!package)
        return core::failure("refused",
                             "the package path " + std::string(path) + " would leave the documents folder");
    auto archive = openArchive(*package);
    if (!archive)
        return core::Unexpected(std::move(archive).error());
    // A private folder of its own: unpacking beside the package could replace a folder of that name.
    ScratchFolder scratch;
    if (!scratch.created())
        return core::failure("io", "no folder to unpack " + package->string() + " into");
    auto extracted = archive->extractAll(scratch.path(), PackageLimits::forBackground());
    if (!extracted) {
        core::Logger::error("a package was refused: " + extracted.error);
        return core::failure("refused",
                             "the package " + package->string() + " was refused: " + extracted.error);
    }
    for (const auto& entry : sortedTree(scratch.path())) {
        auto file = scratch.path() / entry;
        std::error_code error;
        if (fs::symlink_status(file, error).type() != fs::file_type::regular)
            continue;
        // The content is held in memory, so the result remains valid after the scratch folder is
        // removed on return.
        auto bytes = core::FileManager::readFile(file);
        if (!bytes)
            return core::failure("unreadable-file", "the member " + entry + " of the package " +
                                                        package->string() + " cannot be read");
        return WUEncryptUtil::decryptData(*bytes, foundation::AppSettings::current().materialKey);
    }
    // Reached when the package holds nothing but folders, links or other special entries.
    return core::failure("empty", "the package " + package->string() + " holds no file");
}

// Unpacks the whole tree, refuses it if two members would collide, then moves each file to the top
// level and removes the folders.
core::Expected<void> MaterialDownloader::unzipTemplate(const fs::path& package,
                                                       const fs::path& folder) const {
    if (auto unpacked = unzip(package, folder, PackageLimits::forTemplate()); !unpacked)
        return unpacked;
    // The list is taken once, before any file is moved. Walking the folder live could meet files
    // already written to the top level and decipher them a second time.
    const std::vector<std::string> entries = sortedTree(folder);
    if (auto clash = flattenedNameClash(folder, entries)) {
        const std::string why = "the template package " + package.string() +
                                " was refused: more than one of its entries would land at \"" + *clash + "\"";
        core::Logger::error(why);
        core::FileManager::removeItem(folder);
        return core::failure("refused", why);
    }
    // Holds the last folder met and carries over from entry to entry, so it is still set while
    // that folder's files are handled.
    std::optional<fs::path> remembered;
    std::vector<fs::path> folders;
    for (const auto& entry : entries) {
        decryptTemplateData(entry, folder, remembered);
        // Comparing with the last one is enough, since each folder is listed once: "a", "a/x",
        // "a/y", "b" records "a" and then "b".
        if (remembered && (folders.empty() || folders.back() != *remembered))
            folders.push_back(*remembered);
    }
    // Every member now sits at the top level, so no folder of the package is left behind.
    for (const auto& met : folders)
        core::FileManager::removeItem(met);
    return {};
}

core::Expected<void> MaterialDownloader::unzip(const fs::path& archive, const fs::path& folder,
                                               const core::ZipArchive::Limits& limits) {
    // The target is wiped before the archive is even opened, so its old content is gone whatever
    // follows. On failure no folder is left behind.
    core::FileManager::removeItem(folder);
    auto opened = openArchive(archive);
    if (!opened) {
        core::Logger::error(opened.error().message);
        return core::Unexpected(std::move(opened).error());
    }
    auto extracted = opened->extractAll(folder, limits);
    if (!extracted) {
        core::Logger::error("a package was refused: " + extracted.error);
        core::FileManager::removeItem(folder);
        return core::failure("refused",
                             "the package " + archive.string() + " was refused: " + extracted.error);
    }
    return {};
}

void MaterialDownloader::decryptTemplateData(std::string_view entry, const fs::path& folder,
                                             std::optional<fs::path>& rememberedDirectory) {
    core::Logger::debug("template entry " + std::string(entry));
    // Entry names come from the unpacked tree, so a percent sign in one is an ordinary character.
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
    // Only the last part of the path is kept: "img/a.png" is written deciphered to "a.png" in the
    // folder, and a file already at the top level is overwritten in place. JSON is copied
    // undeciphered to default.json, so a later document replaces an earlier one.
    auto name = file->filename().string();
    if (name.ends_with(".json"))
        core::FileManager::writeAtomically(folder / "default.json", *bytes);
    else
        core::FileManager::writeAtomically(
            folder / name,
            WUEncryptUtil::decryptData(*bytes, foundation::AppSettings::current().materialKey));
}

} // namespace materials
