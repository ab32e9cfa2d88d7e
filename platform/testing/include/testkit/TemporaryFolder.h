#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace testkit {

// A fresh folder under the system temp folder, removed with everything in it at the end of the scope.
// Made by asHome(), it is also the program's home folder (CORVANE_HOME) for that time, so documents,
// caches and defaults never touch the user's; the previous home comes back when it goes.
class TemporaryFolder {
public:
    TemporaryFolder();
    static TemporaryFolder asHome();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(std::string_view name) const { return m_path / name; }

    // Writes `bytes` to the file `name` under the folder (its folders made); returns the file's path.
    std::filesystem::path write(std::string_view name, std::string_view bytes) const;
    // The whole content of the file `name` under the folder; nothing when it cannot be read.
    std::optional<std::string> read(std::string_view name) const;

private:
    struct Home {};
    explicit TemporaryFolder(Home);

    std::filesystem::path m_path;
    bool m_isHome{false};
    std::optional<std::string> m_previousHome;
};

} // namespace testkit
