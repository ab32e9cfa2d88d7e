#pragma once

#include <core/URL.h>

#include <net/HttpProgress.h>

#include <cstddef>
#include <filesystem>

namespace materials {

// Hears every step of a downloader's queue, on the main thread. The URL of each report is the resolved
// address that MaterialDownloading::download gave back; users key their cells by its absolute string.
// Held weakly; every operation does nothing unless overridden.
class MaterialDownloaderDelegate {
public:
    virtual ~MaterialDownloaderDelegate() = default;

    // A new address was accepted, just before it joins the task list.
    virtual void didAddDownload(const core::URL&) {}
    // The transfer ended without a saved file, other than by cancellation (an error status, a body cut
    // short, a network failure).
    virtual void didFailDownload(const core::URL&) {}
    // The transfer ended because it was cancelled.
    virtual void didCancelDownload(const core::URL&) {}
    // The transfer saved `file`; the address has left the task list, which still holds `remaining`
    // addresses, and the next transfer has started.
    virtual void didFinishDownload(const core::URL&, const std::filesystem::path& /*file*/,
                                   std::size_t /*remaining*/) {}
    // The running transfer moved; `taskCount` addresses are in the task list.
    virtual void didUpdateDownloadProgress(const core::URL&, const net::HttpProgress&,
                                           std::size_t /*taskCount*/) {}
};

} // namespace materials
