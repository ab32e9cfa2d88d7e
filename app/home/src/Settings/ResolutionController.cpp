/*
 * Offers four picture heights and stores the chosen one in the user defaults. m_defaultResolution
 * holds the current height between the read in setupUI and the write in choose, and isChecked
 * compares it with the labels.
 */
#include <home/Settings/ResolutionController.h>
#include <home/Settings/SettingController.h>

#include <foundation/LanguageUtil.h>

#include <core/UserDefaults.h>

#include <charconv>

namespace home {

namespace {

// The height a label names: its digits once every "P" is gone; 1920 when they do not read as a number.
int heightOfLabel(const std::string& label) {
    std::string digits;
    for (char c : label) {
        if (c != 'P')
            digits += c;
    }
    int value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Parsing stops quietly at a stray character, so the end is checked too: "12x4P" reads as 12
    // but falls back.
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty())
        return SettingController::kFallbackResolution;
    return value;
}

} // namespace

ResolutionController::ResolutionController(core::UserDefaults* defaults)
    : ListCheckController({"1080P", "1920P", "2664P", "4096P"}), m_defaults(defaults) {}

ResolutionController::~ResolutionController() = default;

core::UserDefaults& ResolutionController::defaults() const {
    return m_defaults ? *m_defaults : core::UserDefaults::standard();
}

void ResolutionController::setupUI() {
    // Read before the base class builds the list, whose cells ask isChecked.
    m_defaultResolution = SettingController::storedResolution(defaults());
    ListCheckController::setupUI();
}

std::string ResolutionController::titleText() const {
    return foundation::LanguageUtil::stringWithKey("resolution");
}

std::string ResolutionController::rowTitle(const std::string& label) const {
    return label;
}

// A stored 1080 marks "1080P"; a height without a row, such as 2000, marks none.
bool ResolutionController::isChecked(const std::string& label) const {
    return label == std::to_string(m_defaultResolution) + "P";
}

void ResolutionController::choose(const std::string& label) {
    m_defaultResolution = heightOfLabel(label);
    defaults().setInteger(SettingController::kDefaultResolutionKey, m_defaultResolution);
}

} // namespace home
