#include "DownloadedFontCheck.h"

#include "FontLibrary.h"
#include "FontNames.h"
#include "FontSanitizer.h"
#include "FontTrial.h"
#include "SfntNameTable.h"
#include "SfntTables.h"

#include <core/Logger.h>
#include <core/Sha256.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace gfx {

namespace {

using Digest = std::array<std::uint8_t, 32>;
// The glyphs counted with a font's names call for every worker a trial may take.
static_assert(FontNames::kMaxGlyphsCounted * FontTrial::kCpuSecondsPerGlyph >=
              double(FontTrial::kMaxWorkers) * FontTrial::kShareSeconds);
// Faces of a collection sanitized at once, each in a process of its own.
constexpr std::size_t kSanitizedAtOnce = 4;

// The verdicts given so far, by content: a pass by the sanitized font's (a file that holds it is the
// sanitizer's output already), a refusal by the font's as it came.
struct Verdicts {
    std::mutex mutex;
    std::map<Digest, DownloadedFontCheck::Verdict> given;
};

Verdicts& verdicts() {
    static auto* shared = new Verdicts;
    return *shared;
}

std::optional<DownloadedFontCheck::Verdict> remembered(const Digest& digest) {
    Verdicts& shared = verdicts();
    const std::lock_guard lock(shared.mutex);
    const auto found = shared.given.find(digest);
    if (found == shared.given.end())
        return std::nullopt;
    return found->second;
}

void remember(const Digest& digest, const DownloadedFontCheck::Verdict& verdict) {
    Verdicts& shared = verdicts();
    const std::lock_guard lock(shared.mutex);
    shared.given[digest] = verdict;
}

std::optional<std::vector<std::uint8_t>> readFont(const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error || size == 0 || size > FontSanitizer::kMaxFontBytes)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(size);
    std::ifstream in(file, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size)))
        return std::nullopt;
    return bytes;
}

// Puts `bytes` in place of `file` in one step, so that a reader never sees half of either.
bool replaceWithSanitized(const std::filesystem::path& file, std::string_view bytes) {
    std::filesystem::path staged = file;
    staged += ".sanitized";
    {
        std::ofstream out(staged, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out.flush())
            return false;
    }
    std::error_code error;
    std::filesystem::rename(staged, file, error);
    if (error)
        std::filesystem::remove(staged, error);
    return !error;
}

DownloadedFontCheck::Verdict refuseFont(const std::filesystem::path& file, const std::string& reason) {
    core::Logger::error("font " + file.filename().string() + " refused: " + reason);
    std::error_code error;
    std::filesystem::remove(file, error);
    return {reason, {}, false};
}

// Whether a registered font (the app's own or an earlier download) answers to `name` already.
bool answered(const std::string& name) {
    FontLibrary& library = FontLibrary::shared();
    const std::lock_guard lock(library.mutex());
    return library.findFace(name).has_value();
}

// Whether the font is a collection, as it is or inside a WOFF2 (its header's flavour): the sanitizer writes
// a collection rewritten whole as one, and one face of it as a font of its own.
bool isCollection(std::span<const std::uint8_t> font) {
    const auto tagAt = [&](std::size_t at, const char* tag) {
        return font.size() >= at + 4 &&
               std::equal(font.begin() + std::ptrdiff_t(at), font.begin() + std::ptrdiff_t(at + 4), tag);
    };
    return tagAt(0, "ttcf") || (tagAt(0, "wOF2") && tagAt(4, "ttcf"));
}

// The sanitizer's first run, started before the font's names are read: the font whole, or the first face of
// a collection by itself.
std::optional<std::uint32_t> firstSanitized(std::span<const std::uint8_t> font) {
    return isCollection(font) ? std::optional<std::uint32_t>(0) : std::nullopt;
}

// Each face of the font rewritten by the sanitizer: the font whole when it is a font of one face, else each
// face by itself, several at once. `first` is the run firstSanitized() names, already started.
std::vector<FontSanitizer::Result> sanitizedFaces(std::span<const std::uint8_t> font, std::size_t faces,
                                                  FontSanitizer::Running& first) {
    if (faces == 1 && !isCollection(font))
        return {first.result()};
    // Several faces in a file that is no collection: each by its index, as for a collection.
    const bool firstByIndex = firstSanitized(font).has_value();
    if (!firstByIndex)
        first.stop();
    std::vector<FontSanitizer::Result> results(faces);
    for (std::size_t batch = 0; batch < faces; batch += kSanitizedAtOnce) {
        std::vector<std::thread> threads;
        for (std::size_t face = batch; face < std::min(faces, batch + kSanitizedAtOnce); ++face)
            if (face != 0 || !firstByIndex)
                threads.emplace_back(
                    [&, face] { results[face] = FontSanitizer::sanitize(font, std::uint32_t(face)); });
        if (batch == 0 && firstByIndex)
            results[0] = first.result();
        for (std::thread& thread : threads)
            thread.join();
    }
    return results;
}

// A sanitized face with the names it shipped with; nothing when the sanitizer's output is not laid out as a
// face with a name table.
std::optional<sfnt::Face> withShippedNames(std::span<const std::uint8_t> sanitized,
                                           const FontNames::Face& shipped, bool& renamed) {
    const std::string_view bytes(reinterpret_cast<const char*>(sanitized.data()), sanitized.size());
    auto face = sfnt::faceOf(bytes);
    if (!face)
        return std::nullopt;
    auto name = std::find_if(face->tables.begin(), face->tables.end(),
                             [](const sfnt::Face::Table& table) { return table.tag == "name"; });
    if (name == face->tables.end())
        return std::nullopt;
    auto table = sfnt::withShippedNames(name->bytes, shipped);
    if (!table)
        return std::nullopt;
    if (*table != name->bytes) {
        renamed = true;
        name->bytes = std::move(*table);
    }
    return face;
}

} // namespace

DownloadedFontCheck::Verdict DownloadedFontCheck::admit(const std::filesystem::path& file) {
    const auto font = readFont(file);
    if (!font)
        return refuseFont(file, "it cannot be read, or is empty or too large");
    const Digest digest = core::Sha256::digest(*font);
    if (auto known = remembered(digest)) {
        if (known->admitted())
            return *known;
        if (known->refusal != kNoPostScriptName)
            return refuseFont(file, known->refusal);
        return *known;
    }
    const auto refuse = [&](const std::string& reason) {
        Verdict verdict = refuseFont(file, reason);
        remember(digest, verdict);
        return verdict;
    };

    // The sanitizer starts while the names are read, and is stopped if the names end the check.
    FontSanitizer::Running sanitizing(*font, firstSanitized(*font));
    const FontNames::Result names = FontNames::read(*font);
    if (!names.read())
        return refuse(names.refusal);
    const FontNames::Face& first = names.faces.front();
    if (!first.ownPostScriptName || first.postScriptName.empty()) {
        // Not a fault of the file: it stays, and is not registered.
        core::Logger::error("font " + file.filename().string() + " not registered: " + kNoPostScriptName);
        const Verdict verdict{kNoPostScriptName, {}, false};
        remember(digest, verdict);
        return verdict;
    }
    // A name that answers already: the texts that name it draw in what answers, with nothing tried.
    if (answered(first.postScriptName))
        return {{}, first.postScriptName, true};
    // The trial's workers start and load their libraries while the sanitizer runs.
    const FontTrial::WorkersAhead ahead(FontTrial::glyphAllowance(names.outlineGlyphs, names.pictureGlyphs));

    const auto sanitized = sanitizedFaces(*font, names.faces.size(), sanitizing);
    if (!sanitized.front().sanitized())
        return refuse(sanitized.front().refusal);
    std::vector<sfnt::Face> faces;
    bool renamed = false;
    for (std::size_t i = 0; i < sanitized.size(); ++i) {
        if (!sanitized[i].sanitized()) {
            // A later face the sanitizer refuses is left out; the texts that name it fall back.
            core::Logger::error("font " + file.filename().string() + ": face " + std::to_string(i) +
                                " left out: " + sanitized[i].refusal);
            continue;
        }
        auto face = withShippedNames(sanitized[i].font, names.faces[i], renamed);
        if (!face)
            return refuse("its sanitized form is not laid out as a font");
        faces.push_back(std::move(*face));
    }
    // A font of one face whose names the sanitizer kept is registered as the sanitizer wrote it.
    const std::string rewritten =
        sanitized.size() == 1 && !renamed && !isCollection(*font)
            ? std::string(sanitized.front().font.begin(), sanitized.front().font.end())
            : sfnt::assembled(faces);
    const auto rewrittenBytes =
        std::span(reinterpret_cast<const std::uint8_t*>(rewritten.data()), rewritten.size());
    const Digest rewrittenDigest = core::Sha256::digest(rewrittenBytes);
    const Verdict passed{{}, first.postScriptName, false};
    // The trial finds what the sanitizer dropped in the original: the font it passes may carry it back.
    std::vector<std::uint8_t> carried;
    if (!remembered(rewrittenDigest)) {
        FontTrial::Result trial = FontTrial::run(rewrittenBytes, *font);
        if (!trial.passed())
            return refuse(trial.refusal);
        carried = std::move(trial.font);
    }
    const std::string admitted = carried.empty() ? rewritten : std::string(carried.begin(), carried.end());
    const Digest admittedDigest = carried.empty() ? rewrittenDigest : core::Sha256::digest(carried);
    if (admittedDigest != digest && !replaceWithSanitized(file, admitted))
        return refuseFont(file, "its sanitized copy could not be written");
    remember(admittedDigest, passed);
    return passed;
}

} // namespace gfx
