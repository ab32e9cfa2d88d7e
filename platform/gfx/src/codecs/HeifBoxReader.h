#pragma once

// The reading of a HEIF file's boxes (HeifContainer.h), shared by the reader's two halves: the walk over
// the boxes, what libheif refuses of them, and where the items' data lies (HeifBoxReader.cpp); the items
// built from what they say (HeifContainer.cpp). Private to them.

#include "HeifContainer.h"
#include "HeifItemGraph.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gfx::codec {

namespace heif_box {

constexpr std::uint32_t fourcc(const char (&name)[5]) {
    return std::uint32_t(std::uint8_t(name[0])) << 24 | std::uint32_t(std::uint8_t(name[1])) << 16 |
           std::uint32_t(std::uint8_t(name[2])) << 8 | std::uint32_t(std::uint8_t(name[3]));
}

inline std::string nameOf(std::uint32_t type) {
    std::string name;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char(type >> shift & 0xff);
        name.push_back(c >= 0x20 && c < 0x7f ? c : '?');
    }
    return name;
}

// The brands of still pictures coded in HEVC, and in AV1.
inline constexpr std::uint32_t kHevcBrands[] = {fourcc("heic"), fourcc("heix"), fourcc("heim"),
                                                fourcc("heis"), fourcc("hevc"), fourcc("hevx"),
                                                fourcc("mif1"), fourcc("msf1")};
inline constexpr std::uint32_t kAv1Brands[] = {fourcc("avif"), fourcc("avis")};

// The header of a box: 8 bytes, 16 with a 64-bit size.
inline constexpr std::size_t kLargestBoxHeader = 16;
// The grid descriptor: version, flags, rows and columns less one, and the output size (16 or 32 bits).
inline constexpr std::size_t kLargestGridDescriptor = 12;
// The auxiliary types of an alpha plane.
inline constexpr std::string_view kAlphaTypes[] = {"urn:mpeg:hevc:2015:auxid:1",
                                                   "urn:mpeg:mpegB:cicp:systems:auxiliary:alpha"};

// Big-endian fields read from a span, refusing to go past its end.
class Fields {
public:
    explicit Fields(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    bool ok() const { return m_ok; }
    std::size_t left() const { return m_ok ? m_bytes.size() - m_at : 0; }
    std::size_t at() const { return m_at; }

    std::uint64_t uint(std::size_t bytes) {
        if (!m_ok || bytes > left()) {
            m_ok = false;
            return 0;
        }
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < bytes; ++i)
            value = value << 8 | m_bytes[m_at + i];
        m_at += bytes;
        return value;
    }
    std::uint8_t u8() { return std::uint8_t(uint(1)); }
    std::uint16_t u16() { return std::uint16_t(uint(2)); }
    std::uint32_t u32() { return std::uint32_t(uint(4)); }
    std::int32_t s32() { return std::int32_t(u32()); }
    std::uint64_t u64() { return uint(8); }
    void skip(std::size_t bytes) {
        if (bytes > left())
            m_ok = false;
        else
            m_at += bytes;
    }
    // A string ended by a zero byte (or by the end of the span).
    std::string_view text() {
        if (!m_ok)
            return {};
        const std::size_t start = m_at;
        while (m_at < m_bytes.size() && m_bytes[m_at] != 0)
            ++m_at;
        const std::string_view value(reinterpret_cast<const char*>(m_bytes.data()) + start, m_at - start);
        if (m_at < m_bytes.size())
            ++m_at;
        return value;
    }
    std::span<const std::uint8_t> rest() const {
        return m_ok ? m_bytes.subspan(m_at) : std::span<const std::uint8_t>{};
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_at{0};
    bool m_ok{true};
};

inline bool isAlphaType(std::string_view type) {
    return std::find(std::begin(kAlphaTypes), std::end(kAlphaTypes), type) != std::end(kAlphaTypes);
}

inline HeifContainer::Refusal undecodable(std::string why) {
    return {HeifContainer::Failure::Undecodable, std::move(why)};
}

inline HeifContainer::Refusal truncatedFile() {
    return {HeifContainer::Failure::Truncated, "is a truncated HEIF file"};
}

inline HeifContainer::Refusal tooLarge(std::uint64_t width, std::uint64_t height, std::string why) {
    return {HeifContainer::Failure::TooLarge, std::move(why), width, height};
}

inline std::string sizeText(std::uint64_t width, std::uint64_t height) {
    return std::to_string(width) + " × " + std::to_string(height);
}

// Where the children of a box libheif reads the children of start in its body (none for other boxes).
inline std::optional<std::size_t> childrenAt(std::uint32_t type, std::span<const std::uint8_t> body) {
    if (type == fourcc("dinf") || type == fourcc("iprp") || type == fourcc("ipco") || type == fourcc("grpl"))
        return 0;
    if (type == fourcc("meta"))
        return 4;
    if (type == fourcc("dref"))
        return 8;
    if (type == fourcc("iinf") && !body.empty())
        return body[0] == 0 ? 6 : 8;
    return std::nullopt;
}

inline bool withinPixels(std::uint64_t width, std::uint64_t height, std::uint64_t limit) {
    return width > 0 && height > 0 && width <= (1u << 30) && height <= (1u << 30) && width * height <= limit;
}

// The reading itself, with what the boxes said before it becomes items.
class HeifBoxReader {
public:
    struct Box {
        std::uint32_t type{0};
        std::span<const std::uint8_t> body;
    };

    // The boxes one after another in `bytes` (a parent's body); false when one does not fit in it.
    static bool childBoxes(std::span<const std::uint8_t> bytes, std::vector<Box>& out, std::size_t most) {
        out.clear();
        Fields fields(bytes);
        while (fields.left() > 0) {
            if (out.size() == most)
                return false;
            const std::size_t start = fields.at();
            std::uint64_t size = fields.u32();
            const std::uint32_t type = fields.u32();
            if (size == 1)
                size = fields.u64();
            else if (size == 0)
                size = bytes.size() - start;
            if (!fields.ok())
                return false;
            const std::size_t header = fields.at() - start;
            if (size < header || size - header > fields.left())
                return false;
            out.push_back({type, bytes.subspan(fields.at(), std::size_t(size - header))});
            fields.skip(std::size_t(size - header));
        }
        return true;
    }

    HeifBoxReader(std::uint64_t fileSize, const HeifContainer::ReadAt& readAt)
        : m_fileSize(fileSize), m_readAt(readAt) {}

    std::optional<HeifContainer> read(std::uint64_t maxPixelCount, HeifContainer::Refusal& refusal);

private:
    struct Entry {
        std::uint32_t type{0};
        bool protectedItem{false};
        // From `iloc`: 0 the file, 1 the `idat` box; the extents.
        bool located{false};
        int construction{0};
        std::vector<HeifContainer::Extent> extents;
        // From `ipma`: indices into the properties (1 first), in order.
        std::vector<std::uint16_t> properties;
    };
    using Reference = HeifItemReference;

    std::optional<HeifContainer::Refusal> readTopLevel(std::vector<std::uint8_t>& meta, bool& avif);
    std::optional<HeifContainer::Refusal> readMeta(std::span<const std::uint8_t> meta);
    // What libheif refuses a whole file for, from what readMeta read.
    std::optional<HeifContainer::Refusal> checkWholeFile() const;
    std::optional<HeifContainer::Refusal> readItemInfo(std::span<const std::uint8_t> body);
    bool readLocations(std::span<const std::uint8_t> body);
    bool readProperties(std::span<const std::uint8_t> body);
    bool readReferences(std::span<const std::uint8_t> body);
    // Whether the boxes libheif reads the children of nest deeper than it allows, from `box` at `depth`.
    bool nestsTooDeep(const Box& box, int depth) const;
    // Counts `count` more entries walked; false past kMaxEntries.
    bool walk(std::size_t count) {
        m_entriesWalked += count;
        return m_entriesWalked <= HeifContainer::kMaxEntries;
    }

    const Entry* entry(std::uint32_t id) const {
        const auto found = m_entries.find(id);
        return found == m_entries.end() ? nullptr : &found->second;
    }
    Entry* entry(std::uint32_t id) {
        const auto found = m_entries.find(id);
        return found == m_entries.end() ? nullptr : &found->second;
    }
    // The item's property of `type`, if it has one.
    const Box* property(const Entry& entry, std::uint32_t type) const {
        for (const auto index : entry.properties)
            if (m_properties[index - 1].type == type)
                return &m_properties[index - 1];
        return nullptr;
    }
    // The item's data (at most `most` bytes of it), or a refusal.
    std::optional<HeifContainer::Refusal> dataOf(const Entry& entry, std::size_t most,
                                                 std::vector<std::uint8_t>& out) const;
    std::optional<HeifContainer::Refusal> checkLocation(const Entry& entry) const;
    // Whether the coded item `item` (built from `entry`) starts as its decoder reads it: the first of its
    // NAL units, or (AV1) its sequence header, which gives the size it declares. A few KB of it are read.
    std::optional<HeifContainer::Refusal> checkCodedStart(const Entry& entry,
                                                          const HeifContainer::Item& item) const;
    // What an item is built as: a picture (grid or coded, with its alpha plane), a grid's tile (coded), or
    // a picture's alpha plane (grid or coded). So no chain of references is followed further than a
    // picture's alpha plane's tiles.
    enum class Role { Picture, Tile, Alpha };
    // Builds item `id` (and its tiles and alpha plane) into `container`, unless it is there already.
    std::optional<HeifContainer::Refusal> build(HeifContainer& container, std::uint32_t id, Role role);
    std::optional<HeifContainer::Refusal> buildGeometry(const Entry& entry, HeifContainer::Item& item) const;

    std::uint64_t m_fileSize;
    const HeifContainer::ReadAt& m_readAt;
    std::uint32_t m_primary{0};
    bool m_hasPrimary{false};
    std::map<std::uint32_t, Entry> m_entries;
    std::vector<Box> m_properties;
    std::vector<Reference> m_references;
    std::span<const std::uint8_t> m_idat;
    bool m_hasIdat{false};
    // Where the meta box's body starts in the file, and where the idat's body starts in it.
    std::uint64_t m_metaOffset{0};
    std::size_t m_idatInMeta{0};
    std::size_t m_referenceCount{0};
    std::size_t m_entriesWalked{0};
    // The meta box, header and all, in the file: no picture's data lies in it.
    std::uint64_t m_metaBoxStart{0};
    std::uint64_t m_metaBoxEnd{0};
};

} // namespace heif_box

} // namespace gfx::codec
