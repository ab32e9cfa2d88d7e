/*
 * Logs through the process-wide logger into a file in a temporary folder, then reads the file back
 * and compares it line by line. The tests share the logger's static state, so each one that writes
 * turns standard error off, opens its own file, closes it before reading and turns standard error
 * on again. One test covers the parts of a line, another how the caller's name is shortened, and
 * the last a path that cannot be opened.
 */
#include <core/Logger.h>

#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

// A file that cannot be opened gives an empty string, which then shows up as a wrong line count in
// the caller.
std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(LoggerTest, LinesCarryLevelFileFunctionAndLineIntoLogFile) {
    const testkit::TemporaryFolder folder;
    auto path = folder / "APP.log";
    core::Logger::setStandardErrorEnabled(false);
    ASSERT_TRUE(core::Logger::setLogFile(path));

    // The next three calls must stay on consecutive lines straight after this one: the expected
    // locations are line, line + 1 and line + 2.
    unsigned line = __LINE__ + 1;
    core::Logger::debug("first message");
    core::Logger::info("second message");
    core::Logger::error("third message");
    // Passes the location explicitly, so the text has to appear as given and not as this test's
    // own file and function.
    core::Logger::log(core::LogLevel::Error, "decode failed", "Features/Template/TemplateConfig",
                      "decode(from:)", 7);
    // Closing comes before reading so that the lines are complete on disk. The info call after it
    // must leave no trace, which the count of four checks.
    core::Logger::closeLogFile();
    core::Logger::info("not in the file");

    std::istringstream lines(readAll(path));
    std::vector<std::string> all;
    for (std::string text; std::getline(lines, text);)
        all.push_back(text);
    ASSERT_EQ(all.size(), 4u);
    struct Expected {
        std::string level, location, message;
    };
    std::vector<Expected> expected{
        {"[DEBUG]", "logger_test.cpp:" + std::to_string(line), "first message"},
        {"[INFO]", "logger_test.cpp:" + std::to_string(line + 1), "second message"},
        {"[ERROR]", "logger_test.cpp:" + std::to_string(line + 2), "third message"},
        {"[ERROR]", "Features/Template/TemplateConfig:7 decode(from:)", "decode failed"},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(all[i]);
        EXPECT_NE(all[i].find(expected[i].level), std::string::npos);
        EXPECT_NE(all[i].find(expected[i].location), std::string::npos);
        // Matching the end of the line, with the separator, shows that nothing follows the
        // message.
        EXPECT_TRUE(all[i].ends_with(": " + expected[i].message));
    }
    // The test's body is the calling function.
    EXPECT_NE(all[0].find(" TestBody(): first message"), std::string::npos);
    core::Logger::setStandardErrorEnabled(true);
}

// Callers whose full signatures carry scopes, templates and long parameter types.
void logFromLongSignature(const std::filesystem::path&, const std::map<std::string, std::vector<int>>&) {
    core::Logger::error("free function");
}

// Gives the logger callers whose compiler-made signatures are awkward: a constructor, a const
// member with a template return type, a lambda inside it and an operator whose name is made of
// symbols.
template <typename T> struct Album {
    Album() { core::Logger::debug("constructor"); }
    std::vector<T> photosNamed(std::string_view, const std::filesystem::path&) const {
        core::Logger::info("member of a class template");
        [] { core::Logger::info("lambda"); }();
        return {};
    }
    bool operator==(const Album&) const {
        core::Logger::info("operator");
        return true;
    }
};

TEST(LoggerTest, LinesNameTheCallingFunctionByItsShortName) {
    const testkit::TemporaryFolder folder;
    auto path = folder / "APP.log";
    core::Logger::setStandardErrorEnabled(false);
    ASSERT_TRUE(core::Logger::setLogFile(path));
    logFromLongSignature("photos/x.png", {});
    // The nested template argument puts commas, angle brackets and scopes into the signatures that
    // have to be cut down.
    const Album<std::map<std::string, std::filesystem::path>> album;
    album.photosNamed("name", "/tmp");
    (void)(album == album);
    core::Logger::closeLogFile();
    core::Logger::setStandardErrorEnabled(true);

    std::istringstream lines(readAll(path));
    std::vector<std::string> all;
    for (std::string text; std::getline(lines, text);)
        all.push_back(text);
    // In call order. The lambda is reported under photosNamed, the function around it, and
    // operator== keeps its symbols.
    const std::vector<std::string> expected{" logFromLongSignature(): free function", " Album(): constructor",
                                            " photosNamed(): member of a class template",
                                            " photosNamed(): lambda", " operator==(): operator"};
    ASSERT_EQ(all.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(all[i]);
        EXPECT_TRUE(all[i].ends_with(expected[i]));
        // Nothing of the signature beyond the name: no scopes, types or template arguments.
        EXPECT_EQ(all[i].find("::"), std::string::npos);
        EXPECT_EQ(all[i].find("std"), std::string::npos);
    }
}

TEST(LoggerTest, UnopenableFileIsReported) {
    EXPECT_FALSE(core::Logger::setLogFile("/nonexistent-folder/for/sure/APP.log"));
}

} // namespace
