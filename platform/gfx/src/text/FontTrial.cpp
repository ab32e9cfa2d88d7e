#include "FontTrial.h"

#include "FontTrialParameters.h"
#include "KernCarryOver.h"

#include <sandbox/SharedInput.h>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace gfx {

namespace {

constexpr sandbox::Ceilings kTrialCeilings{FontTrial::kLifeCpuSeconds,
                                           FontTrial::kBaseAddressSpace +
                                               FontTrial::kAddressSpacePerByte* FontTrial::kLargestFontBytes};

// How far a trial's workers yield to the app's threads: a font's trial may take every core for a second.
constexpr int kShareNiceness = 10;
// Shares a worker takes on average: glyphs of some ranges cost twice what others do, so a large font is cut
// into more shares than workers, each worker taking the next share when it is done with one.
constexpr std::uint64_t kSharesPerWorker = 4;

struct Trials {
    // The first share's worker is kept for the next font; the other shares' are started for a large font
    // (ahead of its trial, idle here until it takes them) and ended after it, so that no more than one
    // worker waits idle between fonts.
    sandbox::WorkerPool pool{{1, kTrialCeilings, {sandbox::Kind::FontTrial}}};
    sandbox::WorkerPool shares{{FontTrial::kMaxWorkers, kTrialCeilings, {sandbox::Kind::FontTrial}}};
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

// The directory of each face of `font`; empty when it is not laid out as a font.
std::vector<std::size_t> faceDirectories(std::span<const std::uint8_t> font) {
    const auto tag = fontRead32(font, 0);
    if (!tag)
        return {};
    if (*tag != 0x74746366) // 'ttcf'
        return {0};
    const auto faces = fontRead32(font, 8);
    if (!faces || *faces == 0 || *faces > FontTrial::kMaxFaces)
        return {};
    std::vector<std::size_t> directories;
    for (std::uint32_t i = 0; i < *faces; ++i) {
        const auto offset = fontRead32(font, 12 + 4 * std::size_t(i));
        if (!offset)
            return {};
        directories.push_back(*offset);
    }
    return directories;
}

// The table `wanted` of the face whose directory is at `at`, when it lies within the file.
std::optional<std::span<const std::uint8_t>> faceTable(std::span<const std::uint8_t> font, std::size_t at,
                                                       std::uint32_t wanted) {
    const auto tables = fontRead16(font, at + 4);
    if (!tables)
        return std::nullopt;
    for (std::size_t i = 0; i < *tables; ++i) {
        const std::size_t record = at + 12 + 16 * i;
        const auto tag = fontRead32(font, record);
        const auto offset = fontRead32(font, record + 8);
        const auto length = fontRead32(font, record + 12);
        if (!tag || !offset || !length)
            return std::nullopt;
        if (*tag == wanted) {
            if (*offset > font.size() || font.size() - *offset < *length)
                return std::nullopt;
            return font.subspan(*offset, *length);
        }
    }
    return std::nullopt;
}

// A character and the glyph it maps to.
struct Mapping {
    std::uint32_t character;
    std::uint32_t glyph;
};

// The characters of a character map subtable (formats 0, 4, 6, 12 and 13, what the sanitizer keeps) and
// their glyphs, in the order of the subtable; none for a subtable it cannot read.
std::vector<Mapping> subtableMappings(std::span<const std::uint8_t> table) {
    constexpr std::uint32_t kCharacters = 0x110000;
    std::vector<Mapping> mappings;
    const auto format = fontRead16(table, 0);
    if (!format)
        return mappings;
    const auto add = [&](std::uint32_t character, std::uint32_t glyph) {
        if (glyph != 0 && character < kCharacters)
            mappings.push_back({character, glyph});
    };
    if (*format == 0) {
        for (std::uint32_t c = 0; c < 256; ++c)
            if (6 + c < table.size())
                add(c, table[6 + c]);
    } else if (*format == 6) {
        const auto first = fontRead16(table, 6);
        const auto count = fontRead16(table, 8);
        for (std::uint32_t i = 0; first && count && i < *count; ++i)
            if (const auto glyph = fontRead16(table, 10 + 2 * std::size_t(i)))
                add(*first + i, *glyph);
    } else if (*format == 4) {
        const auto doubled = fontRead16(table, 6);
        if (!doubled)
            return mappings;
        const std::size_t segments = *doubled / 2;
        const std::size_t ends = 14, starts = 16 + 2 * segments, deltas = starts + 2 * segments,
                          ranges = deltas + 2 * segments;
        for (std::size_t s = 0; s < segments; ++s) {
            const auto end = fontRead16(table, ends + 2 * s);
            const auto start = fontRead16(table, starts + 2 * s);
            const auto delta = fontRead16(table, deltas + 2 * s);
            const auto range = fontRead16(table, ranges + 2 * s);
            if (!end || !start || !delta || !range || *start > *end)
                continue;
            for (std::uint32_t c = *start; c <= *end && c != 0xFFFF; ++c) {
                std::uint32_t glyph = 0;
                if (*range == 0) {
                    glyph = (c + *delta) & 0xFFFF;
                } else if (const auto found = fontRead16(table, ranges + 2 * s + *range + 2 * (c - *start));
                           found && *found != 0) {
                    glyph = (*found + *delta) & 0xFFFF;
                }
                add(c, glyph);
            }
        }
    } else if (*format == 12 || *format == 13) {
        const auto groups = fontRead32(table, 12);
        for (std::uint32_t g = 0; groups && g < *groups && mappings.size() < kCharacters; ++g) {
            const std::size_t at = 16 + 12 * std::size_t(g);
            const auto start = fontRead32(table, at);
            const auto end = fontRead32(table, at + 4);
            const auto glyph = fontRead32(table, at + 8);
            if (!start || !end || !glyph)
                break;
            for (std::uint32_t c = *start; c <= std::min(*end, kCharacters - 1); ++c)
                add(c, *format == 12 ? *glyph + (c - *start) : *glyph);
        }
    }
    return mappings;
}

// The characters the face at `at` maps through the subtable FreeType selects (a Unicode map of all planes,
// else one of the first plane, else the symbol map), sorted by code point.
std::vector<Mapping> faceMappings(std::span<const std::uint8_t> font, std::size_t at) {
    const auto cmap = faceTable(font, at, 0x636D6170); // 'cmap'
    if (!cmap)
        return {};
    const auto count = fontRead16(*cmap, 2);
    std::optional<std::span<const std::uint8_t>> chosen;
    int chosenRank = 0;
    for (std::size_t i = 0; count && i < *count; ++i) {
        const auto platform = fontRead16(*cmap, 4 + 8 * i);
        const auto encoding = fontRead16(*cmap, 6 + 8 * i);
        const auto offset = fontRead32(*cmap, 8 + 8 * i);
        if (!platform || !encoding || !offset || *offset >= cmap->size())
            continue;
        int rank = 0;
        if ((*platform == 3 && *encoding == 10) || (*platform == 0 && (*encoding == 4 || *encoding == 6)))
            rank = 3;
        else if ((*platform == 3 && *encoding == 1) || (*platform == 0 && *encoding <= 3))
            rank = 2;
        else if (*platform == 3 && *encoding == 0)
            rank = 1;
        const auto format = fontRead16(*cmap, *offset);
        if (rank > chosenRank && format && *format != 14) {
            chosen = cmap->subspan(*offset);
            chosenRank = rank;
        }
    }
    if (!chosen)
        return {};
    auto mappings = subtableMappings(*chosen);
    std::stable_sort(mappings.begin(), mappings.end(),
                     [](const Mapping& a, const Mapping& b) { return a.character < b.character; });
    mappings.erase(std::unique(mappings.begin(), mappings.end(),
                               [](const Mapping& a, const Mapping& b) { return a.character == b.character; }),
                   mappings.end());
    return mappings;
}

// The distinct glyphs of `mappings`.
std::uint64_t distinctGlyphs(const std::vector<Mapping>& mappings) {
    std::vector<bool> seen(65536, false);
    std::uint64_t glyphs = 0;
    for (const Mapping& mapping : mappings) {
        const std::uint32_t glyph = mapping.glyph & 0xFFFF;
        if (!seen[glyph]) {
            seen[glyph] = true;
            ++glyphs;
        }
    }
    return glyphs;
}

// Workers a trial takes at most: every core, as its workers run at a lower priority (kShareNiceness) and
// the app's threads still take the cores they need.
std::uint64_t trialWorkers() {
    return std::clamp<std::uint64_t>(std::thread::hardware_concurrency(), 1, FontTrial::kMaxWorkers);
}

// The shares a trial whose glyphs are allowed `allowance` is cut into, when its font's characters allow.
std::uint64_t shareCount(double allowance) {
    if (allowance <= FontTrial::kOneShareSeconds)
        return 1;
    return std::clamp<std::uint64_t>(std::uint64_t(std::ceil(allowance / FontTrial::kShareSeconds)), 1,
                                     std::min(FontTrial::kMaxShares, kSharesPerWorker * trialWorkers()));
}

// A share of a trial: the characters it tries and the glyphs they map.
struct Share {
    std::uint32_t first;
    std::uint32_t last;
    std::uint64_t glyphs;
};

// The shares a trial of `font`, whose glyphs are allowed `allowance`, is split into: the first face's
// characters cut by their distinct glyphs, the glyphs of all faces shared out in proportion. The shares
// grow smaller in the order they are taken, the first five times the last: with shares of one size, a
// worker that took a costly one last finished alone (the same glyphs of a range cost up to three times
// those of another), and the last shares taken now end about together.
std::vector<Share> sharesOf(std::span<const std::uint8_t> font, std::uint64_t glyphs, double allowance) {
    const std::uint64_t count = shareCount(allowance);
    const auto directories = faceDirectories(font);
    if (count == 1 || directories.empty())
        return {{0, 0x10FFFF, glyphs}};
    const auto mappings = faceMappings(font, directories.front());
    const std::uint64_t firstFace = distinctGlyphs(mappings);
    if (firstFace == 0)
        return {{0, 0x10FFFF, glyphs}};
    // Share k of n takes a part of the glyphs in proportion to 1.25n - k.
    const double n = double(count);
    const auto part = [n](std::size_t k) { return (1.25 * n - double(k)) / (n * (1.25 * n - (n - 1) / 2)); };
    std::vector<Share> shares;
    std::vector<bool> seen(65536, false);
    std::uint64_t inShare = 0;
    std::uint32_t first = 0;
    for (std::size_t i = 0; i < mappings.size(); ++i) {
        const std::uint32_t glyph = mappings[i].glyph & 0xFFFF;
        if (!seen[glyph]) {
            seen[glyph] = true;
            ++inShare;
        }
        const bool last = i + 1 == mappings.size();
        if (last ||
            (double(inShare) >= part(shares.size()) * double(firstFace) && shares.size() + 1 < count)) {
            const std::uint32_t end = last ? 0x10FFFF : mappings[i].character;
            shares.push_back({first, end, 0});
            shares.back().glyphs =
                std::uint64_t(std::ceil(double(glyphs) * double(inShare) / double(firstFace)));
            first = end + 1;
            inShare = 0;
        }
    }
    return shares;
}

FontTrial::Result trialRefusal(std::string reason) {
    FontTrial::Result result;
    result.refusal = std::move(reason);
    return result;
}

double cpuSecondsOf(clockid_t clock) {
    timespec now{};
    if (::clock_gettime(clock, &now) != 0)
        return -1;
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

std::uint64_t FontTrial::mappedGlyphs(std::span<const std::uint8_t> font) {
    std::uint64_t glyphs = 0;
    for (const std::size_t directory : faceDirectories(font))
        glyphs += distinctGlyphs(faceMappings(font, directory));
    return glyphs;
}

double FontTrial::glyphAllowance(std::span<const std::uint8_t> font) {
    double seconds = 0;
    for (const std::size_t directory : faceDirectories(font)) {
        bool pictures = false;
        for (const std::uint32_t tag : {0x43424454u, 0x73626978u, 0x45424454u}) // 'CBDT', 'sbix', 'EBDT'
            pictures = pictures || faceTable(font, directory, tag).has_value();
        const std::uint64_t glyphs = distinctGlyphs(faceMappings(font, directory));
        seconds += pictures ? glyphAllowance(0, glyphs) : glyphAllowance(glyphs, 0);
    }
    return seconds;
}

double FontTrial::glyphAllowance(std::uint64_t outlineGlyphs, std::uint64_t pictureGlyphs) {
    return double(outlineGlyphs) * kCpuSecondsPerGlyph + double(pictureGlyphs) * kCpuSecondsPerPictureGlyph;
}

std::size_t FontTrial::workersFor(double allowance) {
    return std::size_t(std::min(shareCount(allowance), trialWorkers()));
}

FontTrial::WorkersAhead::WorkersAhead(double allowance) {
    const std::size_t workers = workersFor(allowance);
    m_starting = std::thread([workers] {
        Trials& shared = trials();
        shared.pool.startAhead();
        for (std::size_t i = 1; i < workers; ++i)
            shared.shares.startAhead();
    });
}

FontTrial::WorkersAhead::~WorkersAhead() {
    m_starting.join();
    trials().shares.endIdle();
}

std::optional<std::uint64_t> FontTrial::glyphCount(std::span<const std::uint8_t> font) {
    const auto tag = fontRead32(font, 0);
    if (!tag)
        return std::nullopt;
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
        glyphs += *count;
    }
    return glyphs;
}

sandbox::Limits FontTrial::limitsFor(std::span<const std::uint8_t> font, double glyphSeconds) {
    return {(kBaseCpuSeconds + glyphSeconds) * kSanitizerSlowdown, kWallSeconds,
            kBaseAddressSpace + kAddressSpacePerByte * font.size()};
}

sandbox::Limits FontTrial::limitsFor(std::span<const std::uint8_t> font) {
    return limitsFor(font, glyphAllowance(font));
}

FontTrial::Result FontTrial::run(std::span<const std::uint8_t> font, std::span<const std::uint8_t> original,
                                 std::uint32_t originalFace) {
    if (font.empty() || font.size() > kLargestFontBytes || !glyphCount(font))
        return trialRefusal("it is not laid out as a font");
    if (original.size() > kLargestFontBytes)
        original = {};
    Trials& shared = trials();
    std::optional<sandbox::Limits> replaced;
    {
        const std::lock_guard lock(shared.mutex);
        replaced = shared.limits;
    }
    // The request's input: the sanitized font, then the original. An input larger than the exchange area
    // would be written into a file of each request's own: a large font's shares read one file instead
    // (writing sixty copies of ten megabytes, fifteen at once, cost a large font's trial a third of its
    // time), written from the two fonts where they lie (joining them first cost a large font's trial up to
    // 10 ms).
    const std::span<const std::uint8_t> parts[] = {font, original};
    std::shared_ptr<const sandbox::SharedInput> sharedInput;
    if (font.size() + original.size() > sandbox::Worker::kAreaInputBytes)
        sharedInput = sandbox::SharedInput::joined(parts);
    std::vector<std::uint8_t> input;
    if (!sharedInput) {
        input.assign(font.begin(), font.end());
        input.insert(input.end(), original.begin(), original.end());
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
    parameters.originalBytes = original.size();
    parameters.originalFace = originalFace;
    static std::atomic<std::uint64_t> trialCount{0};
    parameters.trial = ++trialCount;

    // The shares are taken in turn by the trial's workers: the kept one on this thread, the others started
    // for this font and ended after it, each on a thread of its own.
    const std::uint64_t glyphs = mappedGlyphs(font);
    const double allowance = glyphAllowance(font);
    const auto shares = sharesOf(font, glyphs, allowance);
    struct ShareResult {
        sandbox::WorkerPool::Result call;
        std::vector<std::uint8_t> kern;
        double cpuSeconds{0};
    };
    std::vector<ShareResult> results(shares.size());
    const auto tryShare = [&](std::size_t index, sandbox::Worker* taken) {
        FontTrialParameters own = parameters;
        own.firstCharacter = shares[index].first;
        own.lastCharacter = shares[index].last;
        sandbox::Worker::Request request;
        request.kind = sandbox::Kind::FontTrial;
        request.parameters = std::span(reinterpret_cast<const std::uint8_t*>(&own), sizeof own);
        if (sharedInput)
            request.sharedInput = sharedInput;
        else
            request.input = input;
        request.outputBytes = original.empty() ? 0 : KernCarryOver::kMaxTableBytes;
        request.exactOutput = false;
        request.limits = replaced.value_or(limitsFor(
            font, glyphs == 0 ? allowance : allowance * double(shares[index].glyphs) / double(glyphs)));
        // Both fonts and the font tried with its kerning.
        if (!replaced)
            request.limits.addressSpace += kAddressSpacePerByte * (original.size() + font.size());
        ShareResult& share = results[index];
        std::optional<clockid_t> clock;
        double cpuAtStart = 0;
        double cpuAtEnd = -1;
        const auto take = [&](const sandbox::Output& output) {
            // Read while the worker lives: a share's worker ends after the trial.
            if (clock)
                cpuAtEnd = cpuSecondsOf(*clock);
            if (output.size() == 0)
                return true;
            share.kern.resize(output.size());
            return output.read(share.kern);
        };
        const auto place = [&](sandbox::Worker& worker, sandbox::Worker::Request&) {
            ::setpriority(PRIO_PROCESS, id_t(worker.pid()), kShareNiceness);
            clockid_t id{};
            if (::clock_getcpuclockid(worker.pid(), &id) == 0) {
                clock = id;
                cpuAtStart = cpuSecondsOf(id);
            }
        };
        if (taken) {
            place(*taken, request);
            share.call = {taken->call(request, take), taken->pid()};
        } else {
            share.call = shared.pool.call(request, take, place);
        }
        if (cpuAtEnd < 0 && clock)
            cpuAtEnd = cpuSecondsOf(*clock);
        if (cpuAtEnd >= 0)
            share.cpuSeconds = cpuAtEnd - cpuAtStart;
        else if (share.call.reply && share.call.reply->outcome == sandbox::Outcome::TookTooLong)
            share.cpuSeconds = request.limits.cpuSeconds;
    };
    // Shares are taken in order, none after one is refused: a share not taken comes after every one that
    // was, so the first refusal in order is a real one.
    std::atomic<std::size_t> next{0};
    std::atomic<bool> refused{false};
    const auto takeShares = [&](bool kept) {
        std::unique_ptr<sandbox::Worker> worker;
        while (!refused) {
            const std::size_t index = next++;
            if (index >= shares.size())
                break;
            if (!kept && (!worker || !worker->usable()))
                worker = shared.shares.take();
            if (!kept && !worker) {
                refused = true;
                break;
            }
            tryShare(index, worker.get());
            if (!refusalOf(results[index].call).passed())
                refused = true;
        }
        // A worker started for the trial is ended and reaped here, on this thread: a process forked from
        // the app (a test's child) has no queue to end it on.
    };
    std::vector<std::thread> others;
    const std::size_t workers = std::min<std::size_t>(shares.size(), workersFor(allowance));
    for (std::size_t i = 1; i < workers; ++i)
        others.emplace_back(takeShares, false);
    takeShares(true);
    for (std::thread& other : others)
        other.join();

    Result passed;
    passed.shares = shares.size();
    for (const ShareResult& share : results) {
        passed.workerCpuSeconds += share.cpuSeconds;
        if (passed.font.empty() && !share.kern.empty())
            passed.font = KernCarryOver::withKern(font, share.kern);
    }
    for (const ShareResult& share : results) {
        Result refused = refusalOf(share.call);
        if (!refused.passed()) {
            refused.workerCpuSeconds = passed.workerCpuSeconds;
            refused.shares = passed.shares;
            return refused;
        }
    }
    return passed;
}

FontTrial::Result FontTrial::refusalOf(const sandbox::WorkerPool::Result& result) {
    if (!result.reply)
        return trialRefusal("the trial's worker could not be started");
    switch (result.reply->outcome) {
    case sandbox::Outcome::Done:
        return FontTrial::Result();
    case sandbox::Outcome::TookTooLong:
        return trialRefusal("its trial took too long");
    case sandbox::Outcome::NeededTooMuchMemory:
        return trialRefusal("its trial needed too much memory");
    case sandbox::Outcome::EndedUnexpectedly:
        return trialRefusal("its trial ended unexpectedly");
    case sandbox::Outcome::NotDone:
        break;
    }
    FontTrialAnswer answer;
    if (result.reply->parameters.size() == sizeof answer)
        std::memcpy(&answer, result.reply->parameters.data(), sizeof answer);
    switch (answer.failure) {
    case FontTrialFailure::NoFace:
        return trialRefusal("FreeType opens no face of it");
    case FontTrialFailure::NotDescribed:
        return trialRefusal("fontconfig cannot describe it");
    case FontTrialFailure::DrawingInError:
        return trialRefusal("it leaves the drawing in error");
    case FontTrialFailure::DrewNothing:
        return trialRefusal("its glyphs draw nothing");
    case FontTrialFailure::NotSized:
        return trialRefusal("FreeType cannot size it");
    case FontTrialFailure::LostItsBitmaps:
        return trialRefusal("its glyphs are bitmaps only, which the sanitizer drops: it would draw nothing");
    case FontTrialFailure::None:
        break;
    }
    return trialRefusal("its trial was not done");
}

void FontTrial::replaceProgramForTesting(std::optional<sandbox::WorkerPool::Replacement> replacement) {
    trials().pool.replaceProgramForTesting(replacement);
    trials().shares.replaceProgramForTesting(std::move(replacement));
}

std::vector<pid_t> FontTrial::idleWorkersForTesting() {
    std::vector<pid_t> idle = trials().pool.idlePids();
    const std::vector<pid_t> shares = trials().shares.idlePids();
    idle.insert(idle.end(), shares.begin(), shares.end());
    return idle;
}

void FontTrial::replaceLimitsForTesting(std::optional<sandbox::Limits> limits) {
    Trials& shared = trials();
    const std::lock_guard lock(shared.mutex);
    shared.limits = limits;
}

} // namespace gfx
