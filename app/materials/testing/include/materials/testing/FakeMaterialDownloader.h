#pragma once

#include <materials/Managers/MaterialDownloading.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace materials {

// A scripted MaterialDownloading for the unit tests of the areas that download materials: nothing goes
// to the network. It resolves and queues addresses as MaterialDownloader does (same addresses, same
// reports, one transfer at a time) and then waits for the test: progress(), finish() and fail() end or
// move the running transfer on command. Its unpacking copies plain fixture folders instead of archives.
// Main thread only.
class FakeMaterialDownloader final : public MaterialDownloading {
public:
    std::shared_ptr<MaterialDownloaderDelegate> delegate() const override { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MaterialDownloaderDelegate> delegate) override {
        m_delegate = std::move(delegate);
    }
    std::optional<core::URL> download(std::string_view pathOrURL) override;
    void cancelDownloads() override;
    const std::vector<core::URL>& taskList() const override { return m_taskList; }
    bool isDownloading() const override { return m_running.has_value(); }
    // The first regular file (sorted) of the package fixture, as it is; "not-found" without one.
    core::Expected<std::string> decryptPackage(std::string_view path) const override;
    // Replaces `folder` with a copy of the template fixture; "not-found" without one.
    core::Expected<void> unzipTemplate(const std::filesystem::path& package,
                                       const std::filesystem::path& folder) const override;

    // --- script ---
    // The transfer now running, if any.
    const std::optional<core::URL>& running() const { return m_running; }
    // Every string download() was given, in order.
    const std::vector<std::string>& requested() const { return m_requested; }
    // Reports progress of the running transfer (fraction of a 100-byte body).
    void progress(double fraction);
    // Ends the running transfer with a saved file holding `bytes` at the address's local file.
    void finish(std::string_view bytes = "fake material");
    // Ends the running transfer as failed.
    void fail();
    void setTemplateFixture(std::filesystem::path folder) { m_templateFixture = std::move(folder); }
    void setPackageFixture(std::filesystem::path folder) { m_packageFixture = std::move(folder); }

private:
    void start();
    void end();

    std::weak_ptr<MaterialDownloaderDelegate> m_delegate;
    std::vector<core::URL> m_taskList;
    std::vector<std::filesystem::path> m_files;
    std::optional<core::URL> m_running;
    std::filesystem::path m_runningFile;
    std::vector<std::string> m_requested;
    std::optional<std::filesystem::path> m_templateFixture;
    std::optional<std::filesystem::path> m_packageFixture;
};

} // namespace materials
