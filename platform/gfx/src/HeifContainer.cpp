/*
 * Reads the boxes of a HEIF or AVIF file into items that say where the coded data lies and how to
 * show it, without decoding pixels. HeifContainer::read runs a HeifBoxReader, which walks the top
 * level, loads the meta box, fills tables of entries, properties and references, and builds the
 * primary picture with its tiles and alpha plane, then the thumbnails and the Exif extent. Those
 * tables hold spans into the meta bytes, which live as long as HeifBoxReader::read runs. Problems
 * travel as a Refusal; checkCodedData later compares the coded data with the declared sizes.
 */
#include "HeifContainer.h"

#include "HeifCodedSize.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

namespace gfx::codec {

namespace {

// Packs four characters with the first in the top byte, as a big-endian u32 reads them: "ftyp"
// becomes 0x66747970. The casts to uint8_t keep a negative char from spreading its sign over the
// other bytes.
constexpr std::uint32_t fourcc(const char (&name)[5]) {
    return std::uint32_t(std::uint8_t(name[0])) << 24 | std::uint32_t(std::uint8_t(name[1])) << 16 |
           std::uint32_t(std::uint8_t(name[2])) << 8 | std::uint32_t(std::uint8_t(name[3]));
}

// Turns a type back into text for messages, so 0x68766331 gives "hvc1". The value comes from the
// file and may hold anything, so bytes outside printable ASCII become '?'.
std::string nameOf(std::uint32_t type) {
    std::string name;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char(type >> shift & 0xff);
        name.push_back(c >= 0x20 && c < 0x7f ? c : '?');
    }
    return name;
}

// The brands of still pictures coded in HEVC, and in AV1.
constexpr std::uint32_t kHevcBrands[] = {fourcc("heic"), fourcc("heix"), fourcc("heim"), fourcc("heis"),
                                         fourcc("hevc"), fourcc("hevx"), fourcc("mif1"), fourcc("msf1")};
constexpr std::uint32_t kAv1Brands[] = {fourcc("avif"), fourcc("avis")};

// The header of a box: 8 bytes, 16 with a 64-bit size.
constexpr std::size_t kLargestBoxHeader = 16;
// The grid descriptor: version, flags, rows and columns less one, and the output size (16 or 32 bits).
constexpr std::size_t kLargestGridDescriptor = 12;
// The auxiliary types of an alpha plane.
constexpr std::string_view kAlphaTypes[] = {"urn:mpeg:hevc:2015:auxid:1",
                                            "urn:mpeg:mpegB:cicp:systems:auxiliary:alpha"};

// Big-endian fields read from a span, refusing to go past its end.
class Fields {
public:
    // Failure is sticky: after one read past the end, later reads return 0 and ok() stays false. A
    // caller can therefore read several fields in a row and test ok() once, but must do so before
    // relying on the values. The bytes are not owned.
    explicit Fields(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    bool ok() const { return m_ok; }
    // Gives 0 after a failure, so a loop that runs while something is left also ends on broken
    // input.
    std::size_t left() const { return m_ok ? m_bytes.size() - m_at : 0; }
    std::size_t at() const { return m_at; }

    // Reads up to 8 bytes, so 0x01 0x2C gives 300. Zero bytes give 0 without failing, which
    // readLocations relies on for fields whose declared size is 0.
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
    // A skip that is too long marks the failure and leaves the position where it was.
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
        // The view points into the span's own bytes. The closing zero is stepped over but is not
        // part of the result.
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
    // Never goes beyond m_bytes.size(), which keeps the subtraction in left() from wrapping.
    std::size_t m_at{0};
    bool m_ok{true};
};

bool isAlphaType(std::string_view type) {
    return std::find(std::begin(kAlphaTypes), std::end(kAlphaTypes), type) != std::end(kAlphaTypes);
}

HeifContainer::Refusal undecodable(std::string why) {
    return {HeifContainer::Failure::Undecodable, std::move(why)};
}

HeifContainer::Refusal truncatedFile() {
    return {HeifContainer::Failure::Truncated, "is a truncated HEIF file"};
}

// Carries the size as numbers beside the message, so a caller need not parse the text.
HeifContainer::Refusal tooLarge(std::uint64_t width, std::uint64_t height, std::string why) {
    return {HeifContainer::Failure::TooLarge, std::move(why), width, height};
}

std::string sizeText(std::uint64_t width, std::uint64_t height) {
    return std::to_string(width) + " × " + std::to_string(height);
}

// Holding each side to 2^30 keeps the product within 2^60, so the multiplication cannot wrap
// before it meets the limit. An empty picture fails as well.
bool withinPixels(std::uint64_t width, std::uint64_t height, std::uint64_t limit) {
    return width > 0 && height > 0 && width <= (1u << 30) && height <= (1u << 30) && width * height <= limit;
}

} // namespace

// The reading itself, with what the boxes said before it becomes items.
class HeifBoxReader {
public:
    // The body is a view into the bytes the box was found in, without its header, and is valid no
    // longer than they are.
    struct Box {
        std::uint32_t type{0};
        std::span<const std::uint8_t> body;
    };

    // The boxes one after another in `bytes` (a parent's body); false when one does not fit in it.
    static bool childBoxes(std::span<const std::uint8_t> bytes, std::vector<Box>& out, std::size_t most) {
        // Each turn takes one header and its body: a size of 24 with an 8-byte header leaves a
        // body of 16 bytes. A size of 1 means a 64-bit size follows the type, and 0 means the box
        // runs to the end of its parent. Stray bytes too few for a header make the whole list
        // fail, as does one box more than `most`.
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
            // The first test keeps size - header from wrapping. It also means that each box takes
            // up at least its header, so the loop moves forward even on empty boxes.
            if (size < header || size - header > fields.left())
                return false;
            out.push_back({type, bytes.subspan(fields.at(), std::size_t(size - header))});
            fields.skip(std::size_t(size - header));
        }
        return true;
    }

    // Keeps a reference to readAt, which must outlive the reader.
    HeifBoxReader(std::uint64_t fileSize, const HeifContainer::ReadAt& readAt)
        : m_fileSize(fileSize), m_readAt(readAt) {}

    std::optional<HeifContainer> read(std::uint64_t maxPixelCount, HeifContainer::Refusal& refusal);

private:
    struct Entry {
        std::uint32_t type{0};
        bool protectedItem{false};
        // From `iloc`: 0 the file, 1 the `idat` box; the extents.
        bool located{false};
        // readLocations also stores two values of its own: -1 for data that lies elsewhere and -2
        // for a base beyond the end of the file. checkLocation turns both into refusals.
        int construction{0};
        std::vector<HeifContainer::Extent> extents;
        // From `ipma`: indices into the properties (1 first), in order.
        std::vector<std::uint16_t> properties;
    };
    // The direction depends on the type. A grid is the `from` of a dimg reference and its tiles
    // are the `to`, whereas a thumbnail, an alpha plane or an Exif item is the `from` and the
    // picture it belongs to is among the `to`.
    struct Reference {
        std::uint32_t type{0};
        std::uint32_t from{0};
        std::vector<std::uint32_t> to;
    };

    std::optional<HeifContainer::Refusal> readTopLevel(std::vector<std::uint8_t>& meta, bool& avif);
    std::optional<HeifContainer::Refusal> readMeta(std::span<const std::uint8_t> meta);
    bool readItemInfo(std::span<const std::uint8_t> body);
    bool readLocations(std::span<const std::uint8_t> body);
    bool readProperties(std::span<const std::uint8_t> body);
    bool readReferences(std::span<const std::uint8_t> body);

    // Null for an item the item table does not name. The pointer stays valid while other entries
    // are added, as a map does not move its nodes.
    Entry* entry(std::uint32_t id) {
        const auto found = m_entries.find(id);
        return found == m_entries.end() ? nullptr : &found->second;
    }
    // The item's property of `type`, if it has one.
    const Box* property(const Entry& entry, std::uint32_t type) const {
        // Indices count from 1, hence the minus one. When the item has several properties of the
        // type, the first associated one wins.
        for (const auto index : entry.properties)
            if (m_properties[index - 1].type == type)
                return &m_properties[index - 1];
        return nullptr;
    }
    // The item's data (at most `most` bytes of it), or a refusal.
    std::optional<HeifContainer::Refusal> dataOf(const Entry& entry, std::size_t most,
                                                 std::vector<std::uint8_t>& out) const;
    std::optional<HeifContainer::Refusal> checkLocation(const Entry& entry) const;
    // What an item is built as: a picture (grid or coded, with its alpha plane), a grid's tile (coded), or
    // a picture's alpha plane (grid or coded). So no chain of references is followed further than a
    // picture's alpha plane's tiles.
    enum class Role { Picture, Tile, Alpha };
    // Builds item `id` (and its tiles and alpha plane) into `container`, unless it is there already.
    std::optional<HeifContainer::Refusal> build(HeifContainer& container, std::uint32_t id, Role role);
    std::optional<HeifContainer::Refusal> buildGeometry(const Entry& entry, HeifContainer::Item& item) const;

    std::uint64_t m_fileSize;
    const HeifContainer::ReadAt& m_readAt;
    // Means something only once m_hasPrimary is set, because 0 is also what a failed read leaves
    // here.
    std::uint32_t m_primary{0};
    bool m_hasPrimary{false};
    // Entries are created by readItemInfo alone; the other boxes add to those that exist and pass
    // over ids they do not find.
    std::map<std::uint32_t, Entry> m_entries;
    // In the order of the file, since the associations refer to properties by position.
    std::vector<Box> m_properties;
    std::vector<Reference> m_references;
    // A view into the meta bytes, like the bodies in m_properties.
    std::span<const std::uint8_t> m_idat;
    bool m_hasIdat{false};
    // Where the meta box's body starts in the file, and where the idat's body starts in it.
    std::uint64_t m_metaOffset{0};
    std::size_t m_idatInMeta{0};
    // The targets of all references together, so that many small references cannot get round the
    // limit on one.
    std::size_t m_referenceCount{0};
};

// Accepts a file when its ftyp box names a brand from either list. The box holds its size at byte
// 0, the major brand at 8, the minor version at 12 and the compatible brands from 16 on. `head`
// may be shorter than the box, in which case the brands beyond it go unseen. `avif` is written
// once the brands have been gone through, so the early returns leave it untouched.
bool HeifContainer::sniff(std::span<const std::uint8_t> head, bool* avif) {
    if (head.size() < 12 || std::memcmp(head.data() + 4, "ftyp", 4) != 0)
        return false;
    Fields fields(head);
    const std::uint32_t size = fields.u32();
    fields.skip(4);
    // Also turns away the special sizes 0 and 1, which are not interpreted here.
    if (size < 16)
        return false;
    // The major brand, then (after the minor version) the compatible ones, as far as the head holds them.
    bool hevc = false, av1 = false;
    auto take = [&](std::uint32_t brand) {
        hevc =
            hevc || std::find(std::begin(kHevcBrands), std::end(kHevcBrands), brand) != std::end(kHevcBrands);
        av1 = av1 || std::find(std::begin(kAv1Brands), std::end(kAv1Brands), brand) != std::end(kAv1Brands);
    };
    take(fields.u32());
    // With a head of just 12 bytes this skip fails, left() becomes 0 and the major brand decides
    // alone.
    fields.skip(4);
    // Bounded both by the box's size and by the bytes at hand: a size of 24 takes the brands at 16
    // and 20 and stops.
    for (std::size_t at = 16; at + 4 <= size && fields.left() >= 4; at += 4)
        take(fields.u32());
    // One AV1 brand is enough, even beside brands of the other list: general ones such as mif1
    // also appear in AVIF files.
    if (avif)
        *avif = av1;
    return hevc || av1;
}

// Hops from box to box by their sizes, reading just the header of most, so large media data is
// never loaded. The ftyp and meta boxes are the two whose contents are read, and the meta body is
// left in `meta` for readMeta.
std::optional<HeifContainer::Refusal> HeifBoxReader::readTopLevel(std::vector<std::uint8_t>& meta,
                                                                  bool& avif) {
    std::vector<std::uint8_t> header;
    std::uint64_t offset = 0;
    bool sawMeta = false;
    for (std::size_t count = 0; offset < m_fileSize; ++count) {
        if (count == HeifContainer::kMaxTopLevelBoxes)
            return undecodable("has more than " + std::to_string(HeifContainer::kMaxTopLevelBoxes) +
                               " boxes at its top level");
        // Near the end of the file fewer than 16 bytes may come back. That is no error in itself:
        // an 8-byte box at the very end still parses, and Fields fails only if the header needed
        // more.
        if (!m_readAt(offset, kLargestBoxHeader, header))
            return undecodable("cannot be read");
        Fields fields(header);
        std::uint64_t size = fields.u32();
        const std::uint32_t type = fields.u32();
        if (size == 1)
            size = fields.u64();
        else if (size == 0)
            size = m_fileSize - offset;
        if (!fields.ok())
            return truncatedFile();
        const std::size_t headerBytes = fields.at();
        // Together with the next test this keeps the walk sound: the offset advances by at least a
        // header each time and never passes the file size, so m_fileSize - offset cannot wrap.
        if (size < headerBytes)
            return undecodable("has a broken box at its top level");
        if (size > m_fileSize - offset)
            return truncatedFile();
        if (count == 0) {
            // The file type comes first, and names an image brand.
            std::vector<std::uint8_t> ftyp;
            // The size is capped before the read, so a false size cannot cause a large allocation.
            // sniff reads the size again from the box's first four bytes, so an ftyp box that uses
            // the special sizes 0 or 1 is refused.
            if (type != fourcc("ftyp") || size > 4096 || !m_readAt(offset, std::size_t(size), ftyp) ||
                !HeifContainer::sniff(ftyp, &avif))
                return undecodable("is not a HEIF picture");
        } else if (type == fourcc("meta")) {
            if (sawMeta)
                return undecodable("has two meta boxes");
            sawMeta = true;
            if (size - headerBytes > HeifContainer::kMaxMetaBytes)
                return undecodable("has a meta box of more than " +
                                   std::to_string(HeifContainer::kMaxMetaBytes) + " bytes");
            // The read may succeed and still come back short, so the length is compared too.
            if (!m_readAt(offset + headerBytes, std::size_t(size - headerBytes), meta) ||
                meta.size() != size - headerBytes)
                return undecodable("cannot be read");
            // Needed in build(), where offsets into the idat box are turned into offsets into the
            // file.
            m_metaOffset = offset + headerBytes;
        }
        offset += size;
    }
    if (!sawMeta)
        return undecodable("has no meta box");
    return std::nullopt;
}

// Fills m_entries with the type and protection of each item. The declared count is checked against
// the limit but does not drive the loop, which goes by the boxes actually present.
bool HeifBoxReader::readItemInfo(std::span<const std::uint8_t> body) {
    Fields fields(body);
    const std::uint8_t version = fields.u8();
    fields.skip(3);
    const std::uint32_t count = version == 0 ? fields.u16() : fields.u32();
    if (!fields.ok() || count > HeifContainer::kMaxItems)
        return false;
    std::vector<Box> entries;
    if (!childBoxes(fields.rest(), entries, HeifContainer::kMaxItems))
        return false;
    for (const Box& box : entries) {
        if (box.type != fourcc("infe"))
            continue;
        Fields infe(box.body);
        const std::uint8_t entryVersion = infe.u8();
        infe.skip(3);
        // Versions 0 and 1 name no item type: they describe files, not pictures.
        if (entryVersion < 2)
            continue;
        // Version 2 has 16-bit ids, later versions 32-bit ones.
        const std::uint32_t id = entryVersion == 2 ? infe.u16() : infe.u32();
        const std::uint16_t protection = infe.u16();
        const std::uint32_t type = infe.u32();
        if (!infe.ok())
            return false;
        // An id that occurs again overwrites the type and protection stored before, without adding
        // an entry.
        Entry& item = m_entries[id];
        item.type = type;
        item.protectedItem = protection != 0;
    }
    // The limit applies to the whole table, so it also holds when a meta box has several item
    // tables.
    return m_entries.size() <= HeifContainer::kMaxItems;
}

// Records where each item's bytes lie, but judges little: an unusable place is kept as such and
// refused by checkLocation when the item is needed. An odd item that nothing uses therefore does
// not spoil the file.
bool HeifBoxReader::readLocations(std::span<const std::uint8_t> body) {
    Fields fields(body);
    const std::uint8_t version = fields.u8();
    fields.skip(3);
    const std::uint8_t sizes = fields.u8();
    const std::uint8_t more = fields.u8();
    // Two field widths share a byte, in bytes: 0x48 means 4-byte offsets and 8-byte lengths. A
    // width of 0 leaves the field out, and it then reads as 0.
    const std::size_t offsetSize = sizes >> 4, lengthSize = sizes & 15, baseOffsetSize = more >> 4;
    // The low half of the second byte has a meaning in versions 1 and 2 alone; otherwise it is
    // ignored rather than checked.
    const std::size_t indexSize = version == 1 || version == 2 ? more & 15 : 0;
    auto valid = [](std::size_t size) { return size == 0 || size == 4 || size == 8; };
    if (version > 2 || !valid(offsetSize) || !valid(lengthSize) || !valid(baseOffsetSize) ||
        !valid(indexSize))
        return false;
    const std::uint32_t count = version < 2 ? fields.u16() : fields.u32();
    if (!fields.ok() || count > HeifContainer::kMaxItems)
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t id = version < 2 ? fields.u16() : fields.u32();
        int construction = 0;
        // Version 0 has no such field, and its data lies in the file.
        if (version >= 1)
            construction = fields.u16() & 15;
        const std::uint16_t dataReference = fields.u16();
        const std::uint64_t base = fields.uint(baseOffsetSize);
        const std::uint16_t extentCount = fields.u16();
        if (!fields.ok())
            return false;
        std::vector<HeifContainer::Extent> extents;
        for (std::uint16_t e = 0; e < extentCount; ++e) {
            fields.skip(indexSize);
            const std::uint64_t offset = fields.uint(offsetSize);
            const std::uint64_t length = fields.uint(lengthSize);
            if (!fields.ok())
                return false;
            // Keeps one extent more than the limit allows, so that checkLocation can see there
            // were too many. The rest are still read, to reach the next item, but take no memory.
            if (extents.size() <= HeifContainer::kMaxExtentsPerItem)
                extents.push_back({base + offset, length});
        }
        // Looked up after the item's fields have been read, because even an unknown item has to be
        // passed over in full.
        Entry* item = entry(id);
        if (!item)
            continue; // data of an item iinf does not name
        item->located = true;
        // Data in another file, or in another item, is not read: marked as a construction we do not take.
        item->construction = dataReference != 0 ? -1 : construction;
        // A repeated location for the same item replaces the earlier one.
        item->extents = std::move(extents);
        // Kept as -2 for data in the file, so that checkLocation can call the file truncated;
        // otherwise it counts as data that lies elsewhere.
        if (base > m_fileSize)
            item->construction = construction == 0 ? -2 : -1;
    }
    return true;
}

// Works in two passes, because an association box may stand before the properties it points to,
// and its indices can be checked only once their number is known.
bool HeifBoxReader::readProperties(std::span<const std::uint8_t> body) {
    std::vector<Box> children;
    if (!childBoxes(body, children, 16))
        return false;
    bool sawContainer = false;
    std::vector<std::span<const std::uint8_t>> associations;
    for (const Box& child : children) {
        if (child.type == fourcc("ipco")) {
            if (sawContainer || !childBoxes(child.body, m_properties, HeifContainer::kMaxProperties))
                return false;
            sawContainer = true;
        } else if (child.type == fourcc("ipma")) {
            associations.push_back(child.body);
        }
    }
    for (const auto& ipma : associations) {
        Fields fields(ipma);
        const std::uint8_t version = fields.u8();
        fields.skip(2);
        // The low flag bit selects two-byte associations. The mask then takes off the top bit,
        // which marks a property as essential and is not part of the index: the byte 0x83 names
        // property 3.
        const bool wide = fields.u8() & 1;
        const std::uint32_t count = fields.u32();
        if (!fields.ok() || count > HeifContainer::kMaxItems)
            return false;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t id = version < 1 ? fields.u16() : fields.u32();
            const std::uint8_t associated = fields.u8();
            Entry* item = entry(id);
            for (std::uint8_t a = 0; a < associated; ++a) {
                const std::uint16_t index = wide ? fields.u16() & 0x7fff : fields.u8() & 0x7f;
                // An index past the last property fails the box, since property() and
                // buildGeometry() use it without a check of their own. Index 0 stands for no
                // property and is dropped below.
                if (!fields.ok() || index > m_properties.size())
                    return false;
                // The order is kept, because buildGeometry applies the transformations in it.
                if (item && index > 0)
                    item->properties.push_back(index);
            }
            if (!fields.ok())
                return false;
        }
    }
    return true;
}

// Each child box is one reference: its type says what kind, and its body holds the source id, a
// count and the target ids.
bool HeifBoxReader::readReferences(std::span<const std::uint8_t> body) {
    Fields fields(body);
    const std::uint8_t version = fields.u8();
    fields.skip(3);
    std::vector<Box> children;
    if (!fields.ok() || !childBoxes(fields.rest(), children, HeifContainer::kMaxItems * 2))
        return false;
    // The version sets the width of source and target ids alike, but the count stays 16 bits.
    const std::size_t idBytes = version == 0 ? 2 : 4;
    for (const Box& child : children) {
        Fields reference(child.body);
        Reference out;
        out.type = child.type;
        out.from = std::uint32_t(reference.uint(idBytes));
        const std::uint16_t count = reference.u16();
        // The targets are known to be present before memory is reserved for them, so the loop
        // below cannot fail.
        if (!reference.ok() || reference.left() < count * idBytes)
            return false;
        m_referenceCount += count;
        if (m_referenceCount > HeifContainer::kMaxItems * 2)
            return false;
        out.to.reserve(count);
        for (std::uint16_t i = 0; i < count; ++i)
            out.to.push_back(std::uint32_t(reference.uint(idBytes)));
        m_references.push_back(std::move(out));
    }
    return true;
}

// Goes over the children three times, because their order in the file is not fixed: first the
// boxes that stand alone, then the item table, then those that add to its items. Were locations
// read before the table, they would be dropped as belonging to unknown items.
std::optional<HeifContainer::Refusal> HeifBoxReader::readMeta(std::span<const std::uint8_t> meta) {
    Fields fields(meta);
    fields.skip(4); // version and flags
    std::vector<Box> children;
    if (!fields.ok() || !childBoxes(fields.rest(), children, 64))
        return undecodable("has a broken meta box");
    bool picture = false;
    for (const Box& child : children) {
        if (child.type == fourcc("hdlr")) {
            Fields handler(child.body);
            // Passes over version, flags and a 4-byte field to reach the handler type, which must
            // be pict.
            handler.skip(8);
            picture = handler.u32() == fourcc("pict") && handler.ok();
        } else if (child.type == fourcc("pitm")) {
            Fields primary(child.body);
            const std::uint8_t version = primary.u8();
            primary.skip(3);
            m_primary = version == 0 ? primary.u16() : primary.u32();
            m_hasPrimary = primary.ok();
        } else if (child.type == fourcc("idat")) {
            m_idat = child.body;
            m_hasIdat = true;
            // Works because the child's body points into the same buffer as `meta`; the difference
            // is the idat body's offset in it.
            m_idatInMeta = std::size_t(child.body.data() - meta.data());
        }
    }
    if (!picture)
        return undecodable("is not a HEIF picture");
    // The item table first: the other boxes speak of its items.
    for (const Box& child : children)
        if (child.type == fourcc("iinf") && !readItemInfo(child.body))
            return undecodable("has a broken item table");
    for (const Box& child : children) {
        bool read = true;
        if (child.type == fourcc("iloc"))
            read = readLocations(child.body);
        else if (child.type == fourcc("iprp"))
            read = readProperties(child.body);
        else if (child.type == fourcc("iref"))
            read = readReferences(child.body);
        if (!read)
            return undecodable("has a broken " + nameOf(child.type) + " box");
    }
    // The primary id has to be in the item table too, so an id that no entry describes is refused
    // here.
    if (!m_hasPrimary || !entry(m_primary))
        return undecodable("names no primary picture");
    return std::nullopt;
}

// Decides whether an item's extents can be read, and must pass before they are used: dataOf and
// build take offsets from them without further checks. The ends are measured against the file or
// the idat box, depending on the construction.
std::optional<HeifContainer::Refusal> HeifBoxReader::checkLocation(const Entry& item) const {
    if (!item.located || item.extents.empty())
        return undecodable("has a picture without data");
    // Tested before the general case below, which would otherwise report a cut-off file as data
    // that lies elsewhere.
    if (item.construction == -2)
        return truncatedFile();
    if (item.construction != 0 && item.construction != 1)
        return undecodable("has a picture whose data lies elsewhere");
    if (item.extents.size() > HeifContainer::kMaxExtentsPerItem)
        return undecodable("has a picture in more than " + std::to_string(HeifContainer::kMaxExtentsPerItem) +
                           " pieces");
    const std::uint64_t end = item.construction == 0 ? m_fileSize : m_idat.size();
    if (item.construction == 1 && !m_hasIdat)
        return undecodable("has a picture whose data lies elsewhere");
    for (const auto& extent : item.extents) {
        // A length of 0 means "to the end": not what a picture's encoder writes.
        if (extent.length == 0)
            return undecodable("has a picture without data");
        // Written with a subtraction because offset + length could wrap. With an end of 1000 and
        // an offset of 900, a length of 100 passes and 101 does not.
        if (extent.offset > end || extent.length > end - extent.offset)
            return item.construction == 0 ? truncatedFile() : undecodable("has a broken idat box");
    }
    return std::nullopt;
}

// Joins the extents in order and cuts the last one to fit: with `most` 12 and extents of 8 and 20
// bytes it reads 8, then 4, and stops. An item shorter than `most` is no failure, so the caller
// has to check what it got.
std::optional<HeifContainer::Refusal> HeifBoxReader::dataOf(const Entry& item, std::size_t most,
                                                            std::vector<std::uint8_t>& out) const {
    if (auto refusal = checkLocation(item))
        return refusal;
    out.clear();
    std::vector<std::uint8_t> piece;
    for (const auto& extent : item.extents) {
        // Pieces are cut to the room left, so out never exceeds `most` and the subtraction cannot
        // wrap.
        const std::size_t count = std::size_t(std::min<std::uint64_t>(extent.length, most - out.size()));
        if (item.construction == 1) {
            const auto bytes = m_idat.subspan(std::size_t(extent.offset), count);
            out.insert(out.end(), bytes.begin(), bytes.end());
        } else {
            // A short read is refused, as later pieces would otherwise land at the wrong place.
            if (!m_readAt(extent.offset, count, piece) || piece.size() != count)
                return undecodable("cannot be read");
            out.insert(out.end(), piece.begin(), piece.end());
        }
        if (out.size() == most)
            break;
    }
    return std::nullopt;
}

// Works out how the displayed picture maps back to the stored one: displayed (x, y) lies at stored
// (x0 + xx·x + xy·y, y0 + yx·x + yy·y). The properties are applied in the item's order, and each
// one acts on the picture as the ones before it left it, so a crop after a turn differs from a
// turn after a crop. Needs the stored size to be set.
std::optional<HeifContainer::Refusal> HeifBoxReader::buildGeometry(const Entry& entry,
                                                                   HeifContainer::Item& item) const {
    HeifContainer::Geometry geometry;
    geometry.width = item.storedWidth;
    geometry.height = item.storedHeight;
    for (const auto index : entry.properties) {
        const Box& box = m_properties[index - 1];
        Fields fields(box.body);
        // The size before this property is applied, in signed 64 bits because the products below
        // may be negative.
        const std::int64_t width = geometry.width, height = geometry.height;
        if (box.type == fourcc("irot")) {
            const int turns = fields.u8() & 3;
            if (!fields.ok())
                return undecodable("has a broken irot box");
            // Each a quarter turn anticlockwise: the displayed (x, y) is the turned picture's (w − 1 − y, x).
            for (int turn = 0; turn < turns; ++turn) {
                // From a plain 4 × 3 picture one turn gives 3 × 4 with x0 = 3, xx = 0, xy = -1, yx
                // = 1, yy = 0: the displayed top left corner is the stored top right one. The new
                // values are computed from the old ones in a single assignment, since several of
                // them change places.
                const std::int64_t w = geometry.width;
                geometry = {geometry.height,
                            geometry.width,
                            geometry.x0 + geometry.xx * (w - 1),
                            geometry.y0 + geometry.yx * (w - 1),
                            geometry.xy,
                            -geometry.xx,
                            geometry.yy,
                            -geometry.yx};
            }
        } else if (box.type == fourcc("imir")) {
            // 0 exchanges top and bottom, 1 left and right: as the format's amended text has it, and as
            // phones and libheif write and read it (the first text's "vertical axis" was read both ways).
            const bool leftToRight = fields.u8() & 1;
            if (!fields.ok())
                return undecodable("has a broken imir box");
            if (!leftToRight) { // top to bottom
                // The origin moves to the far edge before the axis is reversed, because the move
                // uses the old direction. In an unturned picture 3 rows high, y0 becomes 2 and yy
                // becomes -1, so row 0 shows stored row 2.
                geometry.x0 += geometry.xy * (height - 1);
                geometry.y0 += geometry.yy * (height - 1);
                geometry.xy = -geometry.xy;
                geometry.yy = -geometry.yy;
            } else { // left to right
                geometry.x0 += geometry.xx * (width - 1);
                geometry.y0 += geometry.yx * (width - 1);
                geometry.xx = -geometry.xx;
                geometry.yx = -geometry.yx;
            }
        } else if (box.type == fourcc("clap")) {
            // Four fractions: width, height and the two offsets of the centre. The offsets may be
            // negative, so their numerators are read as signed.
            const std::uint32_t widthN = fields.u32(), widthD = fields.u32();
            const std::uint32_t heightN = fields.u32(), heightD = fields.u32();
            const std::int32_t leftN = fields.s32();
            const std::uint32_t leftD = fields.u32();
            const std::int32_t topN = fields.s32();
            const std::uint32_t topD = fields.u32();
            if (!fields.ok() || widthD == 0 || heightD == 0 || leftD == 0 || topD == 0)
                return undecodable("has a broken clap box");
            // The clean aperture, centred on the picture's centre moved by the offsets.
            const double cleanWidth = std::round(double(widthN) / widthD);
            const double cleanHeight = std::round(double(heightN) / heightD);
            // Half of what is cut off lies to the left: a width of 4032 cropped to 4000 with no
            // offset starts at 16.
            const double left = std::round(double(leftN) / leftD + (double(width) - cleanWidth) / 2);
            const double top = std::round(double(topN) / topD + (double(height) - cleanHeight) / 2);
            // Checked while still in doubles, so the conversions to integers below are known to
            // fit.
            if (!(cleanWidth >= 1 && cleanHeight >= 1 && left >= 0 && top >= 0 &&
                  left + cleanWidth <= double(width) && top + cleanHeight <= double(height)))
                return undecodable("has a clean aperture outside its picture");
            const auto x = std::int64_t(left), y = std::int64_t(top);
            // The step goes along the current axes, so the crop is right after turns and
            // mirrorings too.
            geometry.x0 += geometry.xx * x + geometry.xy * y;
            geometry.y0 += geometry.yx * x + geometry.yy * y;
            geometry.width = std::uint32_t(cleanWidth);
            geometry.height = std::uint32_t(cleanHeight);
        }
    }
    item.displayed = geometry;
    return std::nullopt;
}

// Turns an entry into an item ready for decoding, or refuses it. Tiles and the alpha plane are
// built by recursion and join the container before the item that needs them, so that
// container.item() can find them. An item already present counts as success, which lets a grid use
// one tile several times.
std::optional<HeifContainer::Refusal> HeifBoxReader::build(HeifContainer& container, std::uint32_t id,
                                                           Role role) {
    for (const auto& built : container.m_items)
        if (built.id == id)
            return std::nullopt;
    const Entry* found = entry(id);
    if (!found)
        return undecodable("names a picture it does not hold");
    const Entry& entry = *found;
    HeifContainer::Item item;
    item.id = id;
    if (entry.protectedItem)
        return undecodable("has an encrypted picture");
    if (entry.type == fourcc("hvc1"))
        item.coding = HeifContainer::Coding::Hevc;
    else if (entry.type == fourcc("av01"))
        item.coding = HeifContainer::Coding::Av1;
    else if (entry.type == fourcc("grid") && role != Role::Tile)
        item.coding = HeifContainer::Coding::Grid;
    else
        return undecodable("has a picture of type '" + nameOf(entry.type) + "', which is not decoded");
    // For a coded picture this is final; for a grid the first tile's coding replaces it below.
    item.tileCoding = item.coding;

    if (item.coding != HeifContainer::Coding::Grid) {
        const Box* size = property(entry, fourcc("ispe"));
        if (!size)
            return undecodable("has a picture without a size");
        Fields fields(size->body);
        // Skips version and flags.
        fields.skip(4);
        item.storedWidth = fields.u32();
        item.storedHeight = fields.u32();
        if (!fields.ok())
            return undecodable("has a broken ispe box");
        const bool hevc = item.coding == HeifContainer::Coding::Hevc;
        const Box* configuration = property(entry, hevc ? fourcc("hvcC") : fourcc("av1C"));
        if (!configuration)
            return undecodable("has a picture without its decoder's configuration");
        // The size its coding gives (which an AV1 configuration need not say: the worker reads it from the
        // data) is the size it declares.
        bool carries = true;
        const auto coded = hevc ? hevcConfigurationSize(configuration->body)
                                : av1ConfigurationSize(configuration->body, &carries);
        if (carries && !coded)
            return undecodable("has a picture whose coding's headers do not give its size");
        if (coded && (coded->width != item.storedWidth || coded->height != item.storedHeight))
            return undecodable("has a picture declared " + sizeText(item.storedWidth, item.storedHeight) +
                               " whose coding gives " + sizeText(coded->width, coded->height));
        if (auto refusal = checkLocation(entry))
            return refusal;
        item.configuration.assign(configuration->body.begin(), configuration->body.end());
        // Offsets into the idat box become offsets into the file, so users of item.data need not
        // know the difference: with the meta body at 40, the idat body 300 into it and an extent
        // at 8, the data starts at 348.
        const std::uint64_t base = entry.construction == 1 ? m_metaOffset + m_idatInMeta : 0;
        for (const auto& extent : entry.extents)
            item.data.push_back({base + extent.offset, extent.length});
    } else {
        std::vector<std::uint8_t> descriptor;
        // A descriptor with 16-bit sizes takes 8 bytes, one with 32-bit sizes all 12; which it is
        // shows in the flags read below.
        if (auto refusal = dataOf(entry, kLargestGridDescriptor, descriptor))
            return refusal;
        Fields fields(descriptor);
        fields.skip(1);
        const bool wide = fields.u8() & 1;
        // Stored less one, so a byte of 3 means 4 rows and the count runs from 1 to 256.
        item.rows = fields.u8() + 1u;
        item.columns = fields.u8() + 1u;
        item.storedWidth = std::uint32_t(fields.uint(wide ? 4 : 2));
        item.storedHeight = std::uint32_t(fields.uint(wide ? 4 : 2));
        if (!fields.ok())
            return undecodable("has a broken grid");
        // Tiles are taken in the order the references list them, and several references from this
        // grid are joined.
        for (const auto& reference : m_references)
            if (reference.type == fourcc("dimg") && reference.from == id)
                item.tiles.insert(item.tiles.end(), reference.to.begin(), reference.to.end());
        const std::uint64_t tiles = std::uint64_t(item.rows) * item.columns;
        if (item.tiles.size() != tiles)
            return undecodable("has a grid of " + std::to_string(item.rows) + " × " +
                               std::to_string(item.columns) + " tiles that names " +
                               std::to_string(item.tiles.size()));
        if (tiles > HeifContainer::kMaxGridTiles)
            return undecodable("has a grid of " + std::to_string(tiles) + " tiles, more than " +
                               std::to_string(HeifContainer::kMaxGridTiles) + " are decoded");
        for (std::size_t t = 0; t < item.tiles.size(); ++t) {
            const std::uint32_t tile = item.tiles[t];
            // Gives this case its own message; the tile role would refuse it further on as a type
            // that is not decoded.
            if (tile == id)
                return undecodable("has a grid that names itself as its tile");
            if (auto refusal = build(container, tile, Role::Tile))
                return refusal;
            // Used up within this turn, since the next build() adds items to the container.
            const auto& built = container.item(tile);
            if (t == 0) {
                item.tileWidth = built.storedWidth;
                item.tileHeight = built.storedHeight;
                item.tileCoding = built.coding;
            }
            // Tiles must match the first in size and coding, and must not be turned, mirrored or
            // cropped themselves: the size checks here and the placement of tiles go by their
            // stored size.
            if (built.storedWidth != item.tileWidth || built.storedHeight != item.tileHeight ||
                built.coding != item.tileCoding || built.displayed.turnsOrMirrors() ||
                built.displayed.width != built.storedWidth || built.displayed.height != built.storedHeight)
                return undecodable("has a grid whose tiles differ");
        }
        // The tiles cover the output, and no row or column of them lies wholly outside it.
        auto covers = [](std::uint64_t count, std::uint64_t tile, std::uint64_t length) {
            // For a length of 4032, 8 tiles of 512 reach 4096 while 7 reach just 3584, so 8 is
            // right. A ninth would start at 4096, wholly outside, and is refused. A tile size of 0
            // fails too.
            return count * tile >= length && (count - 1) * tile < length;
        };
        if (!covers(item.columns, item.tileWidth, item.storedWidth) ||
            !covers(item.rows, item.tileHeight, item.storedHeight))
            return undecodable("has a grid of " + sizeText(item.storedWidth, item.storedHeight) + " over " +
                               std::to_string(item.columns) + " × " + std::to_string(item.rows) +
                               " tiles of " + sizeText(item.tileWidth, item.tileHeight) +
                               " that do not cover it as tiles do");
    }
    // Comes after both branches, because it starts from the stored size they set.
    if (auto refusal = buildGeometry(entry, item))
        return refusal;

    // The alpha plane: an auxiliary item whose type says alpha, naming this one.
    if (role == Role::Picture) {
        // Takes the first reference that fits. An alpha plane that cannot be built refuses the
        // whole picture, unlike a thumbnail, which is merely left out. Since alpha planes are
        // built in their own role, none is looked for an alpha plane of its own.
        for (const auto& reference : m_references) {
            if (reference.type != fourcc("auxl") ||
                std::find(reference.to.begin(), reference.to.end(), id) == reference.to.end())
                continue;
            const Entry* auxiliary = this->entry(reference.from);
            const Box* type = auxiliary ? property(*auxiliary, fourcc("auxC")) : nullptr;
            if (!type)
                continue;
            Fields fields(type->body);
            // Skips version and flags, so that the type's text comes next.
            fields.skip(4);
            if (!isAlphaType(fields.text()) || reference.from == id)
                continue;
            if (auto refusal = build(container, reference.from, Role::Alpha))
                return refusal;
            const auto& alpha = container.item(reference.from);
            // Compares the stored sizes, before any turning or cropping.
            if (alpha.storedWidth != item.storedWidth || alpha.storedHeight != item.storedHeight)
                return undecodable("has an alpha plane of another size than its picture");
            item.alpha = reference.from;
            break;
        }
    }
    // Added last, so a refused item never enters the container, though tiles built for it may
    // already be there.
    container.m_items.push_back(std::move(item));
    return std::nullopt;
}

// The primary picture must build and pass the size limits, or nothing is returned. Thumbnails and
// Exif are extras: whatever is wrong with them leaves them out without failing the read. `meta`
// has to outlive all the steps, as the tables point into it.
std::optional<HeifContainer> HeifBoxReader::read(std::uint64_t maxPixelCount,
                                                 HeifContainer::Refusal& refusal) {
    std::vector<std::uint8_t> meta;
    bool avif = false;
    if (auto failed = readTopLevel(meta, avif)) {
        refusal = *failed;
        return std::nullopt;
    }
    if (auto failed = readMeta(meta)) {
        refusal = *failed;
        return std::nullopt;
    }
    HeifContainer container;
    container.m_avif = avif;
    container.m_primary = m_primary;
    for (const auto& reference : m_references) {
        if (reference.type == fourcc("thmb") && reference.from == m_primary &&
            std::find(reference.to.begin(), reference.to.end(), m_primary) != reference.to.end()) {
            refusal = undecodable("has a picture that names itself as its own thumbnail");
            return std::nullopt;
        }
    }
    if (auto failed = build(container, m_primary, Role::Picture)) {
        refusal = *failed;
        return std::nullopt;
    }
    // Also makes certain that the displayed height is not 0, which the division for the thumbnails
    // relies on.
    if (auto failed = container.checkDecode(m_primary, maxPixelCount)) {
        refusal = *failed;
        return std::nullopt;
    }
    // A copy: building the thumbnails adds items.
    const HeifContainer::Geometry primary = container.primary().displayed;
    for (const auto& reference : m_references) {
        if (reference.type != fourcc("thmb") ||
            std::find(reference.to.begin(), reference.to.end(), m_primary) == reference.to.end())
            continue;
        // A thumbnail that does not decode, or shows the picture otherwise turned, is not used.
        if (build(container, reference.from, Role::Picture) ||
            container.checkDecode(reference.from, maxPixelCount))
            continue;
        const auto& thumbnail = container.item(reference.from).displayed;
        // The width a thumbnail of this height would have in the primary's proportions, with one
        // pixel allowed for rounding. For a 4000 × 3000 primary, 320 × 240 gives 320 and is kept;
        // 240 × 320 gives about 427 and is passed over.
        const double across = double(primary.width) * thumbnail.height / primary.height;
        if (std::abs(across - thumbnail.width) > 1)
            continue;
        // Two references can name the same thumbnail, which is listed once.
        if (std::find(container.m_thumbnails.begin(), container.m_thumbnails.end(), reference.from) ==
            container.m_thumbnails.end())
            container.m_thumbnails.push_back(reference.from);
    }
    // Narrowest first, the order itemFor() relies on to stop at the first one that is large
    // enough.
    std::sort(container.m_thumbnails.begin(), container.m_thumbnails.end(), [&](auto a, auto b) {
        return container.item(a).displayed.width < container.item(b).displayed.width;
    });
    for (const auto& reference : m_references) {
        if (reference.type != fourcc("cdsc") ||
            std::find(reference.to.begin(), reference.to.end(), m_primary) == reference.to.end())
            continue;
        const Entry* described = entry(reference.from);
        // Taken only when it is one piece in the file itself, because m_exif holds a single extent
        // with a file offset. The first item that qualifies is used.
        if (!described || described->type != fourcc("Exif") || described->construction != 0 ||
            described->extents.size() != 1 || checkLocation(*described))
            continue;
        auto extent = described->extents.front();
        // Longer metadata is cut to the limit, not refused.
        extent.length = std::min<std::uint64_t>(extent.length, HeifContainer::kMaxExifBytes);
        container.m_exif = extent;
        break;
    }
    return container;
}

// Writes to `refusal` on failure alone, and a null pointer is accepted when the reason does not
// matter.
std::optional<HeifContainer> HeifContainer::read(std::uint64_t fileSize, const ReadAt& readAt,
                                                 std::uint64_t maxPixelCount, Refusal* refusal) {
    Refusal local;
    HeifBoxReader reader(fileSize, readAt);
    auto container = reader.read(maxPixelCount, local);
    if (!container && refusal)
        *refusal = std::move(local);
    return container;
}

std::optional<HeifContainer> HeifContainer::read(std::span<const std::uint8_t> file,
                                                 std::uint64_t maxPixelCount, Refusal* refusal) {
    // Mimics a file: past the end it succeeds with fewer bytes or none, so callers have to look at
    // the size they got. The file's bytes are not copied up front, only the parts asked for.
    const ReadAt readAt = [file](std::uint64_t offset, std::size_t count, std::vector<std::uint8_t>& out) {
        out.clear();
        if (offset < file.size()) {
            const auto bytes =
                file.subspan(std::size_t(offset), std::min<std::size_t>(count, file.size() - offset));
            out.assign(bytes.begin(), bytes.end());
        }
        return true;
    };
    return read(file.size(), readAt, maxPixelCount, refusal);
}

// Expects the id of an item that was built. An unknown id yields the first item instead of an
// error, and the container must not be empty.
const HeifContainer::Item& HeifContainer::item(std::uint32_t id) const {
    for (const auto& item : m_items)
        if (item.id == id)
            return item;
    return m_items.front();
}

// Checks sizes against the limit from the item's description alone, so no coded data has to be
// read. The stored size counts, as a crop does not make the decoding any smaller.
std::optional<HeifContainer::Refusal> HeifContainer::checkDecode(std::uint32_t id,
                                                                 std::uint64_t maxPixelCount) const {
    const Item& checked = item(id);
    auto check = [&](const Item& picture) -> std::optional<Refusal> {
        if (picture.displayed.width == 0 || picture.displayed.height == 0)
            return undecodable("declares an empty image");
        if (!withinPixels(picture.storedWidth, picture.storedHeight, maxPixelCount))
            return tooLarge(picture.storedWidth, picture.storedHeight,
                            "is a HEIF picture of " + sizeText(picture.storedWidth, picture.storedHeight) +
                                " pixels, beyond the limit of " + std::to_string(maxPixelCount) + " pixels");
        if (picture.coding == Coding::Grid) {
            // Each tile is decoded whole; their last row and column may reach past the output.
            const std::uint64_t tilePixels =
                std::uint64_t(picture.tileWidth) * picture.tileHeight * picture.tiles.size();
            // The cap is applied before doubling, because doubling a very large maxPixelCount
            // could wrap to a small number.
            const std::uint64_t allowed =
                maxPixelCount > kMaxPixelCountOfTiles ? kMaxPixelCountOfTiles * 2 : maxPixelCount * 2;
            if (!withinPixels(picture.tileWidth, picture.tileHeight, maxPixelCount) || tilePixels > allowed)
                return tooLarge(picture.storedWidth, picture.storedHeight,
                                "is a HEIF picture whose tiles hold " + std::to_string(tilePixels) +
                                    " pixels, beyond twice the limit of " + std::to_string(maxPixelCount) +
                                    " pixels");
        }
        return std::nullopt;
    };
    if (auto refusal = check(checked))
        return refusal;
    // The alpha plane is decoded as a picture of its own, so it has to meet the same limits.
    if (checked.alpha)
        return check(item(checked.alpha));
    return std::nullopt;
}

// Compares the sizes in the coded data itself with the declared ones, which needs the file's bytes
// and not just its boxes. Grids are followed into their tiles and pictures into their alpha plane;
// the first failure ends the check.
std::optional<HeifContainer::Refusal>
HeifContainer::checkCodedData(std::uint32_t id, std::span<const std::uint8_t> file) const {
    const Item& checked = item(id);
    if (checked.coding == Coding::Grid) {
        for (const auto tile : checked.tiles)
            if (auto refusal = checkCodedData(tile, file))
                return refusal;
    } else {
        std::vector<std::uint8_t> data;
        for (const auto& extent : checked.data) {
            // `file` is passed in separately from the source the container was read from, so the
            // extents are checked against its size again.
            if (extent.offset > file.size() || extent.length > file.size() - extent.offset)
                return truncatedFile();
            const auto piece = file.subspan(std::size_t(extent.offset), std::size_t(extent.length));
            // The pieces are joined first, since a header may begin in one extent and end in the
            // next.
            data.insert(data.end(), piece.begin(), piece.end());
        }
        const HeifCodedSize size{checked.storedWidth, checked.storedHeight};
        const bool kept = checked.coding == Coding::Hevc
                              ? hevcDataKeepsSize(data, checked.configuration, size)
                              : av1DataKeepsSize(data, size);
        if (!kept)
            return undecodable("has coded data whose own headers give another size than it declares");
    }
    if (checked.alpha)
        return checkCodedData(checked.alpha, file);
    return std::nullopt;
}

// Picks the smallest picture that still covers the wanted size both ways, as displayed. With
// thumbnails of 320 × 240 and 1280 × 960, a wish for 500 × 300 gets the second and 2000 × 1000 the
// primary. A zero side means no particular size and also gets the primary.
std::uint32_t HeifContainer::itemFor(std::uint32_t width, std::uint32_t height) const {
    if (width == 0 || height == 0)
        return m_primary;
    for (const auto id : m_thumbnails) {
        const auto& displayed = item(id).displayed;
        if (displayed.width >= width && displayed.height >= height)
            return id;
    }
    return m_primary;
}

} // namespace gfx::codec
