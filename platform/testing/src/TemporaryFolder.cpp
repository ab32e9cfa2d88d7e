/*
 * Gives a test its own folder, removed with its contents on destruction, and can make that folder
 * the program's home through CORVANE_HOME. The variable is process-wide and each home restores the
 * value it found, so nested homes must end in reverse order.
 */
#include <testkit/TemporaryFolder.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace testkit {

TemporaryFolder::TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvane-test-XXXXXX").string();
    // mkdtemp writes the unique name over the X's, so it needs a writable buffer.
    if (!mkdtemp(pattern.data()))
        throw std::system_error(errno, std::generic_category(), "cannot make a temporary folder");
    m_path = pattern;
}

TemporaryFolder::TemporaryFolder(Home) : TemporaryFolder() {
    if (const char* previous = std::getenv("CORVANE_HOME"))
        m_previousHome = previous;
    setenv("CORVANE_HOME", m_path.c_str(), 1);
    m_isHome = true;
}

TemporaryFolder TemporaryFolder::asHome() {
    return TemporaryFolder(Home{});
}

TemporaryFolder::~TemporaryFolder() {
    if (m_isHome) {
        // No saved value means the variable was unset before, which differs from set but empty.
        if (m_previousHome)
            setenv("CORVANE_HOME", m_previousHome->c_str(), 1);
        else
            unsetenv("CORVANE_HOME");
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::filesystem::path TemporaryFolder::write(std::string_view name, std::string_view bytes) const {
    auto file = m_path / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Flushing brings out write errors that buffering would hide until the stream closes.
    if (!out.flush())
        throw std::runtime_error("cannot write " + file.string());
    return file;
}

// A file that cannot be opened gives nullopt, an empty one an empty string.
std::optional<std::string> TemporaryFolder::read(std::string_view name) const {
    std::ifstream in(m_path / name, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace testkit
