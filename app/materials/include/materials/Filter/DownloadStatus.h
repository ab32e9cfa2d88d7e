#pragma once

#include <cstdint>
#include <optional>

namespace materials {

// A filter's download state, kept by the filter panel and stored as its raw value.
enum class DownloadStatus : std::int64_t {
    notDownloaded = 0,
    wait = 1,
    downloading = 2,
    downloaded = 3,
    downloadFailed = 4,
};

// The status of a raw value; none for any other integer.
std::optional<DownloadStatus> downloadStatusFromRawValue(std::int64_t rawValue);

} // namespace materials
