/*
 * Admits or refuses one downloaded font file. The file is read whole and hashed; unless its
 * content was admitted before, it goes through the sanitizer and then the trial, and the bytes
 * that come out take the file's place on disk. A refusal at either stage deletes the file and
 * carries the reason back. The digests of admitted contents are shared by all threads behind one
 * mutex, which is held only for a lookup or an insert, not while a font is examined.
 */
#include "DownloadedFontCheck.h"

#include "FontSanitizer.h"
#include "FontTrial.h"

#include <core/Logger.h>
#include <core/Sha256.h>

#include <array>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace gfx {

namespace {

using Digest = std::array<std::uint8_t, 32>;

struct PassedFonts {
    std::mutex mutex;
    std::set<Digest> digests;
};

PassedFonts& passedFonts() {
    // Never deleted, so a thread still checking a font while the process exits finds the mutex and
    // the set intact.
    static auto* shared = new PassedFonts;
    return *shared;
}

bool rememberedFont(const Digest& digest) {
    PassedFonts& shared = passedFonts();
    const std::lock_guard lock(shared.mutex);
    return shared.digests.contains(digest);
}

void rememberFont(const Digest& digest) {
    PassedFonts& shared = passedFonts();
    const std::lock_guard lock(shared.mutex);
    shared.digests.insert(digest);
}

std::optional<std::vector<std::uint8_t>> readFont(const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    // The size is tested before the buffer is allocated, so an oversized file costs no memory.
    if (error || size == 0 || size > FontSanitizer::kMaxFontBytes)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(size);
    std::ifstream in(file, std::ios::binary);
    // A file that has shrunk since its size was taken gives a short read and counts as unreadable.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size)))
        return std::nullopt;
    return bytes;
}

// Puts `bytes` in place of `file` in one step, so that a reader never sees half of either.
bool replaceWithSanitized(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
    // The staged copy lies in the same folder, hence on the same file system, where a rename can
    // replace the target in one step.
    std::filesystem::path staged = file;
    staged += ".sanitized";
    {
        std::ofstream out(staged, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out.flush())
            return false;
    }
    std::error_code error;
    std::filesystem::rename(staged, file, error);
    if (error)
        std::filesystem::remove(staged, error);
    return !error;
}

// `reason` must not be empty: Verdict takes an empty refusal for admission.
DownloadedFontCheck::Verdict refuseFont(const std::filesystem::path& file, const std::string& reason) {
    core::Logger::error("font " + file.filename().string() + " refused: " + reason);
    std::error_code error;
    std::filesystem::remove(file, error);
    return {reason};
}

} // namespace

DownloadedFontCheck::Verdict DownloadedFontCheck::admit(const std::filesystem::path& file) {
    const auto font = readFont(file);
    if (!font)
        return refuseFont(file, "it cannot be read, or is empty or too large");
    // Only sanitized content is remembered: a file that holds it is the sanitizer's output already.
    const Digest digest = core::Sha256::digest(*font);
    if (rememberedFont(digest))
        return {};
    const FontSanitizer::Result sanitized = FontSanitizer::sanitize(*font);
    if (!sanitized.sanitized())
        return refuseFont(file, sanitized.refusal);
    const Digest sanitizedDigest = core::Sha256::digest(sanitized.font);
    // The trial finds what the sanitizer dropped in the original: the font it passes may carry it back.
    std::vector<std::uint8_t> carried;
    // Different downloads can sanitize to the same bytes; once those are admitted, the trial is
    // skipped for the next one.
    if (!rememberedFont(sanitizedDigest)) {
        FontTrial::Result trial = FontTrial::run(sanitized.font, *font);
        if (!trial.passed())
            return refuseFont(file, trial.refusal);
        carried = std::move(trial.font);
    }
    const std::vector<std::uint8_t>& admitted = carried.empty() ? sanitized.font : carried;
    const Digest admittedDigest = carried.empty() ? sanitizedDigest : core::Sha256::digest(carried);
    // Equal digests mean that the file already holds the admitted bytes, so it is left untouched.
    if (admittedDigest != digest && !replaceWithSanitized(file, admitted))
        return refuseFont(file, "its sanitized copy could not be written");
    rememberFont(admittedDigest);
    return {};
}

} // namespace gfx
