#pragma once

// What a downloaded font goes through before the app registers it: the sanitizer rewrites it in a process
// of its own (FontSanitizer.h), and the rewritten font is tried in the sandboxed worker (FontTrial.h). A
// font that passes is replaced on disk by the sanitizer's output, and its content is remembered, so that
// each file is tried once in the process's life. A font refused by either is removed, with the reason in
// the log.

#include <filesystem>
#include <string>

namespace gfx {

class DownloadedFontCheck {
public:
    DownloadedFontCheck() = delete;

    struct Verdict {
        // Why the font was refused (and removed); empty when it may be registered.
        std::string refusal;
        bool admitted() const { return refusal.empty(); }
    };
    // Whether `file` may be registered; it then holds the sanitized font. Any thread; takes seconds for a
    // large font the first time.
    static Verdict admit(const std::filesystem::path& file);
};

} // namespace gfx
