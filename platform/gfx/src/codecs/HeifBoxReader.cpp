/*
 * Reads the box structure of a HEIF or AVIF file into a table of items, with where their data
 * lies, their properties and the references between them, and refuses what breaks the limits.
 * `readTopLevel` steps over the file's boxes and hands back the body of the meta box; `readMeta`
 * takes that body apart and fills `m_entries`, `m_properties` and `m_references`. The check
 * methods and `dataOf` work on those tables, so they come after it. `m_idat` and the property
 * boxes are views into the meta bytes, which have to stay alive and unmoved as long as the reader
 * is used. A returned refusal ends the work; no value means go on.
 */
#include "HeifBoxReader.h"

#include "HeifCodedSize.h"

#include <utility>

namespace gfx::codec::heif_box {

// Goes from header to header by the sizes they declare, so a large box of picture data costs one
// small read. Bodies are read for the file type, the meta box and other boxes that hold boxes.
std::optional<HeifContainer::Refusal> HeifBoxReader::readTopLevel(std::vector<std::uint8_t>& meta,
                                                                  bool& avif) {
    std::vector<std::uint8_t> header;
    std::uint64_t offset = 0;
    bool sawMeta = false;
    for (std::size_t count = 0; offset < m_fileSize; ++count) {
        if (count == HeifContainer::kMaxTopLevelBoxes)
            return undecodable("has more than " + std::to_string(HeifContainer::kMaxTopLevelBoxes) +
                               " boxes at its top level");
        // Near the file's end this may give fewer bytes than asked for. That is no error yet: a
        // header cut short shows in `fields.ok()` below.
        if (!m_readAt(offset, kLargestBoxHeader, header))
            return undecodable("cannot be read");
        Fields fields(header);
        // The size counts the header too and has three forms: a plain 32-bit number, 1 for a
        // 64-bit size after the type, and 0 for a box that runs to the file's end. The header is
        // thus 8 bytes long, or 16 with the 64-bit size.
        std::uint64_t size = fields.u32();
        const std::uint32_t type = fields.u32();
        const bool toTheEnd = size == 0;
        if (size == 1)
            size = fields.u64();
        else if (toTheEnd)
            size = m_fileSize - offset;
        if (!fields.ok())
            return truncatedFile();
        const std::size_t headerBytes = fields.at();
        // Keeps the walk moving as well: a 64-bit size of 0 would otherwise leave `offset` where
        // it is.
        if (size < headerBytes)
            return undecodable("has a broken box at its top level");
        // Compared by subtraction, as `offset + size` could wrap around with a 64-bit size. The
        // loop's condition keeps `offset` below the file size, so the difference is positive.
        if (size > m_fileSize - offset)
            return truncatedFile();
        // libheif reads no meta box that runs to the file's end.
        if (type == fourcc("meta") && toTheEnd)
            return undecodable("has a meta box without a size");
        // With an empty body, `childrenAt` answers from the type alone whether a box can hold
        // others. The meta box is left out because it gets the same depth check further down, once
        // its body is read.
        if (count > 0 && type != fourcc("meta") && (type == fourcc("iinf") || childrenAt(type, {}))) {
            // Not where a photo has them, but libheif reads them: as deep as it allows.
            std::vector<std::uint8_t> body;
            // The order matters: the size is held to the limit before anything is read, so a
            // declared size cannot ask for a huge buffer.
            if (size - headerBytes > HeifContainer::kMaxMetaBytes ||
                !m_readAt(offset + headerBytes, std::size_t(size - headerBytes), body) ||
                body.size() != size - headerBytes || nestsTooDeep({type, body}, 0))
                return undecodable("has boxes nested deeper than they are read");
        }
        if (count == 0) {
            // The file type comes first, and names an image brand.
            std::vector<std::uint8_t> ftyp;
            // The whole box goes to `sniff`, header included, hence the read at `offset` and not
            // after the header. `sniff` also sets `avif` for the caller.
            if (type != fourcc("ftyp") || size > 4096 || !m_readAt(offset, std::size_t(size), ftyp) ||
                !HeifContainer::sniff(ftyp, &avif))
                return undecodable("is not a HEIF picture");
        } else if (type == fourcc("meta")) {
            // A second body would replace the first in `meta`, and the offsets kept below would
            // belong to another box.
            if (sawMeta)
                return undecodable("has two meta boxes");
            sawMeta = true;
            if (size - headerBytes > HeifContainer::kMaxMetaBytes)
                return undecodable("has a meta box of more than " +
                                   std::to_string(HeifContainer::kMaxMetaBytes) + " bytes");
            if (!m_readAt(offset + headerBytes, std::size_t(size - headerBytes), meta) ||
                meta.size() != size - headerBytes)
                return undecodable("cannot be read");
            // `m_metaOffset` is where the body starts in the file. The start and end kept next to
            // it take in the header too, for the overlap test in `checkLocation`.
            m_metaOffset = offset + headerBytes;
            m_metaBoxStart = offset;
            m_metaBoxEnd = offset + size;
            if (nestsTooDeep({type, meta}, 0))
                return undecodable("has boxes nested deeper than they are read");
        }
        // The size was checked against what is left, so the last box ends exactly at the file size
        // and the loop stops there.
        offset += size;
    }
    // An empty file gets here too, since the loop, with its file type check, does not run for it.
    if (!sawMeta)
        return undecodable("has no meta box");
    return std::nullopt;
}

// The box passed in is at the caller's `depth`, 0 at the top. The depth is tested before the box
// is looked into, so even a box without children is refused one level past the limit, and the
// recursion cannot go further than that.
bool HeifBoxReader::nestsTooDeep(const Box& box, int depth) const {
    if (depth > HeifContainer::kMaxBoxDepth)
        return true;
    // Where the children start within the body, or nothing for a type that holds none. A start
    // past the body's end is left for the code that reads the box to refuse.
    const auto at = childrenAt(box.type, box.body);
    if (!at || *at > box.body.size())
        return false;
    // Each box is looked at once, and no deeper than the limit: the work follows the bytes.
    std::vector<Box> children;
    // The byte count serves as a cap on the children that cannot be reached, as a box header alone
    // takes several bytes.
    if (!childBoxes(box.body.subspan(*at), children, box.body.size()))
        return false; // a broken box, refused where it is read
    for (const Box& child : children)
        if (nestsTooDeep(child, depth + 1))
            return true;
    return false;
}

std::optional<HeifContainer::Refusal> HeifBoxReader::readItemInfo(std::span<const std::uint8_t> body) {
    Fields fields(body);
    const std::uint8_t version = fields.u8();
    fields.skip(3);
    // Version 0 has a 16-bit count, later ones a 32-bit count. It is only held to the limit; the
    // loop below goes by the boxes found.
    const std::uint32_t count = version == 0 ? fields.u16() : fields.u32();
    if (!fields.ok())
        return undecodable("has a broken item table");
    if (count > HeifContainer::kMaxItems)
        return undecodable("has " + std::to_string(count) + " items, more than " +
                           std::to_string(HeifContainer::kMaxItems) + " are read");
    std::vector<Box> entries;
    if (!childBoxes(fields.rest(), entries, HeifContainer::kMaxItems) || !walk(entries.size()))
        return undecodable("has a broken item table");
    for (const Box& box : entries) {
        if (box.type != fourcc("infe"))
            continue;
        Fields infe(box.body);
        const std::uint8_t entryVersion = infe.u8();
        infe.skip(3);
        // Versions 0 and 1 name no item type: they describe files, not pictures.
        if (entryVersion < 2)
            continue;
        // Version 2 writes the id in 16 bits, later versions in 32.
        const std::uint32_t id = entryVersion == 2 ? infe.u16() : infe.u32();
        const std::uint16_t protection = infe.u16();
        const std::uint32_t type = infe.u32();
        if (!infe.ok())
            return undecodable("has a broken item table");
        // Reached only when all fields were there, so a cut entry leaves nothing in the table. An
        // id named twice keeps one entry, with the later type and protection.
        Entry& item = m_entries[id];
        item.type = type;
        item.protectedItem = protection != 0;
    }
    return std::nullopt;
}

// Fills in where the items' data lies. The widths of the fields are given in the box itself, so
// each count is held against the bytes left before it is looped over.
bool HeifBoxReader::readLocations(std::span<const std::uint8_t> body) {
    Fields fields(body);
    const std::uint8_t version = fields.u8();
    fields.skip(3);
    const std::uint8_t sizes = fields.u8();
    const std::uint8_t more = fields.u8();
    // Two widths to a byte, four bits each: 0x44 gives offsets and lengths of 4 bytes, and a
    // `more` of 0x00 means that no base offset is stored.
    const std::size_t offsetSize = sizes >> 4, lengthSize = sizes & 15, baseOffsetSize = more >> 4;
    const std::size_t indexSize = version == 1 || version == 2 ? more & 15 : 0;
    auto valid = [](std::size_t size) { return size == 0 || size == 4 || size == 8; };
    if (version > 2 || !valid(offsetSize) || !valid(lengthSize) || !valid(baseOffsetSize) ||
        !valid(indexSize))
        return false;
    const std::uint32_t count = version < 2 ? fields.u16() : fields.u32();
    // Each item takes its id, data reference and extent count, and its construction and base offset.
    const std::size_t itemBytes = (version < 2 ? 2 : 4) + 4 + (version >= 1 ? 2 : 0) + baseOffsetSize;
    const std::size_t extentBytes = indexSize + offsetSize + lengthSize;
    // Dividing avoids an overflowing product, and `itemBytes` is at least 6, so never 0. In
    // version 1 with a 4-byte base offset it is 2 + 4 + 2 + 4 = 12, so 30 bytes left allow 2 items
    // at most.
    if (!fields.ok() || count > HeifContainer::kMaxItems || count > fields.left() / itemBytes || !walk(count))
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t id = version < 2 ? fields.u16() : fields.u32();
        // Version 0 has no such field; its offsets count from the file's start, which is
        // construction 0. Construction 1 counts from the start of the idat body.
        int construction = 0;
        if (version >= 1)
            construction = fields.u16() & 15;
        const std::uint16_t dataReference = fields.u16();
        const std::uint64_t base = fields.uint(baseOffsetSize);
        const std::uint16_t extentCount = fields.u16();
        if (!fields.ok())
            return false;
        // Extents are as many as their fields' bytes hold. One that takes no bytes (an offset and a length
        // of 0: all the data from the base offset) is the item's only one, and a length of 0 ("to the end")
        // cannot be followed by another extent.
        if (extentCount > 1 && lengthSize == 0)
            return false;
        // With 4-byte offsets and lengths an extent takes 8 bytes, so 20 bytes left hold 2 and a
        // count of 3 is refused. Where an extent takes no bytes there is nothing to divide by, and
        // the count itself is limited.
        if (extentBytes > 0 ? extentCount > fields.left() / extentBytes : extentCount > 1)
            return false;
        if (!walk(extentCount))
            return false;
        std::vector<HeifContainer::Extent> extents;
        for (std::uint16_t e = 0; e < extentCount; ++e) {
            fields.skip(indexSize);
            const std::uint64_t offset = fields.uint(offsetSize);
            const std::uint64_t length = fields.uint(lengthSize);
            if (!fields.ok())
                return false;
            // Keeps one extent more than the limit, which is enough for `checkLocation` to see
            // that there are too many, while the memory stays bounded. The fields of the others
            // are still read, to get to the next item.
            if (extents.size() <= HeifContainer::kMaxExtentsPerItem)
                extents.push_back({base + offset, length});
        }
        Entry* item = entry(id);
        if (!item)
            continue; // data of an item iinf does not name
        item->located = true;
        // Data in another file, or in another item, is not read: marked as a construction we do not take.
        item->construction = dataReference != 0 ? -1 : construction;
        item->extents = std::move(extents);
        // `checkLocation` reports -2 as a truncated file and -1 as data that lies elsewhere. A
        // base past the file's end means a cut file only where offsets count from the file's
        // start.
        if (base > m_fileSize)
            item->construction = construction == 0 ? -2 : -1;
    }
    return true;
}

bool HeifBoxReader::readProperties(std::span<const std::uint8_t> body) {
    std::vector<Box> children;
    if (!childBoxes(body, children, 16))
        return false;
    bool sawContainer = false;
    // Held back until all children are seen: an ipma may come before the ipco, and its indexes are
    // checked against the full property list.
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
        // The lowest flag bit makes each property index 16 bits wide instead of 8.
        const bool wide = fields.u8() & 1;
        const std::uint32_t count = fields.u32();
        // An item takes at least its id and a count byte, 3 bytes in version 0 and 5 later, so 10
        // bytes left allow 3 items in version 0.
        if (!fields.ok() || count > HeifContainer::kMaxItems ||
            count > fields.left() / ((version < 1 ? 2 : 4) + 1))
            return false;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t id = version < 1 ? fields.u16() : fields.u32();
            const std::uint8_t associated = fields.u8();
            if (!fields.ok() || associated > fields.left() / (wide ? 2 : 1) ||
                !walk(std::size_t(1) + associated))
                return false;
            Entry* item = entry(id);
            for (std::uint8_t a = 0; a < associated; ++a) {
                // The top bit is a flag and not part of the index: 0x83 means property 3, as does
                // 0x8003 in the wide form. Indexes count from 1, so one equal to the number of
                // properties is the last, and 0 stands for none.
                const std::uint16_t index = wide ? fields.u16() & 0x7fff : fields.u8() & 0x7f;
                if (!fields.ok() || index > m_properties.size())
                    return false;
                // Indexes of an item not in the table are read and checked all the same, to keep
                // in step with the next item.
                if (item && index > 0)
                    item->properties.push_back(index);
            }
            if (!fields.ok())
                return false;
        }
    }
    return true;
}

// Each child box is one reference: its type is the kind, followed by the item it comes from and a
// list of those it points to.
bool HeifBoxReader::readReferences(std::span<const std::uint8_t> body) {
    Fields fields(body);
    const std::uint8_t version = fields.u8();
    fields.skip(3);
    std::vector<Box> children;
    if (!fields.ok() || !childBoxes(fields.rest(), children, HeifContainer::kMaxItems * 2))
        return false;
    const std::size_t idBytes = version == 0 ? 2 : 4;
    for (const Box& child : children) {
        Fields reference(child.body);
        Reference out;
        out.type = child.type;
        out.from = std::uint32_t(reference.uint(idBytes));
        const std::uint16_t count = reference.u16();
        // The ids have to be there before space is reserved for them. The product is small: at
        // most 65535 ids of 4 bytes.
        if (!reference.ok() || reference.left() < count * idBytes || !walk(std::size_t(1) + count))
            return false;
        // Summed over all reference boxes, so that many boxes with long lists share one limit.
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

// Goes over the children in three rounds: first the boxes that stand alone (handler, primary item,
// idat), then the item table, then the boxes that look up its items.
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
            // Skips version, flags and a 4-byte field to get to the handler type. A box too short
            // for it counts as no picture.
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
            // Counted from the start of the meta body. With the body at 40 in the file and this at
            // 300, the idat data starts at 340 in the file.
            m_idatInMeta = std::size_t(child.body.data() - meta.data());
        }
    }
    if (!picture)
        return undecodable("is not a HEIF picture");
    // One of each: libheif would read the first only, and a photo never has two.
    for (const auto type : {fourcc("hdlr"), fourcc("pitm"), fourcc("iinf"), fourcc("iloc"), fourcc("iprp"),
                            fourcc("iref"), fourcc("idat")})
        if (std::count_if(children.begin(), children.end(),
                          [type](const Box& box) { return box.type == type; }) > 1)
            return undecodable("has two " + nameOf(type) + " boxes");
    // The item table first: the other boxes speak of its items.
    for (const Box& child : children)
        if (child.type == fourcc("iinf"))
            if (auto refusal = readItemInfo(child.body))
                return refusal;
    // In file order, which is fine once the item table exists. Run before it, `entry` would find
    // nothing, and locations and properties would be dropped without an error.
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
    // A primary item listed only in an entry of version 0 or 1 fails here too, as `readItemInfo`
    // leaves those out.
    if (!m_hasPrimary || !entry(m_primary))
        return undecodable("names no primary picture");
    return std::nullopt;
}

std::optional<HeifContainer::Refusal> HeifBoxReader::checkWholeFile() const {
    // libheif refuses a file any of whose pictures it would not decode for its size, whichever is asked for.
    for (const Box& property : m_properties) {
        if (property.type != fourcc("ispe"))
            continue;
        Fields fields(property.body);
        fields.skip(4);
        const std::uint32_t width = fields.u32(), height = fields.u32();
        if (fields.ok() && (width > HeifContainer::kMaxSide || height > HeifContainer::kMaxSide))
            return undecodable("declares a picture of " + sizeText(width, height) + ", larger than " +
                               std::to_string(HeifContainer::kMaxSide) + " pixels a side is read");
    }
    // Gives the type of an item by its id, and nothing for an id that the item table does not
    // have.
    const HeifItemType typeOf = [this](std::uint32_t id) -> std::optional<std::uint32_t> {
        const auto found = m_entries.find(id);
        if (found == m_entries.end())
            return std::nullopt;
        return found->second.type;
    };
    if (auto fault = heifReferenceFault(m_references, typeOf))
        return undecodable(std::move(*fault));
    // An auxiliary picture says what it is.
    for (const auto& reference : m_references) {
        if (reference.type != fourcc("auxl"))
            continue;
        // An auxl reference runs from the auxiliary picture to the one it belongs to, so it is
        // `from` that needs the auxC property.
        const Entry* auxiliary = entry(reference.from);
        if (auxiliary && heifIsPicture(auxiliary->type) && !property(*auxiliary, fourcc("auxC")))
            return undecodable("has an auxiliary picture of no type");
    }
    // It reads the data of every EXIF item as it opens the file.
    for (const auto& [id, item] : m_entries)
        if (item.type == fourcc("Exif") && item.located && item.construction == 0)
            for (const auto& extent : item.extents)
                if (extent.offset > m_fileSize || extent.length > m_fileSize - extent.offset)
                    return truncatedFile();
    return std::nullopt;
}

// Once this gives no refusal, each extent is non-empty and lies wholly within the file or the idat
// body, which `dataOf` relies on.
std::optional<HeifContainer::Refusal> HeifBoxReader::checkLocation(const Entry& item) const {
    if (!item.located || item.extents.empty())
        return undecodable("has a picture without data");
    if (item.construction == -2)
        return truncatedFile();
    if (item.construction != 0 && item.construction != 1)
        return undecodable("has a picture whose data lies elsewhere");
    if (item.extents.size() > HeifContainer::kMaxExtentsPerItem)
        return undecodable("has a picture in more than " + std::to_string(HeifContainer::kMaxExtentsPerItem) +
                           " pieces");
    // Offsets are measured against the file or against the idat body, depending on the
    // construction.
    const std::uint64_t end = item.construction == 0 ? m_fileSize : m_idat.size();
    if (item.construction == 1 && !m_hasIdat)
        return undecodable("has a picture whose data lies elsewhere");
    for (const auto& extent : item.extents) {
        // A length of 0 means "to the end": not what a picture's encoder writes.
        if (extent.length == 0)
            return undecodable("has a picture without data");
        // No sum is formed that could wrap: with an end of 1000, an extent of 200 bytes at 900
        // fails because 200 is more than the 100 left. After this, `offset + length` below cannot
        // overflow either.
        if (extent.offset > end || extent.length > end - extent.offset)
            return item.construction == 0 ? truncatedFile() : undecodable("has a broken idat box");
        // Two ranges overlap when each starts before the other ends. For a meta box from 40 to
        // 540, 100 bytes at 500 are refused, and 100 bytes at 540 pass.
        if (item.construction == 0 && extent.offset < m_metaBoxEnd &&
            extent.offset + extent.length > m_metaBoxStart)
            return undecodable("has a picture whose data lies in its meta box");
    }
    return std::nullopt;
}

// Looks at no more than the first 4096 bytes of the coded data, to find a picture that cannot be
// decoded before a decoder is given it.
std::optional<HeifContainer::Refusal> HeifBoxReader::checkCodedStart(const Entry& entry,
                                                                     const HeifContainer::Item& item) const {
    constexpr std::size_t kStartBytes = 4096;
    std::vector<std::uint8_t> start;
    if (auto refusal = dataOf(entry, kStartBytes, start))
        return refusal;
    // The length of all the data, not of the part in `start`, which may end in the middle of a
    // unit.
    std::uint64_t length = 0;
    for (const auto& extent : item.data)
        length += extent.length;
    if (item.coding == HeifContainer::Coding::Hevc) {
        if (!hevcDataStarts(start, length, item.configuration))
            return undecodable("has HEVC data that does not start as its coding's units do");
        return std::nullopt;
    }
    const auto coded = av1DataSize(start);
    if (!coded)
        return undecodable("has AV1 data that does not start with its sequence header");
    // The size in the sequence header has to match the stored size exactly. The HEVC branch above
    // compares no sizes.
    if (coded->width != item.storedWidth || coded->height != item.storedHeight)
        return undecodable("has a picture declared " + sizeText(item.storedWidth, item.storedHeight) +
                           " whose coding gives " + sizeText(coded->width, coded->height));
    return std::nullopt;
}

// Joins the extents in their order, up to `most` bytes; `out` holds fewer when the item is
// shorter. If the location is refused, `out` is left as it was; after a failed read it may hold
// the pieces before it.
std::optional<HeifContainer::Refusal> HeifBoxReader::dataOf(const Entry& item, std::size_t most,
                                                            std::vector<std::uint8_t>& out) const {
    if (auto refusal = checkLocation(item))
        return refusal;
    out.clear();
    std::vector<std::uint8_t> piece;
    for (const auto& extent : item.extents) {
        // With `most` at 4096 and two extents of 3000 bytes, the first gives 3000 and the second
        // 1096.
        const std::size_t count = std::size_t(std::min<std::uint64_t>(extent.length, most - out.size()));
        if (item.construction == 1) {
            const auto bytes = m_idat.subspan(std::size_t(extent.offset), count);
            out.insert(out.end(), bytes.begin(), bytes.end());
        } else {
            // A short read is a failure here, as `checkLocation` found the extent to lie within
            // the file.
            if (!m_readAt(extent.offset, count, piece) || piece.size() != count)
                return undecodable("cannot be read");
            out.insert(out.end(), piece.begin(), piece.end());
        }
        // Without this, the extents that follow would each cause a read of 0 bytes.
        if (out.size() == most)
            break;
    }
    return std::nullopt;
}

} // namespace gfx::codec::heif_box
