// Every services test program runs with CORVANE_HOME set to a fresh folder, removed at exit, so the
// program's folders (temporary files, defaults, logs) never touch the user's.
// Its name holds a space, so every path built below it tests that paths stay one argument.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct TestHome {
    TestHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane services-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        path = pattern;
        setenv("CORVANE_HOME", path.c_str(), 1);
    }
    ~TestHome() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

TestHome s_home;

} // namespace
