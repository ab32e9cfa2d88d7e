#pragma once

// What a HEIF file (HEIC, AVIF) says of its pictures, read from the container's own boxes by a reader of
// ours: `ftyp`, then in `meta` the primary item (`pitm`), the items (`iinf`) and where their data lies
// (`iloc`, `idat`), their properties (`iprp`: `ispe`, `irot`, `imir`, `clap`, the coding's configuration)
// and the references between them (`iref`: `thmb`, `dimg`, `auxl`, `cdsc`). No codec runs here: the app
// reads a photo's size, turn and thumbnail with it, and the worker that decodes checks the same before its
// codec library sees the file.
//
// Bounded as the JPEG header reader is: at most kMaxTopLevelBoxes boxes are walked at the top, the `meta`
// box is read whole only up to kMaxMetaBytes, every count is checked against the bytes that hold it, and
// what a picture would take to decode is checked against the data before anything is decoded: the size
// (`ispe`, a grid's output) within the pixel limit, a grid's tiles covering its output and no more (no row
// or column of tiles wholly outside it), at most kMaxGridTiles of them, each within the limit and all of
// them within twice it (the last row and column may reach past the output), and every item's data inside
// the file. The reading's work follows the bytes it reads: every count of entries is held to what its box's
// bytes can hold (no field of 0 bytes stands for many), and all the boxes' entries together to
// kMaxEntries. What libheif refuses a whole file for is refused here too (HeifBoxReader.cpp,
// HeifItemGraph.h: a side over kMaxSide, boxes nested deeper than kMaxBoxDepth, references it does not
// take, an EXIF item past the end), and a coded picture's data must start as its coding does, with the size
// it declares (HeifCodedSize.h), so that the app lists nothing the worker's decode then refuses for what
// the boxes say. Nothing here depends on the rest of the app: the worker program compiles it as it is.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace gfx::codec {

namespace heif_box {
class HeifBoxReader;
}

class HeifContainer {
public:
    static constexpr std::size_t kMaxTopLevelBoxes = 64;
    // A phone's 12-MP grid photo holds about 10 KB of it; the boxes of kMaxGridTiles tiles under 100 KB.
    static constexpr std::size_t kMaxMetaBytes = std::size_t(1) << 20;
    // libheif's own reading of a file's items grows with the square of their count: 0.8 s for 4,000 of
    // them. A 64-MP grid photo has about 1,000 (its tiles).
    static constexpr std::size_t kMaxItems = 4096;
    static constexpr std::size_t kMaxProperties = 16384;
    static constexpr std::size_t kMaxExtentsPerItem = 32;
    // The entries of all the boxes together (items, extents, property associations, references) the
    // reading walks, whatever each box keeps: a phone's 64-MP grid photo has a few thousand.
    static constexpr std::size_t kMaxEntries = std::size_t(1) << 16;
    // libheif's own limits: a picture's side (any item's `ispe`, a grid's output), and how deep the boxes
    // it reads the children of may nest.
    static constexpr std::uint32_t kMaxSide = 32768;
    static constexpr int kMaxBoxDepth = 20;
    // The thumbnails of the primary looked at (a phone writes one).
    static constexpr std::size_t kMaxThumbnails = 16;
    // Each tile is a decode of its own, with a decoder set up for it: a 64-MP photo in tiles of 256 × 256
    // has 1000 of them.
    static constexpr std::size_t kMaxGridTiles = 1024;
    // Keeps twice a limit in range.
    static constexpr std::uint64_t kMaxPixelCountOfTiles = std::uint64_t(1) << 60;
    // The largest EXIF item read (as for a JPEG's EXIF block).
    static constexpr std::size_t kMaxExifBytes = 64 * 1024;

    // The file's bytes at `offset`, `count` of them or fewer where it ends, into `out`; false when they
    // cannot be read.
    using ReadAt =
        std::function<bool(std::uint64_t offset, std::size_t count, std::vector<std::uint8_t>& out)>;

    enum class Coding { Hevc, Av1, Grid };

    // Where the data of an item lies: in the file, or in the `meta` box's `idat`.
    struct Extent {
        std::uint64_t offset{0};
        std::uint64_t length{0};
    };

    // How a stored picture becomes the displayed one (its `clap`, `irot` and `imir`, in the order the
    // item lists them): the displayed pixel (x, y) is the stored pixel (x0 + xx·x + xy·y, y0 + yx·x + yy·y).
    struct Geometry {
        std::uint32_t width{0};
        std::uint32_t height{0};
        std::int64_t x0{0};
        std::int64_t y0{0};
        int xx{1};
        int xy{0};
        int yx{0};
        int yy{1};
        bool turnsOrMirrors() const { return xx != 1 || xy != 0 || yx != 0 || yy != 1; }
    };

    struct Item {
        std::uint32_t id{0};
        Coding coding{Coding::Hevc};
        // The stored size: `ispe`, or a grid's output size.
        std::uint32_t storedWidth{0};
        std::uint32_t storedHeight{0};
        Geometry displayed;
        // A grid's tiles, row by row, and their size and layout.
        std::vector<std::uint32_t> tiles;
        std::uint32_t tileWidth{0};
        std::uint32_t tileHeight{0};
        std::uint32_t rows{0};
        std::uint32_t columns{0};
        // The coding of a grid's tiles (of the item itself otherwise).
        Coding tileCoding{Coding::Hevc};
        // The item's alpha plane, an item of its own (0 when it has none).
        std::uint32_t alpha{0};
        // A coded item's data, where it lies in the file, and its coding's configuration (the body of its
        // `hvcC` or `av1C` box).
        std::vector<Extent> data;
        std::vector<std::uint8_t> configuration;
    };

    enum class Failure { Undecodable, Truncated, TooLarge };
    struct Refusal {
        Failure failure{Failure::Undecodable};
        // Said after "the file" or "the data": "is a truncated HEIF file".
        std::string why;
        // For TooLarge: the size refused.
        std::uint64_t width{0};
        std::uint64_t height{0};
    };

    // Whether the first bytes of a file (at least 12 of them) are a HEIF file's `ftyp` box naming an image
    // brand; `avif` tells AV1 brands from HEVC ones.
    static bool sniff(std::span<const std::uint8_t> head, bool* avif = nullptr);

    // Reads the boxes of a file of `fileSize` bytes, checking the primary item within `maxPixelCount`.
    // Nothing when refused (`refusal` says why).
    static std::optional<HeifContainer> read(std::uint64_t fileSize, const ReadAt& readAt,
                                             std::uint64_t maxPixelCount, Refusal* refusal);
    // The same for a file held in memory.
    static std::optional<HeifContainer> read(std::span<const std::uint8_t> file, std::uint64_t maxPixelCount,
                                             Refusal* refusal);

    bool isAvif() const { return m_avif; }
    const Item& primary() const { return item(m_primary); }
    // The primary's thumbnails that can be decoded within the limit and show what it shows (the same turn:
    // the displayed sides in the same proportion, to a pixel), smallest first.
    const std::vector<std::uint32_t>& thumbnails() const { return m_thumbnails; }
    const Item& item(std::uint32_t id) const;
    // The primary's EXIF item's data (at most kMaxExifBytes; its orientation is not the picture's: the
    // container's own turn is), where it lies in the file.
    std::optional<Extent> exif() const { return m_exif; }

    // Whether `id` (the primary or one of its thumbnails), its tiles and its alpha plane decode within
    // `maxPixelCount`: sizes, tiles and data as above. Nothing when they do.
    std::optional<Refusal> checkDecode(std::uint32_t id, std::uint64_t maxPixelCount) const;

    // The item that serves a picture of `width` × `height` displayed pixels, shown in a tile of `tileSide`
    // (the longer side of the box it is fitted in or fills; 0: none): the smallest thumbnail as large and of
    // at most 4 times the pixels; else the largest thumbnail whose longer side is at least half the tile's
    // (without a tile: of at least half the sides asked), which is shown scaled up; else the primary (also
    // for 0 × 0, the full size). Thumbnails are never larger than the primary.
    std::uint32_t itemFor(std::uint32_t width, std::uint32_t height, std::uint32_t tileSide = 0) const;

    // Whether the coded data of `id` (a coded item; of each tile of a grid; of its alpha plane) in `file`
    // keeps the size its configuration gives, which reading the container checked against its declared
    // size: the data's own sequence headers may not change it. Nothing when it does.
    std::optional<Refusal> checkCodedData(std::uint32_t id, std::span<const std::uint8_t> file) const;

private:
    HeifContainer() = default;

    bool m_avif{false};
    std::uint32_t m_primary{0};
    std::vector<Item> m_items;
    // Where each item is in m_items.
    std::map<std::uint32_t, std::size_t> m_index;
    std::vector<std::uint32_t> m_thumbnails;
    std::optional<Extent> m_exif;

    friend class heif_box::HeifBoxReader;
};

} // namespace gfx::codec
