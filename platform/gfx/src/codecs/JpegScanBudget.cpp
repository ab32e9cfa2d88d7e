/*
 * Turns raw JPEG frame and scan header bytes into checked numbers, and prices the decoding work
 * they ask for. A frame is parsed first; its component list then resolves the ids in each scan
 * header to indexes, and those indexes give the block counts from which a scan's cost is worked
 * out. The budget starts with the picture's own work already taken off, and each scan charged
 * lowers what is left until one does not fit. Sizes are computed in 64 bits, with limits capped at
 * the largest value where multiplying them would overflow.
 */
#include "JpegScanBudget.h"

#include <algorithm>

namespace gfx::codec {

namespace {

// libjpeg's bounds on a frame and a scan.
constexpr std::size_t kMaxComponents = 10;
constexpr std::size_t kMaxComponentsInScan = 4;
constexpr std::uint64_t kMaxSide = 65500;
constexpr int kMaxSampling = 4;
constexpr std::uint64_t kBlockSide = 8;
constexpr std::uint64_t kBlockBytes = 64 * 2;
constexpr int kCoefficients = 64;

// Partial blocks count as whole ones: 17 pixels over a side of 8 give (17 + 7) / 8 = 3.
std::uint64_t roundUpDivide(std::uint64_t a, std::uint64_t b) {
    return (a + b - 1) / b;
}

} // namespace

std::optional<JpegFrame> JpegFrame::parse(std::uint8_t code, std::span<const std::uint8_t> body) {
    // The six fixed bytes are read before the exact size can be checked, since that depends on the
    // count in the last of them.
    if (body.size() < 6)
        return std::nullopt;
    JpegFrame frame;
    frame.height = std::uint64_t(body[1]) << 8 | body[2];
    frame.width = std::uint64_t(body[3]) << 8 | body[4];
    const std::size_t count = body[5];
    // libjpeg-turbo reads 8-bit baseline, extended and progressive frames, Huffman or arithmetic coded
    // (SOF0, SOF1, SOF2, SOF9, SOF10); progressive are SOF2 and SOF10, arithmetic SOF9 and SOF10.
    if ((code != 0xC0 && code != 0xC1 && code != 0xC2 && code != 0xC9 && code != 0xCA) || body[0] != 8)
        return std::nullopt;
    frame.progressive = code == 0xC2 || code == 0xCA;
    frame.arithmetic = code == 0xC9 || code == 0xCA;
    if (frame.width == 0 || frame.height == 0 || frame.width > kMaxSide || frame.height > kMaxSide ||
        count == 0 || count > kMaxComponents || body.size() != 6 + 3 * count)
        return std::nullopt;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* c = body.data() + 6 + 3 * i;
        // The sampling byte holds the horizontal factor in its high half and the vertical in its
        // low one: 0x21 is h 2, v 1. Refusing zero here is what lets later code divide by the
        // factors.
        Component component{c[0], c[1] >> 4, c[1] & 15, c[2]};
        if (component.h < 1 || component.h > kMaxSampling || component.v < 1 || component.v > kMaxSampling)
            return std::nullopt;
        frame.components.push_back(component);
    }
    return frame;
}

const char* JpegFrame::refusal() const {
    // Refused rather than priced: cameras and phone editors do not write arithmetic coding, and its
    // decisions cost the decoder work that a few bytes can repeat without end.
    if (arithmetic)
        return "is an arithmetic-coded JPEG, which is not decoded";
    if (components.size() != 1 && components.size() != 3 && components.size() != 4)
        return "is a JPEG whose number of colour components is not decoded";
    int maxH = 1, maxV = 1;
    for (const auto& c : components) {
        maxH = std::max(maxH, c.h);
        maxV = std::max(maxV, c.v);
    }
    // Each factor must divide the largest: 4 beside 2 or 1 passes, 3 beside 2 does not.
    for (const auto& c : components)
        if (maxH % c.h != 0 || maxV % c.v != 0)
            return "is a JPEG whose sampling factors are not decoded";
    return nullptr;
}

std::optional<std::vector<int>> JpegFrame::scanComponents(std::span<const std::uint8_t> header) const {
    if (header.empty())
        return std::nullopt;
    const std::size_t count = header[0];
    // One count byte, two bytes a component and three closing bytes, so 10 for three components.
    // Callers index those closing bytes without checking the size again.
    if (count == 0 || count > kMaxComponentsInScan || header.size() != 4 + 2 * count)
        return std::nullopt;
    // As libjpeg looks: among the first four components, one with the id whose place in this scan's list
    // (counted by the frame's order) is still empty; then never one already named.
    const std::size_t searched = std::min(components.size(), kMaxComponentsInScan);
    int named[kMaxComponentsInScan] = {-1, -1, -1, -1};
    for (std::size_t k = 0; k < count; ++k) {
        const int id = header[1 + 2 * k];
        std::size_t found = 0;
        // The test of named uses the frame's index, not k. With frame ids 1, 2, 3, a scan listing
        // 2 then 1 fails: 2 fills place 0, so component 0 is passed over when 1 is looked up.
        while (found < searched && (components[found].id != id || named[found] >= 0))
            ++found;
        if (found == searched)
            return std::nullopt;
        for (std::size_t earlier = 0; earlier < k; ++earlier)
            if (named[earlier] == int(found))
                return std::nullopt;
        named[k] = int(found);
    }
    return std::vector<int>(named, named + count);
}

// A scan of one component covers just that component's own blocks, while an interleaved one is
// padded to whole units. For 17x17 with factors 2x2, 1x1, 1x1, the scans alone take 9, 4 and 4
// blocks, but together 2 * 2 units of 6, which is 24.
std::uint64_t JpegFrame::blocksOfScan(std::span<const int> scanComponents) const {
    int maxH = 1, maxV = 1;
    for (const auto& c : components) {
        maxH = std::max(maxH, c.h);
        maxV = std::max(maxV, c.v);
    }
    if (scanComponents.size() == 1) {
        const Component& c = components[std::size_t(scanComponents[0])];
        return roundUpDivide(width * std::uint64_t(c.h), std::uint64_t(maxH) * kBlockSide) *
               roundUpDivide(height * std::uint64_t(c.v), std::uint64_t(maxV) * kBlockSide);
    }
    std::uint64_t perMcu = 0;
    for (int index : scanComponents)
        perMcu +=
            std::uint64_t(components[std::size_t(index)].h) * std::uint64_t(components[std::size_t(index)].v);
    return roundUpDivide(width, std::uint64_t(maxH) * kBlockSide) *
           roundUpDivide(height, std::uint64_t(maxV) * kBlockSide) * perMcu;
}

std::uint64_t JpegFrame::pictureBlocks() const {
    std::uint64_t blocks = 0;
    for (int c = 0; c < int(components.size()); ++c)
        blocks += blocksOfScan(std::span<const int>(&c, 1));
    return blocks;
}

std::uint64_t JpegFrame::coefficientBytes() const {
    int maxH = 1, maxV = 1;
    for (const auto& c : components) {
        maxH = std::max(maxH, c.h);
        maxV = std::max(maxV, c.v);
    }
    std::uint64_t bytes = 0;
    for (const auto& c : components) {
        const std::uint64_t across =
            roundUpDivide(width * std::uint64_t(c.h), std::uint64_t(maxH) * kBlockSide);
        const std::uint64_t down =
            roundUpDivide(height * std::uint64_t(c.v), std::uint64_t(maxV) * kBlockSide);
        // Storage is padded to whole units even where a lone scan would not code the padding: 3
        // blocks across at h 2 are kept as 4.
        bytes += roundUpDivide(across, std::uint64_t(c.h)) * std::uint64_t(c.h) *
                 roundUpDivide(down, std::uint64_t(c.v)) * std::uint64_t(c.v) * kBlockBytes;
    }
    return bytes;
}

bool JpegFrame::coefficientsFit(std::uint64_t limit) const {
    // The division tests for overflow before the multiplication, so a huge limit becomes the
    // largest value instead of wrapping to a small one.
    const std::uint64_t allowed =
        limit > (~std::uint64_t(0) - kCoefficientEdgeBytes) / kCoefficientBytesPerPixel
            ? ~std::uint64_t(0)
            : limit * kCoefficientBytesPerPixel + kCoefficientEdgeBytes;
    return coefficientBytes() <= allowed;
}

bool JpegFrame::storedSizeFits(std::uint64_t limit, bool multi) const {
    // The margin applies to single-scan pictures alone; a multi-scan one must fit the plain limit.
    const std::uint64_t allowed =
        multi || limit > ~std::uint64_t(0) / kScaledStoredMargin ? limit : limit * kScaledStoredMargin;
    return width * height <= allowed;
}

std::uint64_t JpegScanBudget::scanWork(std::uint64_t blocks, int first, int last) {
    // Header bytes arrive here unchecked, so the band is clamped: 0 to 255 counts as 64, and 5 to
    // 2 as 1.
    const std::uint64_t band = std::uint64_t(std::clamp(last - first + 1, 1, kCoefficients));
    return blocks * (kBlockWork + band) + kScanStartWork;
}

JpegScanBudget::JpegScanBudget(const JpegFrame& frame) : m_frame(frame) {
    const std::uint64_t pictureWork = frame.pictureBlocks() * kPictureBlockWork;
    // Stops at zero, as an unsigned subtraction would wrap to an enormous budget.
    m_workLeft = pictureWork < kBudget ? kBudget - pictureWork : 0;
}

bool JpegScanBudget::charge(std::span<const int> scanComponents, int first, int last) {
    // Once exceeded, the budget stays so: a later cheap scan is refused too, and is not counted.
    if (m_exceeded)
        return false;
    ++m_scans;
    const std::uint64_t work = scanWork(m_frame.blocksOfScan(scanComponents), first, last);
    if (work > m_workLeft) {
        m_exceeded = true;
        return false;
    }
    m_workLeft -= work;
    return true;
}

// Empty means a broken header, with nothing charged; false means the budget ran out.
std::optional<bool> JpegScanBudget::chargeHeader(std::span<const std::uint8_t> header) {
    // The component count, two bytes a component starting with its id, then the band's first and last
    // coefficients and the approximation bits.
    const auto components = m_frame.scanComponents(header);
    if (!components)
        return std::nullopt;
    // For three components the band starts at byte 7, after the count and six component bytes.
    const std::size_t band = 1 + 2 * components->size();
    return charge(*components, header[band], header[band + 1]);
}

} // namespace gfx::codec
