#pragma once

// Rewrites a downloaded font with the OpenType sanitizer (Debian's `ots-sanitize`, a program with no library)
// before any library of the app reads it: the sanitizer parses the same hostile bytes, so it runs in a
// process of its own, and only what it writes is kept.
//
// The sanitizer's process:
// - hard limits: kCpuSeconds of CPU, an address space of kBaseAddressSpace plus kAddressSpacePerByte times
//   the font, no core file, and a deadline of kWallSeconds on the clock on the wall;
// - an empty environment, no descriptor but /dev/null as its standard streams, and as arguments only the
//   two paths this side made in a folder of its own (the input and the output, which exists empty before);
// - no new privileges, and where the kernel lets an unprivileged process make them, user and network
//   namespaces of its own (no network; no identity that owns anything outside);
// - Landlock where the kernel has it: reading and running only the system's libraries (/usr, /lib,
//   /lib64, /etc/ld.so.cache), reading its input, writing its output, nothing else on the file system.
// What holds is in the result (`held`), learned at run time. On this machine's kernel (7.3) all of them do.
// On Debian 12's (6.1): the limits, the environment, the descriptors and no-new-privileges always; user and
// network namespaces too, as Debian's kernel allows unprivileged ones by default
// (kernel.unprivileged_userns_clone=1 since Debian 11), unless the machine's setting or a container refuses
// them; Landlock at ABI 2 where the kernel runs it (it is built in, and active when it is in the kernel's
// list of security modules), the file-system rights used here being the first ABI's.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace gfx {

class FontSanitizer {
public:
    // The largest font handed over; larger files are refused unread (the largest ordinary Debian font
    // collection, Noto Sans CJK, is about 20 MB).
    static constexpr std::size_t kMaxFontBytes = std::size_t(64) << 20;
    static constexpr double kCpuSeconds = 10;
    static constexpr double kWallSeconds = 30;
    static constexpr std::uint64_t kBaseAddressSpace = std::uint64_t(256) << 20;
    static constexpr std::uint64_t kAddressSpacePerByte = 16;

    enum Step : std::uint32_t {
        NoNewPrivileges = 1,
        Namespaces = 2,
        Landlock = 4,
    };

    struct Result {
        // The rewritten font; empty when it was refused.
        std::vector<std::uint8_t> font;
        // Why it was refused.
        std::string refusal;
        // The steps of its confinement that held (Step).
        std::uint32_t held{0};
        bool sanitized() const { return refusal.empty(); }
    };

    FontSanitizer() = delete;

    // The font rewritten whole; with `face`, that face of a collection alone, as a font of its own with its
    // own tables (the sanitizer writes the first face's tables into every face of a collection it rewrites
    // whole).
    static Result sanitize(std::span<const std::uint8_t> font,
                           std::optional<std::uint32_t> face = std::nullopt);
    // The program; replaced in tests by one that fails on purpose.
    static std::filesystem::path program();
    static void replaceProgramForTesting(const std::filesystem::path& program);
};

} // namespace gfx
