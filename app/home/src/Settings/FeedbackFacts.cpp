/*
 * Gathers the app and device details for a feedback mail and lays them out as plain text. current
 * takes the snapshot, and feedbackMailBody formats any such set of facts, turning byte counts into
 * gigabytes through gigabytesText.
 */
#include <home/Settings/FeedbackFacts.h>

#include <foundation/Device.h>
#include <foundation/LanguageUtil.h>

#include <core/Bundle.h>
#include <core/PropertyValue.h>

#include <charconv>

namespace home {

FeedbackFacts FeedbackFacts::current() {
    FeedbackFacts facts;
    // If the entry is missing or not a string, appVersion keeps its initial value.
    if (const auto* version = core::Bundle::main().infoValue("CFBundleShortVersionString")) {
        if (const auto* text = version->asString())
            facts.appVersion = *text;
    }
    facts.modelIdentifier = foundation::Device::modelIdentifier();
    facts.systemVersion = foundation::Device::systemVersion();
    facts.totalDiskSpace = foundation::Device::totalDiskSpace();
    facts.freeDiskSpace = foundation::Device::freeDiskSpace();
    facts.language = foundation::LanguageUtil::currentLanguage();
    return facts;
}

std::string gigabytesText(std::optional<float> bytes) {
    // Divides by 1024 three times: 137438953472 bytes give 128, printed as "128.0", and 1610612736
    // give "1.5". A missing size counts as zero.
    const float gigabytes = bytes.value_or(0.0f) / 1024.0f / 1024.0f / 1024.0f;
    char buffer[64];
    // Fixed notation with the fewest digits that read back to the same float.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, gigabytes, std::chars_format::fixed);
    if (error != std::errc())
        return "0.0";
    // to_chars writes no terminating zero, so end marks where the text stops.
    std::string text(buffer, end);
    if (text.find('.') == std::string::npos)
        text += ".0";
    return text;
}

// The leading line breaks put empty lines above the facts. An unknown language leaves its label
// with nothing after it.
std::string feedbackMailBody(const FeedbackFacts& facts) {
    // The labels are the mail's fixed text, "Avaliable" included.
    return "\n\n\nApp Name: Corvane\nApp Version:" + facts.appVersion + "\nDevice:" + facts.modelIdentifier +
           "\nOS Version:" + facts.systemVersion + "\nCapacity:" + gigabytesText(facts.totalDiskSpace) +
           " GB\nAvaliable:" + gigabytesText(facts.freeDiskSpace) +
           " GB\nLanguage:" + facts.language.value_or("");
}

} // namespace home
