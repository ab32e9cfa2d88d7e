#pragma once

#include <core/UserDefaults.h>

#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace foundation::testing {

// The app's display language for a scope: every text looked up meanwhile comes from `language`'s strings
// table; at the end the standard defaults hold the choice again and the next lookup loads it anew. Main
// thread; one at a time.
class DisplayLanguage {
public:
    explicit DisplayLanguage(const std::string& language);
    ~DisplayLanguage();
    DisplayLanguage(const DisplayLanguage&) = delete;
    DisplayLanguage& operator=(const DisplayLanguage&) = delete;

    // Every language that has its own texts: English, German and Traditional Chinese.
    static const std::vector<std::string>& all();
    // The name of a test over one of them ("zh-Hant" gives "zhHant").
    static std::string testName(const ::testing::TestParamInfo<std::string>& info);
    // The name of a test of one row of a table of screens in one of them ("expand, custom" in "zh-Hant"
    // gives "expand__custom_zhHant").
    static std::string screenTestName(std::string_view screen, const std::string& language);

private:
    testkit::TemporaryFolder m_folder;
    core::UserDefaults m_defaults;
};

} // namespace foundation::testing
