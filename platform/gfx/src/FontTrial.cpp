/*
 * Puts a font through a trial in a sandboxed worker and turns the outcome into a refusal text,
 * empty when the font passed. A font goes first through a bounds-checked walk of its table
 * directories, which counts its glyphs and refuses malformed files before a worker is asked for.
 * That count and the file's size set the limits of the request. The worker's outcome, or the
 * failure code in its answer, then picks the text. The pool and the test limits are shared by the
 * whole process.
 */
#include "FontTrial.h"

#include "FontTrialParameters.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

namespace gfx {

namespace {

struct Trials {
    // The address space here is for the largest font run() accepts, 768 MiB + 8 × 128 MiB = 1792
    // MiB, so limitsFor() never asks for more on an accepted font.
    sandbox::WorkerPool pool{
        {1,
         {FontTrial::kLifeCpuSeconds,
          FontTrial::kBaseAddressSpace + FontTrial::kAddressSpacePerByte* FontTrial::kLargestFontBytes},
         {sandbox::Kind::FontTrial}}};
    // Guards `limits` only; run() calls the pool without holding it.
    std::mutex mutex;
    std::optional<sandbox::Limits> limits;
};

// Never destroyed, as the SVG wall's: a trial on another thread may still be handing its worker back while
// this process exits.
Trials& trials() {
    static auto* shared = new Trials;
    return *shared;
}

std::optional<std::uint32_t> fontRead32(std::span<const std::uint8_t> bytes, std::size_t at) {
    // The first test keeps the subtraction from wrapping: with 10 bytes, `at` = 6 leaves 4 and is
    // read, 7 leaves 3 and is not.
    if (at > bytes.size() || bytes.size() - at < 4)
        return std::nullopt;
    return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 |
           std::uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

std::optional<std::uint16_t> fontRead16(std::span<const std::uint8_t> bytes, std::size_t at) {
    if (at > bytes.size() || bytes.size() - at < 2)
        return std::nullopt;
    return std::uint16_t(bytes[at] << 8 | bytes[at + 1]);
}

// The glyph count of the face whose table directory starts at `at`.
std::optional<std::uint64_t> faceGlyphs(std::span<const std::uint8_t> font, std::size_t at) {
    const auto tables = fontRead16(font, at + 4);
    if (!tables)
        return std::nullopt;
    for (std::size_t i = 0; i < *tables; ++i) {
        // The directory is a 12-byte header, then 16-byte records with the tag at 0 and the
        // table's offset at 8. That offset counts from the start of the file, even for a face
        // inside a collection.
        const std::size_t record = at + 12 + 16 * i;
        const auto tag = fontRead32(font, record);
        const auto offset = fontRead32(font, record + 8);
        if (!tag || !offset)
            return std::nullopt;
        if (*tag == 0x6D617870) { // 'maxp'
            const auto glyphs = fontRead16(font, std::size_t(*offset) + 4);
            if (!glyphs)
                return std::nullopt;
            return *glyphs;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::uint64_t> FontTrial::glyphCount(std::span<const std::uint8_t> font) {
    const auto tag = fontRead32(font, 0);
    if (!tag)
        return std::nullopt;
    // Any other first word is taken for a single face whose directory starts at 0; it yields a
    // count only if a 'maxp' record is found there.
    if (*tag != 0x74746366) // 'ttcf'
        return faceGlyphs(font, 0);
    const auto faces = fontRead32(font, 8);
    if (!faces || *faces == 0 || *faces > kMaxFaces)
        return std::nullopt;
    std::uint64_t glyphs = 0;
    for (std::uint32_t i = 0; i < *faces; ++i) {
        const auto offset = fontRead32(font, 12 + 4 * std::size_t(i));
        const auto count = offset ? faceGlyphs(font, *offset) : std::nullopt;
        if (!count)
            return std::nullopt;
        // Faces that share one 'maxp' table are each counted in full, as each face is tried by
        // itself.
        glyphs += *count;
    }
    return glyphs;
}

sandbox::Limits FontTrial::limitsFor(std::span<const std::uint8_t> font) {
    // An unreadable font counts as 0 glyphs here, but run() refuses it earlier. With 3,000 glyphs
    // the CPU limit is 5 + 0.01 × 3,000 = 35 seconds.
    const std::uint64_t glyphs = glyphCount(font).value_or(0);
    return {kBaseCpuSeconds + kCpuSecondsPerGlyph * double(glyphs), kWallSeconds,
            kBaseAddressSpace + kAddressSpacePerByte * font.size()};
}

FontTrial::Result FontTrial::run(std::span<const std::uint8_t> font) {
    if (font.empty() || font.size() > kLargestFontBytes || !glyphCount(font))
        return {"it is not laid out as a font"};
    Trials& shared = trials();
    sandbox::Limits limits = limitsFor(font);
    {
        // Held just long enough to copy the limits, so a long trial does not block other threads
        // here.
        const std::lock_guard lock(shared.mutex);
        if (shared.limits)
            limits = *shared.limits;
    }
    FontTrialParameters parameters;
    parameters.sizes[0] = kListSize;
    parameters.sizes[1] = kLayerSize;
    parameters.sizes[2] = kLargestSize;
    parameters.sizeCount = 3;
    // The outline and bold stroke is tried at the largest size only: the same outlines stroked larger are
    // flattened into more segments and joined with a wider pen, so a stroke at 17 px costs what one at
    // 320 px costs at most.
    parameters.stroked[2] = 1;
    parameters.strokeFraction = kStrokeFraction;
    sandbox::Worker::Request request;
    request.kind = sandbox::Kind::FontTrial;
    // The request only views `parameters` and `font`, so both must outlive the call below.
    request.parameters = std::span(reinterpret_cast<const std::uint8_t*>(&parameters), sizeof parameters);
    request.input = font;
    request.outputBytes = 0;
    request.exactOutput = false;
    request.limits = limits;
    const sandbox::WorkerPool::Result result =
        shared.pool.call(request, [](const sandbox::Output&) { return true; });
    if (!result.reply)
        return {"the trial's worker could not be started"};
    switch (result.reply->outcome) {
    case sandbox::Outcome::Done:
        return {};
    case sandbox::Outcome::TookTooLong:
        return {"its trial took too long"};
    case sandbox::Outcome::NeededTooMuchMemory:
        return {"its trial needed too much memory"};
    case sandbox::Outcome::EndedUnexpectedly:
        return {"its trial ended unexpectedly"};
    // Only this outcome goes on to the answer, which says why the trial was not done.
    case sandbox::Outcome::NotDone:
        break;
    }
    FontTrialAnswer answer;
    // An answer of another size is ignored; `failure` then stays None and the general refusal at
    // the end is returned, never a pass.
    if (result.reply->parameters.size() == sizeof answer)
        std::memcpy(&answer, result.reply->parameters.data(), sizeof answer);
    switch (answer.failure) {
    case FontTrialFailure::NoFace:
        return {"FreeType opens no face of it"};
    case FontTrialFailure::NotDescribed:
        return {"fontconfig cannot describe it"};
    case FontTrialFailure::DrawingInError:
        return {"it leaves the drawing in error"};
    case FontTrialFailure::DrewNothing:
        return {"its glyphs draw nothing"};
    case FontTrialFailure::NotSized:
        return {"FreeType cannot size it"};
    case FontTrialFailure::None:
        break;
    }
    return {"its trial was not done"};
}

void FontTrial::replaceProgramForTesting(std::optional<sandbox::WorkerPool::Replacement> replacement) {
    trials().pool.replaceProgramForTesting(std::move(replacement));
}

void FontTrial::replaceLimitsForTesting(std::optional<sandbox::Limits> limits) {
    Trials& shared = trials();
    const std::lock_guard lock(shared.mutex);
    // Applies from the next run() on; one that has already copied its limits keeps them.
    shared.limits = limits;
}

} // namespace gfx
