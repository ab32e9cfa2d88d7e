#pragma once

// What a downloaded font goes through before the app registers it:
// - its names are read, face by face, from the font as it came, in the sandboxed worker (FontNames.h): the
//   font answers to them once registered, whatever the sanitizer makes of them. A font whose first face has
//   no PostScript name of its own is not registered. A font whose PostScript name a font of the app or an
//   earlier download already answers to goes no further: its texts draw in the font that answers, as they
//   would after any registration of it (a name finds the first font registered under it).
// - the sanitizer rewrites it in a process of its own (FontSanitizer.h), each face of a collection by itself,
//   and the faces get their shipped names back (SfntNameTable.h). Its first run (the font, or a
//   collection's first face) starts while the names are read, and is stopped when the names end the check;
//   once they are read, the workers of its trial start, as many as the glyphs counted with them call for;
// - the rewritten font is tried in the sandboxed worker (FontTrial.h).
// A font that passes is replaced on disk, at its own path, by the rewritten font. Both verdicts are
// remembered by content, so that the same bytes are checked once in the process's life. A font refused is
// removed, with the reason in the log.

#include <filesystem>
#include <string>

namespace gfx {

class DownloadedFontCheck {
public:
    DownloadedFontCheck() = delete;

    struct Verdict {
        // Why the font was refused (and removed, unless only its names keep it from being registered); empty
        // when it may be registered.
        std::string refusal;
        // The PostScript name its first face ships with: what registering it returns.
        std::string name;
        // Whether a registered font answers to that name already: there is nothing to register.
        bool answered{false};
        bool admitted() const { return refusal.empty(); }
    };
    // Whether `file` may be registered; it then holds the sanitized font. Any thread; takes seconds for a
    // large font the first time.
    static Verdict admit(const std::filesystem::path& file);

    // The refusal of a font whose first face has no PostScript name of its own.
    static constexpr const char* kNoPostScriptName = "it has no PostScript name";
};

} // namespace gfx
