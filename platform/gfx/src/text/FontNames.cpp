/*
 * Asks a sandboxed worker for the names in a font and turns its reply into per-face records.
 * read() sends the font and its limits through one process-wide pool, copies the raw output into a
 * local buffer, then checks the answer's size, failure code and face count before parse() sees
 * that buffer. parse() walks it with a NamesReader, whose moving cursor makes the order of reads
 * significant. One malformed field discards the faces already parsed, so a caller gets the
 * complete list or a refusal.
 */
#include "FontNames.h"

#include "FontNamesParameters.h"
#include "FontSanitizer.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

namespace gfx {

namespace {

// The most output the names of kMaxFaces faces take: two bytes and five names of kMaxNameBytes each.
constexpr std::size_t kMaxOutputBytes = FontNames::kMaxFaces * (2 + 5 * (2 + FontNames::kMaxNameBytes));
constexpr double kLifeCpuSeconds = 600;

struct NameReaders {
    // The address space here is sized for the largest font accepted: 512 MiB plus 16 times 64 MiB,
    // 1.5 GiB. read() works out its own figure from the actual font, so a request never asks for
    // more than this.
    sandbox::WorkerPool pool{
        {1,
         {kLifeCpuSeconds,
          FontNames::kBaseAddressSpace + FontNames::kAddressSpacePerByte* FontSanitizer::kMaxFontBytes}}};
};

// Never destroyed, as the trial's pool: a read on another thread may still be handing its worker back while
// this process exits.
NameReaders& nameReaders() {
    static auto* shared = new NameReaders;
    return *shared;
}

// Whether `text` is UTF-8 without control characters: the worker's answer is taken as data, never trusted.
bool plainUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80         ? 1
                             : (lead >> 5) == 6  ? 2
                             : (lead >> 4) == 14 ? 3
                             : (lead >> 3) == 30 ? 4
                                                 : 0;
        // A stray continuation byte such as 0x80 matches no lead pattern and gets length 0. The
        // test of the remaining bytes comes before the loop below so that text[i + k] stays inside
        // the string: a final 0xC3 wants two bytes, has one, and fails here.
        if (length == 0 || text.size() - i < length || (length == 1 && (lead < 0x20 || lead == 0x7F)))
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

// Cursor over the worker's output. m_at never passes the end, which keeps the unsigned
// subtractions in text() from wrapping.
class NamesReader {
public:
    explicit NamesReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    std::optional<std::uint8_t> byte() {
        if (m_at >= m_bytes.size())
            return std::nullopt;
        return m_bytes[m_at++];
    }
    std::optional<std::string> text() {
        if (m_bytes.size() - m_at < 2)
            return std::nullopt;
        // Big-endian: bytes 0x01 0x04 give 260, which is over kMaxNameBytes and refused before a
        // string is made.
        const std::size_t length = std::size_t(m_bytes[m_at]) << 8 | m_bytes[m_at + 1];
        m_at += 2;
        if (length > FontNames::kMaxNameBytes || m_bytes.size() - m_at < length)
            return std::nullopt;
        std::string value(reinterpret_cast<const char*>(m_bytes.data() + m_at), length);
        m_at += length;
        if (!plainUtf8(value))
            return std::nullopt;
        return value;
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_at{0};
};

std::optional<std::vector<FontNames::Face>> parse(std::span<const std::uint8_t> output, std::uint32_t faces) {
    NamesReader in(output);
    std::vector<FontNames::Face> parsed;
    for (std::uint32_t i = 0; i < faces; ++i) {
        FontNames::Face face;
        // Separate statements fix the order of the reads, which has to match the worker's layout.
        // The later reads run even if an early one fails, since each checks its own bounds; the
        // single test below then rejects the face.
        const auto flags = in.byte();
        const auto named = in.byte();
        auto postScript = in.text();
        auto family = in.text();
        auto full = in.text();
        auto style = in.text();
        auto record = in.text();
        if (!flags || !named || !postScript || !family || !full || !style || !record)
            return std::nullopt;
        face.ownPostScriptName = (*flags & FontNamesAnswer::kOwnPostScriptName) != 0;
        face.namedIds = *named;
        face.postScriptName = std::move(*postScript);
        face.family = std::move(*family);
        face.fullName = std::move(*full);
        face.style = std::move(*style);
        face.postScriptRecord = std::move(*record);
        parsed.push_back(std::move(face));
    }
    return parsed;
}

} // namespace

FontNames::Result FontNames::read(std::span<const std::uint8_t> font) {
    if (font.empty() || font.size() > FontSanitizer::kMaxFontBytes)
        return {{}, "it is empty or too large"};
    const FontNamesRequest parameters{FontNamesRequest::kMagic, kMaxFaces, kMaxNameBytes, kMaxNameTextBytes,
                                      kMaxGlyphsCounted};
    sandbox::Worker::Request request;
    request.kind = sandbox::Kind::FontTrial;
    request.parameters = std::span(reinterpret_cast<const std::uint8_t*>(&parameters), sizeof parameters);
    request.input = font;
    request.outputBytes = kMaxOutputBytes;
    request.exactOutput = false;
    request.limits = {kCpuSeconds, kWallSeconds, kBaseAddressSpace + kAddressSpacePerByte * font.size()};
    std::vector<std::uint8_t> output;
    const sandbox::WorkerPool::Result result =
        nameReaders().pool.call(request, [&](const sandbox::Output& out) {
            // Checked before the resize, so the buffer never grows beyond what kMaxFaces faces can
            // need.
            if (out.size() > kMaxOutputBytes)
                return false;
            output.resize(out.size());
            return out.read(output);
        });
    if (!result.reply)
        return {{}, "the worker that reads its names could not be started"};
    switch (result.reply->outcome) {
    case sandbox::Outcome::Done:
        break;
    case sandbox::Outcome::NotDone: {
        FontNamesAnswer answer;
        if (result.reply->parameters.size() == sizeof answer)
            std::memcpy(&answer, result.reply->parameters.data(), sizeof answer);
        if (answer.failure == FontNamesAnswer::kTooMuchNameText)
            return {{}, "its name records hold too much text"};
        return {{}, "FreeType opens no face of it"};
    }
    case sandbox::Outcome::TookTooLong:
        return {{}, "reading its names took too long"};
    case sandbox::Outcome::NeededTooMuchMemory:
        return {{}, "reading its names needed too much memory"};
    case sandbox::Outcome::EndedUnexpectedly:
        return {{}, "reading its names ended unexpectedly"};
    }
    FontNamesAnswer answer;
    if (result.reply->parameters.size() != sizeof answer)
        return {{}, "its names were not read"};
    std::memcpy(&answer, result.reply->parameters.data(), sizeof answer);
    // The face count is checked before it drives parse()'s loop. Zero has to be refused here, as
    // parse() would return an empty list for it and that would pass as success.
    auto faces = answer.failure == FontNamesAnswer::kRead && answer.faces >= 1 && answer.faces <= kMaxFaces
                     ? parse(output, answer.faces)
                     : std::nullopt;
    if (!faces)
        return {{}, "its names were not read"};
    // Counts past the most asked for are the worker's error: taken as the most.
    const std::uint32_t outline = std::min(answer.outlineGlyphs, kMaxGlyphsCounted);
    // With 8000 outline glyphs and 500 picture glyphs the result is 8000 and 192, together 8192.
    // outline is already capped, so the unsigned subtraction cannot wrap.
    return {std::move(*faces), {}, outline, std::min(answer.pictureGlyphs, kMaxGlyphsCounted - outline)};
}

// Acts on the same pool as read(), so it affects reads from any thread, and creates the pool if no
// read has done so.
void FontNames::replaceProgramForTesting(std::optional<sandbox::WorkerPool::Replacement> replacement) {
    nameReaders().pool.replaceProgramForTesting(std::move(replacement));
}

} // namespace gfx
