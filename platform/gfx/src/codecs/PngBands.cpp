#include "PngBands.h"

#include <gfx/RowThreads.h>

#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace gfx::codec {

namespace {

// Bands of about a mebibyte of rows or more: the dictionary restarting at each band costs well under
// a percent; at most 16, which spreads evenly over 2, 4 or 8 threads.
constexpr std::size_t kBandBytes = 1u << 20;
constexpr int kMaxBands = 16;
constexpr std::uint8_t kUpFilter = 2;
// Room kept free for each call of the compressor, and past the last band for the stream's checksum.
constexpr std::size_t kSlack = 1024;

// A growable byte buffer that never zero-fills what the compressor is about to overwrite.
class Output {
public:
    explicit Output(std::size_t capacity)
        : m_bytes(std::make_unique_for_overwrite<std::uint8_t[]>(capacity)), m_capacity(capacity) {}

    std::uint8_t* end() { return m_bytes.get() + m_size; }
    std::size_t room() const { return m_capacity - m_size; }
    void commit(std::size_t count) { m_size += count; }
    void append(const std::uint8_t* data, std::size_t count) {
        reserveRoom(count);
        std::memcpy(end(), data, count);
        m_size += count;
    }
    void reserveRoom(std::size_t count) {
        if (room() >= count)
            return;
        const std::size_t capacity = std::max(m_capacity * 3 / 2, m_size + count);
        auto grown = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
        std::memcpy(grown.get(), m_bytes.get(), m_size);
        m_bytes = std::move(grown);
        m_capacity = capacity;
    }
    PngBands::Band take() { return {std::move(m_bytes), m_size}; }

private:
    std::unique_ptr<std::uint8_t[]> m_bytes;
    std::size_t m_capacity{0};
    std::size_t m_size{0};
};

// `row` filtered with "Up" into `out`: the filter byte, then each byte less the one above it (none
// above the first row). Rows are RGBA when `channels` is 3 (the alpha is dropped), else `channels`
// bytes a pixel.
void upFilter(const std::uint8_t* row, const std::uint8_t* above, int width, int channels,
              std::uint8_t* out) {
    out[0] = kUpFilter;
    std::uint8_t* o = out + 1;
    if (channels == 3) {
        for (int x = 0; x < width; ++x, row += 4, o += 3)
            for (int c = 0; c < 3; ++c)
                o[c] = std::uint8_t(row[c] - (above ? above[x * 4 + c] : 0));
        return;
    }
    const std::size_t bytes = std::size_t(width) * channels;
    if (!above) {
        std::memcpy(o, row, bytes);
        return;
    }
    for (std::size_t i = 0; i < bytes; ++i)
        o[i] = std::uint8_t(row[i] - above[i]);
}

struct BandResult {
    std::optional<PngBands::Band> band;
    uLong adler{1};
    std::size_t filteredBytes{0};
};

BandResult compressBand(const EncoderRows& rows, int channels, int begin, int end, bool first, bool last) {
    BandResult result;
    const std::size_t filteredRow = 1 + std::size_t(rows.width()) * channels;
    result.filteredBytes = filteredRow * std::size_t(end - begin);
    try {
        // Deflate never grows data by more than a few bytes per stored block of 64 KiB.
        Output out(result.filteredBytes + result.filteredBytes / 1024 + 2 * kSlack);
        if (first) {
            const std::uint8_t header[2] = {0x78, 0x01}; // deflate, 32 KiB window, fastest
            out.append(header, 2);
        }
        auto levelBuffer = std::make_unique_for_overwrite<std::uint8_t[]>(ISAL_DEF_LVL1_DEFAULT);
        auto state = std::make_unique<isal_zstream>(); // about 80 KiB: not on a worker's stack
        isal_zstream& stream = *state;
        isal_deflate_init(&stream);
        stream.level = 1;
        stream.level_buf = levelBuffer.get();
        stream.level_buf_size = ISAL_DEF_LVL1_DEFAULT;
        stream.gzip_flag = IGZIP_DEFLATE; // raw: the bands share one header and checksum

        // Converted rows alternate between two buffers, so the row above stays readable.
        std::vector<std::uint8_t> scratch[2];
        const std::uint8_t* above = begin > 0 ? rows.row(begin - 1, scratch[(begin - 1) & 1]) : nullptr;
        std::vector<std::uint8_t> filtered(filteredRow);
        for (int y = begin; y < end; ++y) {
            const std::uint8_t* row = rows.row(y, scratch[y & 1]);
            upFilter(row, above, rows.width(), channels, filtered.data());
            above = row;
            result.adler = isal_adler32(std::uint32_t(result.adler), filtered.data(), filtered.size());
            const bool lastRow = y + 1 == end;
            stream.end_of_stream = lastRow && last;
            stream.flush = lastRow && !last ? SYNC_FLUSH : NO_FLUSH;
            stream.next_in = filtered.data();
            stream.avail_in = std::uint32_t(filtered.size());
            while (true) {
                out.reserveRoom(kSlack);
                stream.next_out = out.end();
                stream.avail_out = std::uint32_t(std::min<std::size_t>(out.room(), 1u << 30));
                if (isal_deflate(&stream) != COMP_OK)
                    return result;
                out.commit(std::size_t(stream.next_out - out.end()));
                // Done with this row once it is all taken and, at the band's end, written out whole.
                if (stream.avail_in > 0)
                    continue;
                if (!lastRow || (last ? stream.internal_state.state == ZSTATE_END : stream.avail_out > 0))
                    break;
            }
        }
        if (last)
            out.reserveRoom(4); // the stream's checksum goes here once every band is done
        result.band = out.take();
    } catch (const std::bad_alloc&) {
        result.band.reset();
    }
    return result;
}

} // namespace

int PngBands::bandCount(const EncoderRows& rows, int channels) {
    const std::size_t bytes = (1 + std::size_t(rows.width()) * channels) * std::size_t(rows.height());
    const std::size_t wanted = (bytes + kBandBytes - 1) / kBandBytes;
    return int(
        std::clamp<std::size_t>(wanted, 1, std::min<std::size_t>(kMaxBands, std::size_t(rows.height()))));
}

std::optional<std::vector<PngBands::Band>> PngBands::compress(const EncoderRows& rows, int channels) {
    const int count = bandCount(rows, channels);
    const int height = rows.height();
    std::vector<BandResult> results(static_cast<std::size_t>(count));
    forEachRowRange(
        count,
        [&](int first, int last) {
            for (int b = first; b < last; ++b) {
                const int begin = int(std::int64_t(height) * b / count);
                const int end = int(std::int64_t(height) * (b + 1) / count);
                results[std::size_t(b)] = compressBand(rows, channels, begin, end, b == 0, b + 1 == count);
            }
        },
        1);

    std::vector<Band> bands;
    bands.reserve(results.size());
    uLong adler = 1;
    for (auto& result : results) {
        if (!result.band)
            return std::nullopt;
        adler = bands.empty() ? result.adler
                              : adler32_combine(adler, result.adler, z_off_t(result.filteredBytes));
        bands.push_back(std::move(*result.band));
    }
    // The stream's checksum, big-endian, after the last band (its buffer kept room for it).
    Band& tail = bands.back();
    const std::uint8_t checksum[4] = {std::uint8_t(adler >> 24), std::uint8_t(adler >> 16),
                                      std::uint8_t(adler >> 8), std::uint8_t(adler)};
    std::memcpy(tail.bytes.get() + tail.size, checksum, 4);
    tail.size += 4;
    return bands;
}

} // namespace gfx::codec
