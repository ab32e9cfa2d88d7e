#pragma once

// Rewrites a downloaded font with the OpenType sanitizer (Debian's `ots-sanitize`, a program with no library)
// before any library of the app reads it: the sanitizer parses the same hostile bytes, so it runs in a
// process of its own, and only what it writes is kept.
//
// The sanitizer runs in the program jail (sandbox/ProgramJail.h, which says what each of its layers holds on
// which kernel): hard limits of cpuSecondsFor(the font's size) of CPU and an address space of
// kBaseAddressSpace plus kAddressSpacePerByte times the font, a deadline of kWallSeconds on the clock on the
// wall, as arguments only the two paths this side made in a folder of its own (the input, which it may read,
// and the output, which exists empty before and which it may write), and the jail's namespaces, Landlock
// rules and system-call filter. What held is in the result (`held`).

#include <sandbox/ProgramJail.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace gfx {

class FontSanitizer {
public:
    // The largest font handed over; larger files are refused unread (the largest ordinary Debian font
    // collection, Noto Sans CJK, is about 20 MB).
    static constexpr std::size_t kMaxFontBytes = std::size_t(64) << 20;
    // CPU follows the font's size: the sanitizer spends at most 0.03 s a MiB on Debian's fonts (a face of a
    // 27 MB CJK collection takes 0.06 s), so a small font that would cost it seconds is ended within its
    // second, and the largest ordinary collection keeps more than ten times what it takes.
    static constexpr double kBaseCpuSeconds = 1;
    static constexpr double kCpuSecondsPerMiB = 0.25;
    static std::uint64_t cpuSecondsFor(std::size_t fontBytes);
    static constexpr double kWallSeconds = 30;
    static constexpr std::uint64_t kBaseAddressSpace = std::uint64_t(256) << 20;
    static constexpr std::uint64_t kAddressSpacePerByte = 16;

    // The layers of its confinement (held).
    using enum sandbox::ProgramJail::Step;

    struct Result {
        // The rewritten font; empty when it was refused.
        std::vector<std::uint8_t> font;
        // Why it was refused.
        std::string refusal;
        // The layers of its confinement that held (sandbox::ProgramJail::Step).
        std::uint32_t held{0};
        bool sanitized() const { return refusal.empty(); }
    };

    FontSanitizer() = delete;

    // The font rewritten whole; with `face`, that face of a collection alone, as a font of its own with its
    // own tables (the sanitizer writes the first face's tables into every face of a collection it rewrites
    // whole).
    static Result sanitize(std::span<const std::uint8_t> font,
                           std::optional<std::uint32_t> face = std::nullopt);

    // The refusal of a run stopped by its caller.
    static constexpr const char* kStopped = "the sanitizer was stopped";
    // A run started on a thread of its own, for a caller that learns meanwhile whether it needs the answer:
    // stop() ends the program at once (its result is then kStopped); result() waits for the answer, once.
    // Going unanswered, it stops the run. `font` lies where the caller keeps it until then.
    class Running {
    public:
        explicit Running(std::span<const std::uint8_t> font,
                         std::optional<std::uint32_t> face = std::nullopt);
        ~Running();
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
        void stop();
        Result result();

    private:
        int m_stop;
        Result m_result;
        std::thread m_thread;
    };
    // The program; replaced in tests by one that fails on purpose.
    static std::filesystem::path program();
    static void replaceProgramForTesting(const std::filesystem::path& program);

private:
    static Result sanitize(std::span<const std::uint8_t> font, std::optional<std::uint32_t> face, int stop);
};

} // namespace gfx
