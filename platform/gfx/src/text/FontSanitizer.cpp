/*
 * Runs an external program over a font and keeps only what that program writes. sanitize() puts
 * the font, or its realigned copy, into a fresh scratch folder beside an empty output file, runs
 * the program in the jail with limits scaled to the font, then turns the exit status into a
 * refusal or reads the output back. Running does the same on its own thread, with an eventfd to
 * carry the stop request. The program's path is process-wide state behind a mutex.
 */
#include "FontSanitizer.h"

#include "FontTableAlignment.h"

#include <core/Logger.h>

#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace gfx {

namespace {

constexpr char kDefaultProgram[] = "/usr/bin/ots-sanitize";

std::mutex& programMutex() {
    static std::mutex mutex;
    return mutex;
}

std::filesystem::path& programPath() {
    static std::filesystem::path path = kDefaultProgram;
    return path;
}

// A folder of the sanitizer's own in the temporary folder, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder() {
        std::error_code error;
        std::string pattern = (std::filesystem::temp_directory_path(error) / "corvane-font-XXXXXX").string();
        // mkdtemp fills in the X's inside pattern itself, so pattern is the real path afterwards.
        // On failure m_folder stays empty, which sanitize() tests for.
        if (!error && ::mkdtemp(pattern.data()))
            m_folder = pattern;
    }
    ~ScratchFolder() {
        std::error_code error;
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder, error);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& folder() const { return m_folder; }

private:
    std::filesystem::path m_folder;
};

bool writeScratchFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out.flush());
}

// The file's bytes, unless it holds more than `limit`.
std::optional<std::vector<std::uint8_t>> readScratchFile(const std::filesystem::path& path,
                                                         std::size_t limit) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // Tested before the allocation, so the output file's size cannot dictate how much memory is
    // taken.
    if (error || size > limit)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(size);
    std::ifstream in(path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size)))
        return std::nullopt;
    return bytes;
}

} // namespace

std::filesystem::path FontSanitizer::program() {
    const std::lock_guard lock(programMutex());
    return programPath();
}

void FontSanitizer::replaceProgramForTesting(const std::filesystem::path& program) {
    const std::lock_guard lock(programMutex());
    programPath() = program;
}

// A 1 MiB font comes to 1.25 and rounds to 1 second, 2 MiB comes to 1.5 and rounds to 2, and the
// largest, 64 MiB, gets 17.
std::uint64_t FontSanitizer::cpuSecondsFor(std::size_t fontBytes) {
    // Whole seconds, as the limit is set; a small font's is its base.
    return std::max<std::uint64_t>(
        1, std::uint64_t(
               std::lround(kBaseCpuSeconds + kCpuSecondsPerMiB * double(fontBytes) / double(1 << 20))));
}

FontSanitizer::Result FontSanitizer::sanitize(std::span<const std::uint8_t> font,
                                              std::optional<std::uint32_t> face) {
    return sanitize(font, face, -1);
}

FontSanitizer::Result FontSanitizer::sanitize(std::span<const std::uint8_t> font,
                                              std::optional<std::uint32_t> face, int stop) {
    Result result;
    if (font.empty() || font.size() > kMaxFontBytes) {
        result.refusal = "the file is empty or too large";
        return result;
    }
    const ScratchFolder scratch;
    if (scratch.folder().empty()) {
        result.refusal = "no temporary folder";
        return result;
    }
    // Both names are this side's; the output exists before, so that the sanitizer only writes into it.
    const std::string input = (scratch.folder() / "input.font").string();
    const std::string output = (scratch.folder() / "output.font").string();
    // aligned owns the bytes that handed views, so it has to stay in scope for as long as handed
    // is used.
    const auto aligned = FontTableAlignment::aligned(font);
    const std::span<const std::uint8_t> handed = aligned ? std::span<const std::uint8_t>(*aligned) : font;
    if (!writeScratchFile(input, handed) || !writeScratchFile(output, {})) {
        result.refusal = "the font could not be written for the sanitizer";
        return result;
    }
    // A collection's face is sanitized on its own, by its index.
    std::vector<std::string> arguments{input, output};
    if (face)
        arguments.push_back(std::to_string(*face));
    const std::array<std::string, 1> readable{input};
    const std::array<std::string, 1> writable{output};
    sandbox::ProgramJail::Run run;
    run.program = program().string();
    run.arguments = arguments;
    run.readable = readable;
    run.writable = writable;
    // Limits follow the bytes handed over, which realigning may have padded. For 20 MiB that is 6
    // seconds of CPU and 256 + 320 = 576 MiB.
    run.cpuSeconds = cpuSecondsFor(handed.size());
    run.addressSpace = kBaseAddressSpace + kAddressSpacePerByte * handed.size();
    run.wallSeconds = kWallSeconds;
    run.stop = stop;
    const sandbox::ProgramJail::Ended ended = sandbox::ProgramJail::run(run);
    if (!ended.started) {
        result.refusal = "the sanitizer could not be started";
        return result;
    }
    const int status = ended.status;
    result.held = ended.held;

    // Tested first, so a stopped run reports kStopped whatever status the program ended with.
    if (ended.stopped) {
        result.refusal = kStopped;
    } else if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        result.refusal = signal == SIGXCPU || signal == SIGKILL ? "the sanitizer took too long"
                                                                : "the sanitizer ended unexpectedly";
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) == 126 || WEXITSTATUS(status) == 127) {
        // 126 and 127 are the shell's codes for a command that cannot be run or found. They are
        // tested before the general non-zero case, which would report them as a refusal of the
        // font.
        result.refusal = "the sanitizer could not be started";
    } else if (WEXITSTATUS(status) != 0) {
        result.refusal = "the sanitizer refused it";
    } else if (auto rewritten = readScratchFile(output, kMaxFontBytes * 2);
               rewritten && !rewritten->empty()) {
        result.font = std::move(*rewritten);
    } else {
        // Reached when the output is empty, unreadable or above 128 MiB, twice the input limit.
        result.refusal = "the sanitizer wrote nothing";
    }
    return result;
}

FontSanitizer::Running::Running(std::span<const std::uint8_t> font, std::optional<std::uint32_t> face)
    : m_stop(::eventfd(0, EFD_CLOEXEC)) {
    // Started in the body, once all members are initialised, because the thread uses m_stop and
    // m_result through this.
    m_thread = std::thread([this, font, face] { m_result = sanitize(font, face, m_stop); });
}

FontSanitizer::Running::~Running() {
    if (m_thread.joinable()) {
        // Joinable here means result() was never called. The descriptor is closed only after the
        // join, because the run may use it until then.
        stop();
        m_thread.join();
    }
    if (m_stop >= 0)
        ::close(m_stop);
}

void FontSanitizer::Running::stop() {
    const std::uint64_t one = 1;
    // An eventfd keeps its count until it is read, so a stop() made before the jail starts is not
    // lost.
    if (m_stop >= 0)
        (void)!::write(m_stop, &one, sizeof one);
}

FontSanitizer::Result FontSanitizer::Running::result() {
    // The join comes first because the thread writes m_result; the move then leaves nothing to
    // hand out twice.
    if (m_thread.joinable())
        m_thread.join();
    return std::move(m_result);
}

} // namespace gfx
