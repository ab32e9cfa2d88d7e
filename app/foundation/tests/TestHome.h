#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace foundation {

// A fresh folder under the system temp folder, removed with everything in it at the end of the scope.
// With `asHome`, it is also the program's home folder (CORVANE_HOME) for that time, so documents and
// defaults never touch the user's.
class TestHome {
public:
    explicit TestHome(bool asHome = true) {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-config-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_path = pattern;
        if (asHome)
            setenv("CORVANE_HOME", m_path.c_str(), 1);
    }
    ~TestHome() {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

    // Writes `text` to the file `name` (folders created).
    std::filesystem::path write(const std::string& name, std::string_view text) const {
        auto file = m_path / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

private:
    std::filesystem::path m_path;
};

} // namespace foundation
