/*
 * Turns the boxes of a HEIF file into a list of decodable items, and later answers which item to
 * decode for a given size. Reading takes the top-level boxes and `meta` first, then builds the
 * primary item depth first: a grid's tiles and a picture's alpha plane enter the container before
 * the item that needs them. A refusal on that path refuses the file, while thumbnails and EXIF are
 * optional and are just left out. The queries at the end work on the finished list through item
 * ids, and `checkCodedData` alone needs the file's bytes again.
 */
#include "HeifContainer.h"

#include "HeifBoxReader.h"
#include "HeifCodedSize.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <utility>

namespace gfx::codec {

namespace heif_box {

// Starts from the stored picture unchanged and folds each property into one affine map, in the
// order the item lists them. Each step rewrites the map from displayed to stored pixels, so a
// later step works on the result of the earlier ones. `storedWidth` and `storedHeight` must be set
// before the call.
std::optional<HeifContainer::Refusal> HeifBoxReader::buildGeometry(const Entry& entry,
                                                                   HeifContainer::Item& item) const {
    HeifContainer::Geometry geometry;
    geometry.width = item.storedWidth;
    geometry.height = item.storedHeight;
    // libheif decodes no picture with two of a kind of these.
    int turns = 0, mirrors = 0, apertures = 0;
    for (const auto index : entry.properties) {
        // Property indexes count from 1, so a 0 must not be in `entry.properties`.
        const std::uint32_t type = m_properties[index - 1].type;
        turns += type == fourcc("irot");
        mirrors += type == fourcc("imir");
        apertures += type == fourcc("clap");
    }
    if (turns > 1 || mirrors > 1 || apertures > 1)
        return undecodable("has a picture turned, mirrored or cropped twice");
    for (const auto index : entry.properties) {
        const Box& box = m_properties[index - 1];
        Fields fields(box.body);
        // Taken anew for each property: a turn or crop before this one has changed the size that a
        // mirror or crop here is measured against.
        const std::int64_t width = geometry.width, height = geometry.height;
        if (box.type == fourcc("irot")) {
            const int turns = fields.u8() & 3;
            if (!fields.ok())
                return undecodable("has a broken irot box");
            // Each a quarter turn anticlockwise: the displayed (x, y) is the turned picture's (w − 1 − y, x).
            for (int turn = 0; turn < turns; ++turn) {
                // Read inside the loop because each quarter turn swaps the sides.
                const std::int64_t w = geometry.width;
                // The braced value is complete before it is assigned, so every term reads the map
                // from before this turn. For a 4 × 3 picture one turn gives 3 × 4 with x0 = 3, xx
                // = 0, xy = −1, yx = 1, yy = 0: displayed (0, 0) is stored (3, 0), the top right
                // corner.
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
            // Displayed row y is row height − 1 − y of the picture so far. The origin moves along
            // the y terms first, while they still have their old sign, and then the terms are
            // negated; the other order would move it the wrong way.
            if (!leftToRight) { // top to bottom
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
            const std::uint32_t widthN = fields.u32(), widthD = fields.u32();
            const std::uint32_t heightN = fields.u32(), heightD = fields.u32();
            const std::int32_t leftN = fields.s32();
            const std::uint32_t leftD = fields.u32();
            const std::int32_t topN = fields.s32();
            const std::uint32_t topD = fields.u32();
            // The four denominators are divided by below, so a 0 in one of them has to be refused
            // first.
            if (!fields.ok() || widthD == 0 || heightD == 0 || leftD == 0 || topD == 0)
                return undecodable("has a broken clap box");
            // The clean aperture, centred on the picture's centre moved by the offsets.
            const double cleanWidth = std::round(double(widthN) / widthD);
            const double cleanHeight = std::round(double(heightN) / heightD);
            // With no offset the crop is centred: 100 pixels cut to 50 start at 25, and an offset
            // of 10 makes that 35. Halves round away from zero, so 101 cut to 100 starts at 1 and
            // still ends at 101.
            const double left = std::round(double(leftN) / leftD + (double(width) - cleanWidth) / 2);
            const double top = std::round(double(topN) / topD + (double(height) - cleanHeight) / 2);
            if (!(cleanWidth >= 1 && cleanHeight >= 1 && left >= 0 && top >= 0 &&
                  left + cleanWidth <= double(width) && top + cleanHeight <= double(height)))
                return undecodable("has a clean aperture outside its picture");
            const auto x = std::int64_t(left), y = std::int64_t(top);
            // The crop's corner is put through the map so far, because x and y are counted in the
            // picture as already turned or mirrored. After a left to right mirror of 100 pixels
            // (x0 = 99, xx = −1), a crop starting at 10 gives x0 = 89. The directions stay as they
            // are.
            geometry.x0 += geometry.xx * x + geometry.xy * y;
            geometry.y0 += geometry.yx * x + geometry.yy * y;
            geometry.width = std::uint32_t(cleanWidth);
            geometry.height = std::uint32_t(cleanHeight);
        }
    }
    item.displayed = geometry;
    return std::nullopt;
}

// Adds the item `id` and what it is made of to the container, or returns why it cannot be decoded.
// The item itself is added last, after its checks, so a refused one is not in the index, though
// tiles or an alpha plane built for it may be. `role` limits the recursion: a grid is not built as
// a tile, and an alpha plane is looked for with `Role::Picture` alone.
std::optional<HeifContainer::Refusal> HeifBoxReader::build(HeifContainer& container, std::uint32_t id,
                                                           Role role) {
    // Tiles can be named more than once, and a thumbnail may be named by several references; an
    // item built before is used as it is.
    if (container.m_index.count(id))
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
    // Stands for a coded item; a grid replaces it with the coding of its first tile.
    item.tileCoding = item.coding;

    if (item.coding != HeifContainer::Coding::Grid) {
        const Box* size = property(entry, fourcc("ispe"));
        if (!size)
            return undecodable("has a picture without a size");
        Fields fields(size->body);
        // Steps over the version and flags that open an `ispe` body.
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
        // Offsets with construction 1 count from the start of the `idat` contents. Adding the base
        // makes each extent an offset in the file, which is what `checkCodedData` takes it for:
        // `meta` at 32, `idat` 500 into it and an extent at 16 give 548.
        const std::uint64_t base = entry.construction == 1 ? m_metaOffset + m_idatInMeta : 0;
        for (const auto& extent : entry.extents)
            item.data.push_back({base + extent.offset, extent.length});
        // A grid's tiles are coded alike: the first one is looked at.
        if (role != Role::Tile)
            if (auto refusal = checkCodedStart(entry, item))
                return refusal;
    } else {
        std::vector<std::uint8_t> descriptor;
        if (auto refusal = dataOf(entry, kLargestGridDescriptor, descriptor))
            return refusal;
        // One byte of version, one of flags whose lowest bit picks 4-byte sizes over 2-byte ones,
        // rows less one, columns less one, then width and height. The bytes 0, 0, 5, 7, 0F C0, 0B
        // D0 are 6 rows of 8 columns over 4032 × 3024.
        Fields fields(descriptor);
        fields.skip(1);
        const bool wide = fields.u8() & 1;
        item.rows = fields.u8() + 1u;
        item.columns = fields.u8() + 1u;
        item.storedWidth = std::uint32_t(fields.uint(wide ? 4 : 2));
        item.storedHeight = std::uint32_t(fields.uint(wide ? 4 : 2));
        if (!fields.ok())
            return undecodable("has a broken grid");
        // The order of the references is the order of the tiles, row by row, so it must be kept.
        for (const auto& reference : m_references)
            if (reference.type == fourcc("dimg") && reference.from == id)
                item.tiles.insert(item.tiles.end(), reference.to.begin(), reference.to.end());
        // Rows and columns are each 1 to 256, so there is at least one tile and `tileWidth`,
        // `tileHeight` and `tileCoding` get set below. Both checks on the count come before any
        // tile is built.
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
            if (tile == id)
                return undecodable("has a grid that names itself as its tile");
            if (auto refusal = build(container, tile, Role::Tile))
                return refusal;
            // A reference into `m_items`, which the next `build` may reallocate. It is fetched
            // again for each tile, and what outlasts the round is copied into `item`.
            const auto& built = container.item(tile);
            if (t == 0)
                if (auto refusal = checkCodedStart(*this->entry(tile), built))
                    return refusal;
            if (t == 0) {
                item.tileWidth = built.storedWidth;
                item.tileHeight = built.storedHeight;
                item.tileCoding = built.coding;
            }
            // Tiles must share size and coding, and be shown just as stored: a tile with a turn,
            // mirror or crop of its own is refused. Transformations belong to the grid item, whose
            // own properties are applied below.
            if (built.storedWidth != item.tileWidth || built.storedHeight != item.tileHeight ||
                built.coding != item.tileCoding || built.displayed.turnsOrMirrors() ||
                built.displayed.width != built.storedWidth || built.displayed.height != built.storedHeight)
                return undecodable("has a grid whose tiles differ");
        }
        // The tiles cover the output, and no row or column of them lies wholly outside it.
        auto covers = [](std::uint64_t count, std::uint64_t tile, std::uint64_t length) {
            // For 4032 pixels in 8 columns of 512: 8 × 512 = 4096 reaches the edge and 7 × 512 =
            // 3584 does not, so the last column is needed. A ninth column would start at 4096 and
            // be refused. A tile side or output side of 0 fails as well.
            return count * tile >= length && (count - 1) * tile < length;
        };
        if (!covers(item.columns, item.tileWidth, item.storedWidth) ||
            !covers(item.rows, item.tileHeight, item.storedHeight))
            return undecodable("has a grid of " + sizeText(item.storedWidth, item.storedHeight) + " over " +
                               std::to_string(item.columns) + " × " + std::to_string(item.rows) +
                               " tiles of " + sizeText(item.tileWidth, item.tileHeight) +
                               " that do not cover it as tiles do");
        if (item.storedWidth > HeifContainer::kMaxSide || item.storedHeight > HeifContainer::kMaxSide)
            return undecodable("has a grid of " + sizeText(item.storedWidth, item.storedHeight) +
                               ", larger than " + std::to_string(HeifContainer::kMaxSide) +
                               " pixels a side is read");
    }
    // Comes after both branches because the map starts from the stored size, which they set.
    if (auto refusal = buildGeometry(entry, item))
        return refusal;

    // The alpha plane: an auxiliary item whose type says alpha, naming this one.
    if (role == Role::Picture) {
        for (const auto& reference : m_references) {
            // References run from the auxiliary item to the picture, so the picture is looked for
            // among the targets.
            if (reference.type != fourcc("auxl") ||
                std::find(reference.to.begin(), reference.to.end(), id) == reference.to.end())
                continue;
            const Entry* auxiliary = this->entry(reference.from);
            const Box* type = auxiliary ? property(*auxiliary, fourcc("auxC")) : nullptr;
            if (!type)
                continue;
            Fields fields(type->body);
            fields.skip(4);
            // Auxiliary items of other types, such as depth maps, are passed over, and so is an
            // item that names itself.
            if (!isAlphaType(fields.text()) || reference.from == id)
                continue;
            // Once an item says it is the alpha plane, its refusal is the picture's refusal: the
            // picture is not shown without it. The first such item is taken and later ones are not
            // looked at.
            if (auto refusal = build(container, reference.from, Role::Alpha))
                return refusal;
            const auto& alpha = container.item(reference.from);
            // Stored sizes are compared, before either item's turn or crop.
            if (alpha.storedWidth != item.storedWidth || alpha.storedHeight != item.storedHeight)
                return undecodable("has an alpha plane of another size than its picture");
            item.alpha = reference.from;
            break;
        }
    }
    // The position is noted before the push, when the size of the list is the index the new item
    // will get.
    container.m_index[id] = container.m_items.size();
    container.m_items.push_back(std::move(item));
    return std::nullopt;
}

// The steps depend on each other: `readMeta` works on the bytes `readTopLevel` gathers, `build` on
// the entries and references of `meta`, and `checkDecode` on the built primary. Up to
// `checkWholeFile` a failure fills `refusal` and ends the reading; after it nothing does.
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
    if (auto failed = container.checkDecode(m_primary, maxPixelCount)) {
        refusal = *failed;
        return std::nullopt;
    }
    if (auto failed = checkWholeFile()) {
        refusal = *failed;
        return std::nullopt;
    }
    // A copy: building the thumbnails adds items.
    const HeifContainer::Geometry primary = container.primary().displayed;
    std::size_t looked = 0;
    for (const auto& reference : m_references) {
        if (reference.type != fourcc("thmb") ||
            std::find(reference.to.begin(), reference.to.end(), m_primary) == reference.to.end())
            continue;
        // Counts the candidates looked at, including those then rejected, so that a file naming
        // many bad thumbnails does not cost a build for each.
        if (++looked > HeifContainer::kMaxThumbnails)
            break;
        // A thumbnail that does not decode, shows the picture otherwise turned, or is larger than it, is
        // not used.
        if (build(container, reference.from, Role::Picture) ||
            container.checkDecode(reference.from, maxPixelCount))
            continue;
        const auto& thumbnail = container.item(reference.from).displayed;
        // The width the thumbnail should have at its height. For a 4032 × 3024 primary, 320 × 240
        // gives 320 and is kept; 240 × 320, the picture on its side, gives about 427 and is
        // dropped. The division is sound because `checkDecode` has refused a primary with a
        // displayed side of 0.
        const double across = double(primary.width) * thumbnail.height / primary.height;
        if (std::abs(across - thumbnail.width) > 1 || thumbnail.width > primary.width ||
            thumbnail.height > primary.height)
            continue;
        // Two references may name the same thumbnail; it is listed once.
        if (std::find(container.m_thumbnails.begin(), container.m_thumbnails.end(), reference.from) ==
            container.m_thumbnails.end())
            container.m_thumbnails.push_back(reference.from);
    }
    // `itemFor` relies on this order: it takes the first one large enough and stops there.
    std::sort(container.m_thumbnails.begin(), container.m_thumbnails.end(), [&](auto a, auto b) {
        return container.item(a).displayed.width < container.item(b).displayed.width;
    });
    for (const auto& reference : m_references) {
        if (reference.type != fourcc("cdsc") ||
            std::find(reference.to.begin(), reference.to.end(), m_primary) == reference.to.end())
            continue;
        const Entry* described = entry(reference.from);
        // `m_exif` is a single extent in the file, so an item split into several, or held in
        // `idat`, cannot be given by it. An unfit item is passed over and the next reference is
        // tried.
        if (!described || described->type != fourcc("Exif") || described->construction != 0 ||
            described->extents.size() != 1 || checkLocation(*described))
            continue;
        auto extent = described->extents.front();
        extent.length = std::min<std::uint64_t>(extent.length, HeifContainer::kMaxExifBytes);
        container.m_exif = extent;
        break;
    }
    return container;
}

} // namespace heif_box

// Needs 12 bytes: the box's size, its type and the major brand. The early returns leave `avif`
// unwritten, so a caller should read it after a true result. A file with brands of both kinds is
// reported as AVIF.
bool HeifContainer::sniff(std::span<const std::uint8_t> head, bool* avif) {
    if (head.size() < 12 || std::memcmp(head.data() + 4, "ftyp", 4) != 0)
        return false;
    heif_box::Fields fields(head);
    const std::uint32_t size = fields.u32();
    fields.skip(4);
    // 16 bytes hold the size, type, major brand and minor version, the least such a box can be.
    // This also turns away the special sizes 0 (to the end of the file) and 1 (a 64-bit size
    // follows).
    if (size < 16)
        return false;
    // The major brand, then (after the minor version) the compatible ones, as far as the head holds them.
    bool hevc = false, av1 = false;
    auto take = [&](std::uint32_t brand) {
        hevc = hevc || std::find(std::begin(heif_box::kHevcBrands), std::end(heif_box::kHevcBrands), brand) !=
                           std::end(heif_box::kHevcBrands);
        av1 = av1 || std::find(std::begin(heif_box::kAv1Brands), std::end(heif_box::kAv1Brands), brand) !=
                         std::end(heif_box::kAv1Brands);
    };
    take(fields.u32());
    fields.skip(4);
    // `at` is the position in the box, so the walk ends at the box's end or the head's, whichever
    // is first. A box of 28 bytes has three compatible brands, at 16, 20 and 24.
    for (std::size_t at = 16; at + 4 <= size && fields.left() >= 4; at += 4)
        take(fields.u32());
    if (avif)
        *avif = av1;
    return hevc || av1;
}

std::optional<HeifContainer> HeifContainer::read(std::uint64_t fileSize, const ReadAt& readAt,
                                                 std::uint64_t maxPixelCount, Refusal* refusal) {
    Refusal local;
    heif_box::HeifBoxReader reader(fileSize, readAt);
    auto container = reader.read(maxPixelCount, local);
    // `refusal` may be null, and is left as it was when the reading succeeds.
    if (!container && refusal)
        *refusal = std::move(local);
    return container;
}

std::optional<HeifContainer> HeifContainer::read(std::span<const std::uint8_t> file,
                                                 std::uint64_t maxPixelCount, Refusal* refusal) {
    // Follows the `ReadAt` contract for memory: a read across the end gives the bytes there are,
    // and one past the end gives none and still succeeds. The span is captured, not its bytes, so
    // `file` must stay alive during the call.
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

// An unknown id gives the first item built, which for a grid is a tile and not the primary, so
// callers should pass ids the container gave them. The list is not empty in a container that
// `read` returns, since the primary was built.
const HeifContainer::Item& HeifContainer::item(std::uint32_t id) const {
    const auto found = m_index.find(id);
    return found == m_index.end() ? m_items.front() : m_items[found->second];
}

std::optional<HeifContainer::Refusal> HeifContainer::checkDecode(std::uint32_t id,
                                                                 std::uint64_t maxPixelCount) const {
    const Item& checked = item(id);
    auto check = [&](const Item& picture) -> std::optional<Refusal> {
        // The displayed size is tested for emptiness and the stored size against the limit,
        // because a crop saves no decoding.
        if (picture.displayed.width == 0 || picture.displayed.height == 0)
            return heif_box::undecodable("declares an empty image");
        if (!heif_box::withinPixels(picture.storedWidth, picture.storedHeight, maxPixelCount))
            return heif_box::tooLarge(
                picture.storedWidth, picture.storedHeight,
                "is a HEIF picture of " + heif_box::sizeText(picture.storedWidth, picture.storedHeight) +
                    " pixels, beyond the limit of " + std::to_string(maxPixelCount) + " pixels");
        if (picture.coding == Coding::Grid) {
            // Each tile is decoded whole; their last row and column may reach past the output.
            const std::uint64_t tilePixels =
                std::uint64_t(picture.tileWidth) * picture.tileHeight * picture.tiles.size();
            const std::uint64_t allowed =
                maxPixelCount > kMaxPixelCountOfTiles ? kMaxPixelCountOfTiles * 2 : maxPixelCount * 2;
            if (!heif_box::withinPixels(picture.tileWidth, picture.tileHeight, maxPixelCount) ||
                tilePixels > allowed)
                return heif_box::tooLarge(picture.storedWidth, picture.storedHeight,
                                          "is a HEIF picture whose tiles hold " + std::to_string(tilePixels) +
                                              " pixels, beyond twice the limit of " +
                                              std::to_string(maxPixelCount) + " pixels");
        }
        return std::nullopt;
    };
    if (auto refusal = check(checked))
        return refusal;
    // The alpha plane is a second decode and is held to the same limits separately; the two are
    // not added up.
    if (checked.alpha)
        return check(item(checked.alpha));
    return std::nullopt;
}

// Recurses from a grid into its tiles and from a picture into its alpha plane, and stops at the
// first refusal. `file` must be the whole file, since the extents are offsets from its start.
std::optional<HeifContainer::Refusal>
HeifContainer::checkCodedData(std::uint32_t id, std::span<const std::uint8_t> file) const {
    const Item& checked = item(id);
    if (checked.coding == Coding::Grid) {
        // A tile named more than once is looked at once: its data is the same.
        std::set<std::uint32_t> seen;
        for (const auto tile : checked.tiles)
            if (seen.insert(tile).second)
                if (auto refusal = checkCodedData(tile, file))
                    return refusal;
    } else {
        std::vector<std::uint8_t> data;
        for (const auto& extent : checked.data) {
            // Written as a subtraction so that a huge offset and length cannot wrap round in a
            // sum. The first test keeps the subtraction itself from going below 0.
            if (extent.offset > file.size() || extent.length > file.size() - extent.offset)
                return heif_box::truncatedFile();
            const auto piece = file.subspan(std::size_t(extent.offset), std::size_t(extent.length));
            // The extents are joined before the check, as a NAL unit or OBU may run from one into
            // the next.
            data.insert(data.end(), piece.begin(), piece.end());
        }
        const HeifCodedSize size{checked.storedWidth, checked.storedHeight};
        const bool kept = checked.coding == Coding::Hevc
                              ? hevcDataKeepsSize(data, checked.configuration, size)
                              : av1DataKeepsSize(data, size);
        if (!kept)
            return heif_box::undecodable(
                "has coded data whose own headers give another size than it declares");
    }
    if (checked.alpha)
        return checkCodedData(checked.alpha, file);
    return std::nullopt;
}

std::uint32_t HeifContainer::itemFor(std::uint32_t width, std::uint32_t height,
                                     std::uint32_t tileSide) const {
    if (width == 0 || height == 0)
        return m_primary;
    // As a phone's gallery takes them: the smallest thumbnail as large as asked, within 4 times the
    // pixels asked; else the largest of at least half the tile's side (or half the sides asked), shown
    // scaled up.
    const std::uint64_t asked = std::uint64_t(width) * height;
    // 0 stands for none found. Later matches replace earlier ones, which leaves the largest
    // because the list is sorted by width.
    std::uint32_t smaller = 0;
    for (const auto id : m_thumbnails) {
        const auto& displayed = item(id).displayed;
        const std::uint64_t pixels = std::uint64_t(displayed.width) * displayed.height;
        if (displayed.width >= width && displayed.height >= height) {
            // For 200 × 150 asked (30,000 pixels), a 320 × 240 thumbnail of 76,800 is within
            // 120,000 and is taken. For 100 × 75 the bound is 30,000, so it is too large; those
            // after it are no narrower, and the search ends.
            if (pixels <= 4 * asked)
                return id;
            break;
        }
        // In a tile of 512 a 320 × 240 thumbnail will do, as 2 × 320 is at least 512; in one of
        // 1024 it will not. The sums are made in 64 bits so that doubling a side cannot overflow.
        const bool half = tileSide > 0
                              ? 2 * std::uint64_t(std::max(displayed.width, displayed.height)) >= tileSide
                              : 2 * std::uint64_t(displayed.width) >= width &&
                                    2 * std::uint64_t(displayed.height) >= height;
        if (half)
            smaller = id;
    }
    return smaller ? smaller : m_primary;
}

} // namespace gfx::codec
