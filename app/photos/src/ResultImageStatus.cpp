/*
 * Converts an image status to its text and back; the way back compares against `rawValue`, so both
 * directions share one table.
 */
#include <photos/ResultImageStatus.h>

namespace photos {

std::string_view rawValue(ResultImageStatus status) {
    switch (status) {
    case ResultImageStatus::loading:
        return "loading";
    case ResultImageStatus::failed:
        return "failed";
    case ResultImageStatus::succeeded:
        return "succeeded";
    }
    return "loading";
}

std::optional<ResultImageStatus> resultImageStatusFromRaw(std::string_view raw) {
    for (auto status : {ResultImageStatus::loading, ResultImageStatus::failed, ResultImageStatus::succeeded})
        if (rawValue(status) == raw)
            return status;
    // The match is exact: "Loading" or an empty text gives no status.
    return std::nullopt;
}

} // namespace photos
