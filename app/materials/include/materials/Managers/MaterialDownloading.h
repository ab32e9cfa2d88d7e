#pragma once

#include <materials/Managers/MaterialDownloaderDelegate.h>

#include <core/Expected.h>
#include <core/URL.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace materials {

// A queue of material downloads that run one at a time, with the unpacking of what they bring. The app's
// one implementation is MaterialDownloader; the areas that download materials hold this interface so that
// their unit tests can script the downloads (materials/testing/FakeMaterialDownloader.h).
//
// Main thread only; every delegate report runs on the main thread.
class MaterialDownloading {
public:
    virtual ~MaterialDownloading() = default;

    virtual std::shared_ptr<MaterialDownloaderDelegate> delegate() const = 0;
    virtual void setDelegate(std::weak_ptr<MaterialDownloaderDelegate> delegate) = 0;

    // Queues a resource path (relative to the resource host) or a full address. The resolved address when
    // it was queued already (no report) or its transfer starts now; nothing when it forms no acceptable
    // address or local file, and nothing when it waits behind a running transfer (didAddDownload tells).
    virtual std::optional<core::URL> download(std::string_view pathOrURL) = 0;
    // Empties the task list and ends this queue's own running transfer (didCancelDownload); other
    // queues' transfers go on.
    virtual void cancelDownloads() = 0;
    // Addresses accepted and not yet finished, failed or cancelled, in order of acceptance.
    virtual const std::vector<core::URL>& taskList() const = 0;
    // True while a transfer runs.
    virtual bool isDownloading() const = 0;

    // The plain bytes of the first file (in sorted order) of the downloaded package at the resource path
    // `path`. Fails with "not-found" (not downloaded), "unknown-format" (not an archive), "refused" (a
    // path out of the documents folder, a hostile entry) or "empty" (no file in it), the message naming
    // the package. Leaves no unpacked files behind.
    virtual core::Expected<std::string> decryptPackage(std::string_view path) const = 0;
    // Replaces `folder` with the template package's members, deciphered, at its top level, the JSON member
    // as "default.json", and none of its folders. Fails as MaterialDownloader::unzip does, or with
    // "refused" when two of its files would land under one name at the top level (nothing is left in
    // `folder` then).
    virtual core::Expected<void> unzipTemplate(const std::filesystem::path& package,
                                               const std::filesystem::path& folder) const = 0;
};

} // namespace materials
