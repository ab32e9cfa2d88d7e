#include "JpegHeaderRules.h"

#include <numeric>

namespace gfx::codec {

namespace {

constexpr std::uint8_t kHuffmanTables = 0xC4;
constexpr std::uint8_t kArithmeticConditioning = 0xCC;
constexpr std::uint8_t kScanHeader = 0xDA;
constexpr std::uint8_t kQuantisationTables = 0xDB;
constexpr std::uint8_t kRestartInterval = 0xDD;
constexpr int kBlockCoefficients = 64;
constexpr int kMaxBlocksInUnit = 10;
constexpr int kMaxLeftOutBits = 13;

bool isFrameHeader(std::uint8_t code) {
    return code >= 0xC0 && code <= 0xCF && code != kHuffmanTables && code != kArithmeticConditioning;
}

// The markers libjpeg takes besides frames, tables and scans: restarts and TEM (no body), DNL, the
// application segments and comments.
bool isStepped(std::uint8_t code) {
    return code == 0x01 || (code >= 0xD0 && code <= 0xD7) || code == 0xDC || (code >= 0xE0 && code <= 0xEF) ||
           code == 0xFE;
}

// Whether libjpeg builds its decoding table from a Huffman table's code counts (16 of them) and symbols:
// no more codes of a length than the length allows, none all ones; a DC table's symbols are bit counts
// of at most 15.
bool huffmanTableBuilds(std::span<const std::uint8_t> counts, std::span<const std::uint8_t> symbols,
                        bool dc) {
    std::uint32_t code = 0;
    for (int length = 1; length <= 16; ++length) {
        code += counts[std::size_t(length - 1)];
        if (counts[std::size_t(length - 1)] != 0 && code >= (std::uint32_t(1) << length))
            return false;
        code <<= 1;
    }
    if (dc)
        for (std::uint8_t symbol : symbols)
            if (symbol > 15)
                return false;
    return true;
}

} // namespace

bool JpegHeaderRules::readsBody(std::uint8_t code) {
    return isFrameHeader(code) || code == kHuffmanTables || code == kArithmeticConditioning ||
           code == kScanHeader || code == kQuantisationTables || code == kRestartInterval;
}

const char* JpegHeaderRules::take(std::uint8_t code, std::span<const std::uint8_t> body) {
    if (isFrameHeader(code))
        return takeFrame(code, body);
    switch (code) {
    case kHuffmanTables:
        return takeHuffman(body);
    case kQuantisationTables:
        return takeQuantisation(body);
    case kScanHeader:
        return takeScan(body);
    case kRestartInterval:
        return body.size() == 2 ? nullptr : "has a broken JPEG restart interval";
    case kArithmeticConditioning:
        // Pairs of a table index (16 DC tables, then 16 AC ones) and its value; a DC table's lower bound
        // no higher than its upper one.
        if (body.size() % 2 != 0)
            return "has a broken JPEG arithmetic conditioning segment";
        for (std::size_t at = 0; at < body.size(); at += 2)
            if (body[at] >= 32 || (body[at] < 16 && (body[at + 1] & 15) > body[at + 1] >> 4))
                return "has a broken JPEG arithmetic conditioning segment";
        return nullptr;
    default:
        return isStepped(code) ? nullptr : "has a JPEG marker the decoder does not take";
    }
}

const char* JpegHeaderRules::takeFrame(std::uint8_t code, std::span<const std::uint8_t> body) {
    if (m_frame)
        return "has a second JPEG frame header";
    if (body.size() >= 5 && ((body[1] == 0 && body[2] == 0) || (body[3] == 0 && body[4] == 0)))
        return "has an empty JPEG frame";
    m_frame = JpegFrame::parse(code, body);
    if (!m_frame)
        return "has a JPEG frame header the decoder refuses";
    if (const char* refusal = m_frame->refusal())
        return refusal;
    m_quantisationTaken.assign(m_frame->components.size(), false);
    return nullptr;
}

const char* JpegHeaderRules::takeQuantisation(std::span<const std::uint8_t> body) {
    // Tables one after the other: precision (8 or 16 bits) and index, then 64 values.
    std::size_t at = 0;
    while (at < body.size()) {
        const std::size_t index = body[at] & 15;
        const std::size_t size = 1 + std::size_t(kBlockCoefficients) * (body[at] >> 4 ? 2 : 1);
        if (index >= kTables || body.size() - at < size)
            return "has a broken JPEG quantisation table";
        m_quantisation[index] = true;
        at += size;
    }
    return nullptr;
}

const char* JpegHeaderRules::takeHuffman(std::span<const std::uint8_t> body) {
    // Tables one after the other: class (DC or AC) and index, 16 code counts, then the symbols.
    std::size_t at = 0;
    while (body.size() - at > 16) {
        const int classAndIndex = body[at];
        const auto counts = body.subspan(at + 1, 16);
        const std::size_t symbols = std::accumulate(counts.begin(), counts.end(), std::size_t(0));
        at += 17;
        if (symbols > 256 || symbols > body.size() - at)
            return "has a broken JPEG Huffman table";
        const bool ac = classAndIndex & 0x10;
        const std::size_t index = std::size_t(classAndIndex - (ac ? 0x10 : 0));
        if (index >= kTables)
            return "has a broken JPEG Huffman table";
        const bool builds = huffmanTableBuilds(counts, body.subspan(at, symbols), !ac);
        (ac ? m_acTables : m_dcTables)[index] = builds ? Table::Valid : Table::Broken;
        at += symbols;
    }
    return at == body.size() ? nullptr : "has a broken JPEG Huffman table";
}

const char* JpegHeaderRules::takeScan(std::span<const std::uint8_t> body) {
    if (!m_frame)
        return "has no JPEG frame header";
    const auto components = m_frame->scanComponents(body);
    if (!components)
        return "has a broken JPEG scan header";
    const std::size_t count = components->size();
    const int first = body[1 + 2 * count];
    const int last = body[2 + 2 * count];
    const int high = body[3 + 2 * count] >> 4;
    const int low = body[3 + 2 * count] & 15;
    if (++m_scans == 1 && !m_frame->progressive) {
        // libjpeg's standard tables stand in for a sequential picture's missing ones.
        for (std::size_t slot = 0; slot < 2; ++slot) {
            if (m_dcTables[slot] == Table::Missing)
                m_dcTables[slot] = Table::Valid;
            if (m_acTables[slot] == Table::Missing)
                m_acTables[slot] = Table::Valid;
        }
    }
    if (count > 1) {
        int blocks = 0;
        for (int index : *components)
            blocks += m_frame->components[std::size_t(index)].h * m_frame->components[std::size_t(index)].v;
        if (blocks > kMaxBlocksInUnit)
            return "has a JPEG scan of more blocks a unit than are decoded";
    }
    const bool dcBand = first == 0;
    if (m_frame->progressive) {
        const bool bandFits = dcBand ? last == 0 : first <= last && last < kBlockCoefficients && count == 1;
        if (!bandFits || (high != 0 && low != high - 1) || low > kMaxLeftOutBits)
            return "has a progressive JPEG scan whose parameters are not decoded";
    }
    // The tables each component of the scan needs: a sequential scan both of its Huffman tables, a
    // progressive one its DC table in a first DC scan and its AC table in an AC scan; each its
    // quantisation table in the first scan of it.
    const auto usable = [](Table table) { return table == Table::Valid; };
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t index = std::size_t((*components)[k]);
        const int tables = body[2 + 2 * k];
        const std::size_t dc = std::size_t(tables >> 4), ac = std::size_t(tables & 15);
        const bool needsDc = !m_frame->progressive || (dcBand && high == 0);
        const bool needsAc = !m_frame->progressive || !dcBand;
        if ((needsDc && (dc >= kTables || !usable(m_dcTables[dc]))) ||
            (needsAc && (ac >= kTables || !usable(m_acTables[ac]))))
            return "has a JPEG scan whose Huffman table is missing or broken";
        if (!m_quantisationTaken[index]) {
            const auto table = std::size_t(m_frame->components[index].quantTable);
            if (table >= kTables || !m_quantisation[table])
                return "has a JPEG scan whose quantisation table is missing";
            m_quantisationTaken[index] = true;
        }
    }
    m_scanComponents = *components;
    m_scanFirst = first;
    m_scanLast = last;
    return nullptr;
}

} // namespace gfx::codec
