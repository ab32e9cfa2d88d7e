#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace gfx::codec {

// A JPEG picture as its frame header declares it, and what decoding it takes as libjpeg decodes it.
struct JpegFrame {
    struct Component {
        int id{0};
        int h{1}; // sampling factors
        int v{1};
        int quantTable{0};
    };
    std::uint64_t width{0};
    std::uint64_t height{0};
    bool progressive{false};
    bool arithmetic{false};
    std::vector<Component> components;

    // The frame header's whole body (after its length), for the marker `code`; nothing when libjpeg
    // refuses it as it reads it (a kind of frame or a precision it does not decode, a length that is not
    // the components', an empty size or one past 65500, too many components, sampling factors outside 1
    // to 4).
    static std::optional<JpegFrame> parse(std::uint8_t code, std::span<const std::uint8_t> body);
    // Why the decoder refuses a frame that libjpeg reads, or nothing: arithmetic coding, a number of
    // components it does not turn into grey, colour or CMYK pixels (1, 3 or 4), or sampling factors whose
    // ratios libjpeg cannot upsample (not whole numbers). Said as the end of "the file ...".
    const char* refusal() const;
    // The components (indexes into `components`) that a scan header's body names, found as libjpeg finds
    // them (an id seen twice in a frame is taken in order); nothing for a header libjpeg refuses (a count
    // outside 1 to 4, a length that is not the count's, a component the frame lacks or named twice).
    std::optional<std::vector<int>> scanComponents(std::span<const std::uint8_t> header) const;

    // The blocks a scan of these components (indexes into `components`) covers: one component's, or the
    // MCUs' of an interleaved scan.
    std::uint64_t blocksOfScan(std::span<const int> scanComponents) const;
    // Every block of the picture, each component's.
    std::uint64_t pictureBlocks() const;
    // The coefficients libjpeg keeps of a multi-scan picture, in bytes (whole MCUs of each component).
    std::uint64_t coefficientBytes() const;
    // Whether libjpeg reads the picture scan by scan into its stored coefficients: a progressive frame,
    // or a first scan that leaves out a component.
    bool multiScan(std::size_t componentsOfFirstScan) const {
        return progressive || componentsOfFirstScan < components.size();
    }
    // Whether libjpeg may hold the coefficients of the multi-scan picture when decoding within the pixel
    // limit `limit`: kCoefficientBytesPerPixel bytes a pixel of the limit (a 4:2:0 colour picture at the
    // limit) and room for whole MCUs at its edges.
    bool coefficientsFit(std::uint64_t limit) const;
    // Whether the stored picture is within what a decode at `limit` reads at any target size: a
    // multi-scan picture's coefficients are all kept, so the limit itself; a single scan is read a band
    // of blocks at a time, so kScaledStoredMargin times it when decoded at a scale.
    bool storedSizeFits(std::uint64_t limit, bool multi) const;

    static constexpr std::uint64_t kCoefficientBytesPerPixel = 3;
    static constexpr std::uint64_t kCoefficientEdgeBytes = std::uint64_t(8) << 20;
    static constexpr std::uint64_t kScaledStoredMargin = 4;
};

// The budget of work of a multi-scan picture, whatever its size: a scan costs, for each block it covers,
// kBlockWork and one for each coefficient of its band, and kScanStartWork for starting it; turning the
// coefficients into pixels costs kPictureBlockWork a block of the picture (charged up front). A unit is
// about a nanosecond of libjpeg-turbo's work; starting a scan is charged far more than it costs, so that
// a small picture cannot come in tens of thousands of scans. libjpeg's standard progression of a 64-MP
// 4:2:0 colour photo costs 0.96 × 10^9 (1.03 × 10^9 with every component refined in two steps, 0.69 ×
// 10^9 for grey); kBudget leaves room above them, and the costliest files it admits (DC scans over a grey
// 8000 × 8000 picture) decode in about the time libjpeg-turbo takes for that photo
// (gfx/bench/codecs/jpeg_scan_budget_bench.cpp).
class JpegScanBudget {
public:
    static constexpr std::uint64_t kBlockWork = 40;
    static constexpr std::uint64_t kScanStartWork = std::uint64_t(1) << 17;
    static constexpr std::uint64_t kPictureBlockWork = 256;
    static constexpr std::uint64_t kBudget = std::uint64_t(1200) << 20;

    // A scan of `blocks` blocks and the band of coefficients `first` to `last`.
    static std::uint64_t scanWork(std::uint64_t blocks, int first, int last);

    explicit JpegScanBudget(const JpegFrame& frame);

    // Charges a scan of these components and band; false once the work goes past the budget.
    bool charge(std::span<const int> scanComponents, int first, int last);
    // Charges the scan whose header body (after its length) is `header`; nothing when libjpeg would
    // refuse the header (JpegFrame::scanComponents).
    std::optional<bool> chargeHeader(std::span<const std::uint8_t> header);

    // Scans charged so far; the one that went past the budget when it was.
    int scans() const { return m_scans; }
    bool exceeded() const { return m_exceeded; }
    std::uint64_t workLeft() const { return m_workLeft; }

private:
    JpegFrame m_frame;
    std::uint64_t m_workLeft{0};
    int m_scans{0};
    bool m_exceeded{false};
};

} // namespace gfx::codec
