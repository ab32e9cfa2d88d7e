#include "PngBands.h"

#include "RowThreads.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

namespace gfx::codec {

namespace {

// Bands of about a mebibyte of rows or more: the dictionary restarting at each band costs well under
// a percent; at most 16, which spreads evenly over 2, 4 or 8 threads.
constexpr std::size_t kBandBytes = 1u << 20;
constexpr int kMaxBands = 16;
constexpr std::uint8_t kSubFilter = 1;
// Slack past deflateBound for the sync flush and, in the last band, the stream's checksum.
constexpr std::size_t kSlack = 64;

// A growable byte buffer that never zero-fills what deflate is about to overwrite.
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

// Row `row` (RGBA when `channels` is 3, else `channels` bytes a pixel) filtered with "Sub" into
// `out`: the filter byte, then each byte less the one a pixel to its left.
void subFilter(const std::uint8_t* row, int width, int channels, std::uint8_t* out) {
    out[0] = kSubFilter;
    std::uint8_t* o = out + 1;
    if (channels == 3) {
        std::uint8_t left[3] = {0, 0, 0};
        for (int x = 0; x < width; ++x, row += 4, o += 3)
            for (int c = 0; c < 3; ++c) {
                o[c] = std::uint8_t(row[c] - left[c]);
                left[c] = row[c];
            }
        return;
    }
    const std::size_t bytes = std::size_t(width) * channels;
    std::memcpy(o, row, std::min<std::size_t>(bytes, std::size_t(channels)));
    for (std::size_t i = std::size_t(channels); i < bytes; ++i)
        o[i] = std::uint8_t(row[i] - row[i - channels]);
}

struct BandResult {
    std::optional<PngBands::Band> band;
    uLong adler{1};
    std::size_t filteredBytes{0};
};

BandResult compressBand(const EncoderRows& rows, int channels, int begin, int end, bool first, bool last) {
    BandResult result;
    z_stream stream{};
    if (deflateInit2(&stream, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return result;
    const std::size_t filteredRow = 1 + std::size_t(rows.width()) * channels;
    result.filteredBytes = filteredRow * std::size_t(end - begin);
    try {
        Output out(deflateBound(&stream, uLong(result.filteredBytes)) + kSlack);
        if (first) {
            const std::uint8_t header[2] = {0x78, 0x01}; // deflate, 32 KiB window, fastest
            out.append(header, 2);
        }
        std::vector<std::uint8_t> scratch;
        std::vector<std::uint8_t> filtered(filteredRow);
        bool ok = true;
        for (int y = begin; y < end && ok; ++y) {
            subFilter(rows.row(y, scratch), rows.width(), channels, filtered.data());
            result.adler = adler32(result.adler, filtered.data(), uInt(filtered.size()));
            const bool lastRow = y + 1 == end;
            const int flush = !lastRow ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
            stream.next_in = filtered.data();
            stream.avail_in = uInt(filtered.size());
            while (true) {
                out.reserveRoom(kSlack);
                stream.next_out = out.end();
                stream.avail_out = uInt(std::min<std::size_t>(out.room(), 1u << 30));
                const int status = deflate(&stream, flush);
                out.commit(std::size_t(stream.next_out - out.end()));
                if (status == Z_STREAM_ERROR) {
                    ok = false;
                    break;
                }
                // Done with this row once deflate took it all and, when flushing, had room to spare.
                if (stream.avail_in == 0 && (flush == Z_NO_FLUSH || stream.avail_out > 0) &&
                    (flush != Z_FINISH || status == Z_STREAM_END))
                    break;
            }
        }
        if (ok && last)
            out.reserveRoom(4); // the stream's checksum goes here once every band is done
        if (ok)
            result.band = out.take();
    } catch (const std::bad_alloc&) {
        result.band.reset();
    }
    deflateEnd(&stream);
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
