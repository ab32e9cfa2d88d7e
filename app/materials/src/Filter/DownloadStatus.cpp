/*
 * Turns a stored number into a download status, giving nothing when it lies outside the range from
 * notDownloaded to downloadFailed.
 */
#include <materials/Filter/DownloadStatus.h>

namespace materials {

std::optional<DownloadStatus> downloadStatusFromRawValue(std::int64_t rawValue) {
    if (rawValue < std::int64_t(DownloadStatus::notDownloaded) ||
        rawValue > std::int64_t(DownloadStatus::downloadFailed))
        return std::nullopt;
    return DownloadStatus(rawValue);
}

} // namespace materials
