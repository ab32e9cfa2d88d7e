/*
 * Finds the picture size that HEVC and AV1 data declare about themselves, and checks that coded
 * data agrees with a given size, without decoding a picture. The configuration functions read the
 * hvcC and av1C records; the others read an item's data, either its head or the whole of it. They
 * split the bytes into NAL units or OBUs and hand sequence headers to hevcSequenceSize or
 * av1SequenceSize, which step through the fields with Bits. Nothing is kept between calls, and
 * malformed input ends in an empty optional or false.
 */
#include "HeifCodedSize.h"

#include <vector>

namespace gfx::codec {

namespace {

constexpr int kHevcSequenceParameterSet = 33;
constexpr int kHevcPictureParameterSet = 34;
constexpr int kAv1SequenceHeader = 1;
constexpr int kAv1TemporalDelimiter = 2;
constexpr int kAv1Metadata = 5;
constexpr int kAv1Padding = 15;

// Bits of a byte string, most significant first, refusing to read past its end.
class Bits {
public:
    explicit Bits(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    bool ok() const { return m_ok; }
    std::uint32_t read(int count) {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            if (m_at >= m_bytes.size() * 8) {
                m_ok = false;
                return 0;
            }
            // Bit 10, for example, lies in byte 1 at shift 7 - 2 = 5.
            value = value << 1 | ((m_bytes[m_at / 8] >> (7 - m_at % 8)) & 1);
            ++m_at;
        }
        return value;
    }
    void skip(std::size_t count) {
        // A skip that does not fit leaves the position where it was, so later reads can still
        // return bits, but from the wrong place. The failure stays in m_ok, so a parser can run
        // straight through and test ok() once before using its values.
        if (count > m_bytes.size() * 8 - std::min(m_at, m_bytes.size() * 8))
            m_ok = false;
        else
            m_at += count;
    }
    // Exp-Golomb, as HEVC codes its sizes; at most 32 leading zeros.
    std::uint32_t golomb() {
        int zeros = 0;
        while (m_ok && read(1) == 0)
            if (++zeros > 31) {
                m_ok = false;
                return 0;
            }
        // With n leading zeros the value is 2^n - 1 plus the next n bits: 00101 has two zeros,
        // then 01, giving 3 + 1 = 4. At 31 zeros the largest result is 2^32 - 2, which still fits
        // the return type.
        return std::uint32_t((std::uint64_t(1) << zeros) - 1 + read(zeros));
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_at{0};
    bool m_ok{true};
};

// A NAL unit's payload without its emulation prevention bytes (00 00 03).
std::vector<std::uint8_t> payloadOf(std::span<const std::uint8_t> nal) {
    std::vector<std::uint8_t> out;
    out.reserve(nal.size());
    int zeros = 0;
    for (const auto byte : nal) {
        // The count restarts after a dropped byte: 00 00 03 01 becomes 00 00 01. If the 3 were
        // kept, the fields after it would be read eight bits off.
        if (zeros >= 2 && byte == 3) {
            zeros = 0;
            continue;
        }
        zeros = byte == 0 ? zeros + 1 : 0;
        out.push_back(byte);
    }
    return out;
}

// The type is the six bits below the top bit of the first byte: 0x42 gives 33, a sequence
// parameter set. An empty unit gives -1, which matches no type.
int hevcNalType(std::span<const std::uint8_t> nal) {
    return nal.empty() ? -1 : (nal[0] >> 1) & 0x3f;
}

// An HEVC sequence parameter set's picture size, less its conformance window.
std::optional<HeifCodedSize> hevcSequenceSize(std::span<const std::uint8_t> nal) {
    const auto payload = payloadOf(nal);
    Bits bits(payload);
    bits.skip(16); // the NAL unit header
    bits.skip(4);  // sps_video_parameter_set_id
    // Three bits give at most 7, so the arrays of 8 below are not overrun.
    const int subLayers = int(bits.read(3));
    bits.skip(1);
    // profile_tier_level: the general profile and level, then each sub-layer's where present.
    bits.skip(88 + 8);
    bool profilePresent[8] = {}, levelPresent[8] = {};
    for (int i = 0; i < subLayers; ++i) {
        profilePresent[i] = bits.read(1);
        levelPresent[i] = bits.read(1);
    }
    // Flags and padding together fill 16 bits: with 2 sub-layers, 4 flag bits were read and 12 are
    // skipped. With none, neither is present.
    if (subLayers > 0)
        bits.skip(std::size_t(2 * (8 - subLayers)));
    for (int i = 0; i < subLayers; ++i)
        bits.skip((profilePresent[i] ? 88 : 0) + (levelPresent[i] ? 8 : 0));
    bits.golomb(); // sps_seq_parameter_set_id
    const std::uint32_t chroma = bits.golomb();
    bool separatePlanes = false;
    if (chroma == 3)
        separatePlanes = bits.read(1);
    const std::uint64_t width = bits.golomb(), height = bits.golomb();
    std::uint64_t left = 0, right = 0, top = 0, bottom = 0;
    if (bits.read(1)) {
        left = bits.golomb();
        right = bits.golomb();
        top = bits.golomb();
        bottom = bits.golomb();
    }
    if (!bits.ok() || chroma > 3)
        return std::nullopt;
    // The window's offsets count chroma samples, so they are scaled to luma: both ways for format
    // 1, across only for format 2. A 1920 by 1088 picture in format 1 with a bottom offset of 4
    // loses 2 * 4 rows and gives 1080.
    const std::uint64_t across = !separatePlanes && (chroma == 1 || chroma == 2) ? 2 : 1;
    const std::uint64_t down = !separatePlanes && chroma == 1 ? 2 : 1;
    // Keeps the unsigned subtraction below from wrapping or reaching zero. A coded width or height
    // of 0 is refused here too, since 0 >= 0.
    if (across * (left + right) >= width || down * (top + bottom) >= height)
        return std::nullopt;
    return HeifCodedSize{std::uint32_t(width - across * (left + right)),
                         std::uint32_t(height - down * (top + bottom))};
}

// Whether an HEVC picture parameter set names parameter sets within the ranges the coding allows.
bool hevcPictureSetParses(std::span<const std::uint8_t> nal) {
    const auto payload = payloadOf(nal);
    Bits bits(payload);
    bits.skip(16);
    const std::uint32_t picture = bits.golomb(), sequence = bits.golomb();
    return bits.ok() && picture <= 63 && sequence <= 15;
}

// Whether a NAL unit's two-byte header is one a decoder takes: the forbidden bit clear, the base layer, a
// temporal id.
bool hevcNalHeaderValid(std::span<const std::uint8_t> nal) {
    // The layer id straddles the two bytes: the lowest bit of the first and the top five of the
    // second. The last three bits hold the temporal id plus one, so 0 is not valid there.
    return nal.size() >= 2 && (nal[0] & 0x80) == 0 && (((nal[0] & 1) << 5) | (nal[1] >> 3)) == 0 &&
           (nal[1] & 7) != 0;
}

// leb128, as AV1 codes an OBU's size.
std::optional<std::uint64_t> leb128(std::span<const std::uint8_t> bytes, std::size_t& at) {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
        if (at >= bytes.size())
            return std::nullopt;
        const std::uint8_t byte = bytes[at++];
        // Seven bits per byte, lowest group first: 80 01 gives 0 + (1 << 7) = 128. Eight bytes at
        // most make 56 bits, so the shift stays within the value.
        value |= std::uint64_t(byte & 0x7f) << (7 * i);
        if (!(byte & 0x80))
            return value;
    }
    return std::nullopt;
}

// An AV1 sequence header OBU's payload: its largest frame.
std::optional<HeifCodedSize> av1SequenceSize(std::span<const std::uint8_t> payload) {
    Bits bits(payload);
    bits.skip(3); // seq_profile
    bits.skip(1); // still_picture
    const bool reduced = bits.read(1);
    if (reduced) {
        bits.skip(5); // seq_level_idx[0]
    } else {
        const bool timing = bits.read(1);
        bool decoderModel = false;
        int bufferDelayLength = 0;
        if (timing) {
            bits.skip(64);      // num_units_in_display_tick, time_scale
            if (bits.read(1)) { // equal_picture_interval: num_ticks_per_picture_minus_1, uvlc()
                // The number's value is not needed, only its length: after the first 1 bit come as
                // many bits as there were zeros before it.
                int zeros = 0;
                while (bits.ok() && bits.read(1) == 0)
                    if (++zeros >= 32)
                        return std::nullopt;
                bits.skip(std::size_t(zeros));
            }
            decoderModel = bits.read(1);
            if (decoderModel) {
                bufferDelayLength = int(bits.read(5)) + 1;
                bits.skip(32 + 5 + 5); // num_units_in_decoding_tick, the two lengths
            }
        }
        const bool initialDisplayDelay = bits.read(1);
        const int operatingPoints = int(bits.read(5)) + 1;
        for (int i = 0; i < operatingPoints; ++i) {
            bits.skip(12); // operating_point_idc
            const std::uint32_t level = bits.read(5);
            if (level > 7)
                bits.skip(1); // seq_tier
            // Two delays of bufferDelayLength bits each and a one-bit flag. The length comes from
            // the decoder model read above, so it is set whenever this is reached.
            if (decoderModel && bits.read(1))
                bits.skip(std::size_t(2 * bufferDelayLength + 1));
            if (initialDisplayDelay && bits.read(1))
                bits.skip(4);
        }
    }
    // The widths of both size fields come before the sizes, and each value is stored less one: a
    // field of 11 means 12 bits, and 4031 in them means 4032. At most 16 bits are read, so a side
    // is at most 65536.
    const int widthBits = int(bits.read(4)) + 1;
    const int heightBits = int(bits.read(4)) + 1;
    const std::uint64_t width = std::uint64_t(bits.read(widthBits)) + 1;
    const std::uint64_t height = std::uint64_t(bits.read(heightBits)) + 1;
    if (!bits.ok())
        return std::nullopt;
    return HeifCodedSize{std::uint32_t(width), std::uint32_t(height)};
}

// Calls `each` with every OBU's type and payload of `bytes`; false when they do not parse.
template <class Each> bool eachObu(std::span<const std::uint8_t> bytes, Each each) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::uint8_t header = bytes[at++];
        const int type = (header >> 3) & 15;
        if (header & 4) // extension header
            ++at;
        // An OBU without a size field runs to the end of the bytes. The extension byte may have
        // moved the position past the end, hence the min here and the check below.
        std::uint64_t size = bytes.size() - std::min(at, bytes.size());
        if (header & 2) {
            const auto declared = leb128(bytes, at);
            if (!declared)
                return false;
            size = *declared;
        }
        if (at > bytes.size() || size > bytes.size() - at)
            return false;
        // A false from the callback stops the walk and looks the same to the caller as broken
        // bytes.
        if (!each(type, bytes.subspan(at, std::size_t(size))))
            return false;
        at += std::size_t(size);
    }
    return true;
}

} // namespace

// Walks the arrays of parameter sets that follow the 23-byte head. An empty result means either a
// malformed record or one with no sequence parameter set; the caller can't tell which.
std::optional<HeifCodedSize> hevcConfigurationSize(std::span<const std::uint8_t> hvcC) {
    // NAL units of 3 length bytes are not a coding.
    if (hvcC.size() < 23 || (hvcC[21] & 3) == 2)
        return std::nullopt;
    std::optional<HeifCodedSize> size;
    std::size_t at = 23;
    const int arrays = hvcC[22];
    for (int a = 0; a < arrays; ++a) {
        if (at + 3 > hvcC.size())
            return std::nullopt;
        const int type = hvcC[at] & 0x3f;
        const int count = hvcC[at + 1] << 8 | hvcC[at + 2];
        at += 3;
        for (int n = 0; n < count; ++n) {
            if (at + 2 > hvcC.size())
                return std::nullopt;
            const std::size_t length = std::size_t(hvcC[at] << 8 | hvcC[at + 1]);
            at += 2;
            if (length > hvcC.size() - at)
                return std::nullopt;
            const auto nal = hvcC.subspan(at, length);
            at += length;
            if (!hevcNalHeaderValid(nal))
                return std::nullopt;
            // Goes by the unit's own type, so a picture parameter set is checked whichever array
            // it is in.
            if (hevcNalType(nal) == kHevcPictureParameterSet && !hevcPictureSetParses(nal))
                return std::nullopt;
            if (type != kHevcSequenceParameterSet || hevcNalType(nal) != kHevcSequenceParameterSet)
                continue;
            const auto found = hevcSequenceSize(nal);
            // Several sequence parameter sets are accepted only if they give the same size.
            if (!found || (size && !(*size == *found)))
                return std::nullopt;
            size = found;
        }
    }
    return size;
}

// An empty result has two meanings, told apart by carries, which must not be null: false when the
// record parses but holds no sequence header, true when it is malformed or its headers are
// unreadable or disagree.
std::optional<HeifCodedSize> av1ConfigurationSize(std::span<const std::uint8_t> av1C, bool* carries) {
    // A configuration that is not one (its marker and version not 1, its OBUs broken) says nothing of a
    // size: it is taken as one that does not give it.
    *carries = true;
    if (av1C.size() < 4 || av1C[0] != 0x81)
        return std::nullopt;
    *carries = false;
    std::optional<HeifCodedSize> size;
    bool consistent = true;
    const bool parsed = eachObu(av1C.subspan(4), [&](int type, std::span<const std::uint8_t> payload) {
        if (type != kAv1SequenceHeader)
            return true;
        *carries = true;
        const auto found = av1SequenceSize(payload);
        consistent = consistent && found && (!size || *size == *found);
        size = found;
        return consistent;
    });
    if (!parsed || !consistent) {
        *carries = true;
        return std::nullopt;
    }
    return size;
}

// Looks only at the first NAL unit's length and header. The length must be no less than the head's
// size, since the subtraction below is unsigned.
bool hevcDataStarts(std::span<const std::uint8_t> head, std::uint64_t length,
                    std::span<const std::uint8_t> hvcC) {
    if (hvcC.size() < 22)
        return false;
    const std::size_t lengthBytes = std::size_t(hvcC[21] & 3) + 1;
    if (lengthBytes == 3 || head.size() < lengthBytes + 2)
        return false;
    std::uint64_t first = 0;
    for (std::size_t i = 0; i < lengthBytes; ++i)
        first = first << 8 | head[i];
    // The unit must fit the whole item, not the head: with 4 length bytes and 1000 bytes of data,
    // up to 996 is accepted.
    return first >= 2 && first <= length - lengthBytes && hevcNalHeaderValid(head.subspan(lengthBytes));
}

// Stops at the first sequence header, which must lie wholly in the head together with what
// precedes it.
std::optional<HeifCodedSize> av1DataSize(std::span<const std::uint8_t> head) {
    std::size_t at = 0;
    while (at < head.size()) {
        const std::uint8_t header = head[at++];
        const int type = (header >> 3) & 15;
        // The forbidden bit clear; each OBU of an item's data says its size.
        if ((header & 0x80) || !(header & 2))
            return std::nullopt;
        if (header & 4)
            ++at;
        const auto size = leb128(head, at);
        if (!size || at > head.size() || *size > head.size() - at)
            return std::nullopt;
        if (type == kAv1SequenceHeader)
            return av1SequenceSize(head.subspan(at, std::size_t(*size)));
        // Only these types may precede the sequence header; anything else ends the search without
        // a size.
        if (type != kAv1TemporalDelimiter && type != kAv1Metadata && type != kAv1Padding)
            return std::nullopt;
        at += std::size_t(*size);
    }
    return std::nullopt;
}

// Needs the item's whole data, as a unit cut short fails. Data with no sequence parameter set
// passes, since it then says nothing against the size.
bool hevcDataKeepsSize(std::span<const std::uint8_t> data, std::span<const std::uint8_t> hvcC,
                       HeifCodedSize size) {
    if (hvcC.size() < 22)
        return false;
    const std::size_t lengthBytes = std::size_t(hvcC[21] & 3) + 1;
    if (lengthBytes == 3)
        return false;
    std::size_t at = 0;
    while (at < data.size()) {
        if (lengthBytes > data.size() - at)
            return false;
        std::size_t length = 0;
        for (std::size_t i = 0; i < lengthBytes; ++i)
            length = length << 8 | data[at + i];
        at += lengthBytes;
        if (length > data.size() - at)
            return false;
        const auto nal = data.subspan(at, length);
        at += length;
        if (hevcNalType(nal) != kHevcSequenceParameterSet)
            continue;
        const auto found = hevcSequenceSize(nal);
        if (!found || !(*found == size))
            return false;
    }
    return true;
}

// Unlike the HEVC check, this requires at least one sequence header in the data, so empty data
// fails.
bool av1DataKeepsSize(std::span<const std::uint8_t> data, HeifCodedSize size) {
    bool carries = false;
    const bool kept = eachObu(data, [&](int type, std::span<const std::uint8_t> payload) {
        if (type != kAv1SequenceHeader)
            return true;
        carries = true;
        const auto found = av1SequenceSize(payload);
        return found && *found == size;
    });
    return kept && carries;
}

} // namespace gfx::codec
