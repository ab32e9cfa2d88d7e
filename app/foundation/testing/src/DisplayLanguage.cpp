/*
 * Switches the display language for the lifetime of one object, through a defaults file in a
 * folder of its own, and builds test names from languages and screens.
 */
#include <foundation/testing/DisplayLanguage.h>

#include <foundation/LanguageUtil.h>

#include <cctype>

namespace foundation::testing {

DisplayLanguage::DisplayLanguage(const std::string& language)
    : m_defaults(m_folder.path() / "language.json") {
    m_defaults.setString("kUserLanguage", language);
    LanguageUtil::setUserDefaults(&m_defaults);
    LanguageUtil::reset();
}

DisplayLanguage::~DisplayLanguage() {
    // The pointer is withdrawn here because m_defaults is destroyed right after this body.
    LanguageUtil::setUserDefaults(nullptr);
    LanguageUtil::reset();
}

const std::vector<std::string>& DisplayLanguage::all() {
    static const std::vector<std::string> languages{"en", "de", "zh-Hant"};
    return languages;
}

std::string DisplayLanguage::testName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name;
    // Test names allow no hyphen, so "zh-Hant" becomes "zhHant".
    for (char c : info.param)
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
    return name;
}

std::string DisplayLanguage::screenTestName(std::string_view screen, const std::string& language) {
    std::string name;
    for (char c : screen)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    // Other characters in the screen name become "_" instead of vanishing, which keeps its words
    // apart.
    return name + "_" + testName(::testing::TestParamInfo<std::string>(language, 0));
}

} // namespace foundation::testing
