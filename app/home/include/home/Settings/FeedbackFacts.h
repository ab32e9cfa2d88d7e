#pragma once

#include <optional>
#include <string>

namespace home {

// What the feedback mail tells the app's makers about the app and the device.
struct FeedbackFacts {
    // The app's short version; empty when the bundle names none.
    std::string appVersion;
    std::string modelIdentifier;
    std::string systemVersion;
    // Bytes of the storage holding the home folder; none when they cannot be read.
    std::optional<float> totalDiskSpace;
    std::optional<float> freeDiskSpace;
    // The display language's code; none when there is none.
    std::optional<std::string> language;

    // The facts of this device and app now (two file-system queries).
    static FeedbackFacts current();
};

// The mail's plain-text body: three empty lines for the user's own words, then the facts, one a line.
std::string feedbackMailBody(const FeedbackFacts& facts);
// Bytes as gibibytes in single precision: the shortest text that reads back to the same number, with at
// least one fractional digit ("64.0"); none reads "0.0".
std::string gigabytesText(std::optional<float> bytes);

} // namespace home
