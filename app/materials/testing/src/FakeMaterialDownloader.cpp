/*
 * Runs a download queue by hand: download() resolves an address and appends it, and the front
 * entry counts as running until the test ends it with finish(), fail() or cancelDownloads().
 * m_taskList and m_files are parallel, so an entry enters and leaves both together. The delegate
 * is held weakly and locked for each report.
 */
#include <materials/testing/FakeMaterialDownloader.h>

#include <materials/Managers/MaterialDownloader.h>

#include <core/FileManager.h>

#include <net/HttpProgress.h>

#include <algorithm>

namespace materials {

std::optional<core::URL> FakeMaterialDownloader::download(std::string_view pathOrURL) {
    // Recorded before resolving, so refused and repeated strings show up in requested() too.
    m_requested.emplace_back(pathOrURL);
    auto request = MaterialDownloader::resolve(pathOrURL);
    if (!request)
        return std::nullopt;
    if (std::find(m_taskList.begin(), m_taskList.end(), request->url) != m_taskList.end())
        return request->url;
    // Reported before the address joins m_taskList, so a delegate looking at the list does not
    // find it yet.
    if (auto delegate = m_delegate.lock())
        delegate->didAddDownload(request->url);
    m_taskList.push_back(request->url);
    m_files.push_back(request->file);
    if (m_running)
        return std::nullopt;
    start();
    return request->url;
}

void FakeMaterialDownloader::cancelDownloads() {
    // Queued addresses are dropped without a report; only the running one gets didCancelDownload.
    m_taskList.clear();
    m_files.clear();
    if (!m_running)
        return;
    auto url = *m_running;
    m_running.reset();
    if (auto delegate = m_delegate.lock())
        delegate->didCancelDownload(url);
}

void FakeMaterialDownloader::progress(double fraction) {
    if (!m_running)
        return;
    net::HttpProgress progress;
    progress.expectedBytesToReceive = 100;
    // The cast truncates: 0.5 gives 50 bytes, 0.29 gives 28 because the product falls just below
    // 29.
    progress.bytesReceived = static_cast<std::int64_t>(fraction * 100);
    if (auto delegate = m_delegate.lock())
        delegate->didUpdateDownloadProgress(*m_running, progress, m_taskList.size());
}

void FakeMaterialDownloader::finish(std::string_view bytes) {
    if (!m_running)
        return;
    // Copied first, since end() clears m_running and may put the next file in m_runningFile.
    auto url = *m_running;
    auto file = m_runningFile;
    core::FileManager::createDirectory(file.parent_path());
    core::FileManager::writeAtomically(file, bytes);
    // Ends before reporting: with two queued, the delegate hears a count of 1 while the second
    // already runs.
    end();
    if (auto delegate = m_delegate.lock())
        delegate->didFinishDownload(url, file, m_taskList.size());
}

void FakeMaterialDownloader::fail() {
    if (!m_running)
        return;
    auto url = *m_running;
    end();
    if (auto delegate = m_delegate.lock())
        delegate->didFailDownload(url);
}

void FakeMaterialDownloader::start() {
    if (m_taskList.empty())
        return;
    m_running = m_taskList.front();
    m_runningFile = m_files.front();
}

// The running address leaves the list and the next one starts.
void FakeMaterialDownloader::end() {
    auto at = std::find(m_taskList.begin(), m_taskList.end(), *m_running);
    if (at != m_taskList.end()) {
        // The index comes from `at`, so m_files must shrink before erasing from m_taskList
        // invalidates that iterator.
        m_files.erase(m_files.begin() + (at - m_taskList.begin()));
        m_taskList.erase(at);
    }
    m_running.reset();
    start();
}

core::Expected<std::string> FakeMaterialDownloader::decryptPackage(std::string_view path) const {
    const auto missing = core::failure("not-found", "no package fixture for " + std::string(path));
    if (!m_packageFixture)
        return missing;
    auto names = core::FileManager::contentsOfDirectory(*m_packageFixture);
    if (!names)
        return missing;
    for (const auto& name : *names) {
        auto file = *m_packageFixture / name;
        if (!std::filesystem::is_regular_file(file))
            continue;
        if (auto bytes = core::FileManager::readFile(file))
            return std::move(*bytes);
        // An unreadable file ends the search; later ones are not tried.
        return core::failure("unreadable-file", "the fixture " + file.string() + " cannot be read");
    }
    return missing;
}

core::Expected<void> FakeMaterialDownloader::unzipTemplate(const std::filesystem::path& package,
                                                           const std::filesystem::path& folder) const {
    // Removed before the fixture check, so the old folder is not kept for a call that fails.
    core::FileManager::removeItem(folder);
    if (!m_templateFixture)
        return core::failure("not-found", "no template fixture for " + package.string());
    if (!core::FileManager::copyItem(*m_templateFixture, folder))
        return core::failure("io", "the template fixture cannot be copied to " + folder.string());
    return {};
}

} // namespace materials
