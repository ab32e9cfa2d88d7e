/*
 * Turns a picture into HEIF bytes by running `heif-enc`, splits such bytes into items, properties
 * and references, and serialises those into a new file. The usual path is `encoded`, then `parts`,
 * then an edit of the `File` or a call to `grid`, then `written`, and perhaps `cut` to shorten the
 * result. `File` is the form shared by reader and writer. Properties are kept as whole boxes,
 * header included, so what `irot`, `imir`, `ispe` and `clap` return can go straight into an item's
 * list. The encoder reports failure with empty bytes, while the box reader throws.
 */
#pragma once

#include <gfx/Image.h>
#include <gfx/ImageEncoder.h>

#include <testkit/TemporaryFolder.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// Handed to the spawned encoder, which so runs with this process's environment.
extern char** environ;

// HEIF files (HEIC, AVIF) for tests: coded by libheif's own encoder program (`heif-enc`, Debian's
// libheif-examples), taken apart into their items, and written again from items, so that a test can turn
// a photo (`irot`, `imir`), lay coded tiles out as a grid, or name references no encoder writes.
// Independent of the code under test: its own box walker, which reads what heif-enc writes.
// Header-only: for test programs that link platform_gfx.
namespace testkit::heif {

using Bytes = std::vector<std::uint8_t>;

// What `encoded` turns into command-line options; the numbers are passed on as they are, without a
// range check here.
struct EncodeSpec {
    bool avif{false};
    // heif-enc's `-t`: a thumbnail item whose longer side is this (0: none).
    int thumbnail{0};
    int quality{70};
};

// `picture` coded by heif-enc; empty when the program is missing or fails.
inline Bytes encoded(const gfx::Image& picture, const EncodeSpec& spec = {}) {
    // Input and output share one folder of their own, so the fixed names inside it need not be
    // unique.
    const TemporaryFolder folder;
    const auto png = gfx::ImageEncoder::png(picture);
    if (!png)
        return {};
    const auto input = folder / "picture.png";
    const auto output = folder / (spec.avif ? "picture.avif" : "picture.heic");
    // The stream is a temporary, closed at the end of this statement. The picture is therefore
    // flushed to disk before the encoder starts; a named stream would still be open, perhaps with
    // bytes unwritten.
    std::ofstream(input, std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
    std::vector<std::string> arguments{"heif-enc", "-q", std::to_string(spec.quality)};
    if (spec.avif)
        arguments.push_back("-A");
    if (spec.thumbnail > 0) {
        arguments.push_back("-t");
        arguments.push_back(std::to_string(spec.thumbnail));
    }
    arguments.insert(arguments.end(), {input.string(), "-o", output.string()});
    // Taken once `arguments` is complete: a later `push_back` could move the strings and leave
    // these pointers dangling. The spawn call needs a null pointer as the end of the list.
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Sends the child's standard output to /dev/null; its standard error stays that of the test,
    // so the encoder's complaints can still be read.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, "heif-enc", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // The order matters: `pid` means something only after a successful start, and `status` only
    // after `waitpid` has returned that pid. A child ended by a signal counts as a failure, like a
    // nonzero exit code.
    if (started != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    // If the output cannot be opened, the iterators are at their end at once and the result is
    // empty, as for the other failures.
    std::ifstream in(output, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Boxes ----------------------------------------------------------------------------------------------

inline void append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

// Writes the low `bytes` bytes of `value`, highest first: 0x1234 in 2 bytes gives 12 34. Higher
// bytes are dropped without notice, so the caller picks a wide enough field.
inline void put(Bytes& out, std::uint64_t value, int bytes) {
    // `bytes` may exceed 8, as for the 12 zero bytes in `written`. Shifting a 64-bit value by 64
    // or more is undefined, so those leading places are written as 0.
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out.push_back(shift < 64 ? std::uint8_t(value >> shift) : 0);
}

// Writes exactly four bytes, whatever the length of `type`: a shorter one is padded with spaces
// and a longer one cut. Any other count would shift the fields after it.
inline void putType(Bytes& out, const std::string& type) {
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(i < int(type.size()) ? type[std::size_t(i)] : ' '));
}

// The size field counts its own 8 header bytes. It is 4 bytes wide and the 64-bit form is not
// written, so body and header together must stay below 4 GiB.
inline Bytes box(const std::string& type, const Bytes& body) {
    Bytes out;
    put(out, body.size() + 8, 4);
    putType(out, type);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Puts one word before the body, with the version in the top byte and the flags in the lower 24
// bits: version 1 with flags 1 becomes 01 00 00 01. An `ispe` so takes 8 + 4 + 8 = 20 bytes.
inline Bytes fullBox(const std::string& type, int version, std::uint32_t flags, const Bytes& body) {
    Bytes withHeader;
    put(withHeader, std::uint32_t(version) << 24 | (flags & 0xffffff), 4);
    withHeader.insert(withHeader.end(), body.begin(), body.end());
    return box(type, withHeader);
}

// Properties.
inline Bytes ispe(std::uint32_t width, std::uint32_t height) {
    Bytes body;
    put(body, width, 4);
    put(body, height, 4);
    return fullBox("ispe", 0, 0, body);
}
// A quarter turn anticlockwise each.
inline Bytes irot(int quarterTurns) {
    // The mask wraps the count into 0 to 3, negative ones too: 5 becomes 1 and -1 becomes 3.
    return box("irot", {std::uint8_t(quarterTurns & 3)});
}
// 0: top and bottom exchanged; 1: left and right (as phones and libheif read it).
inline Bytes imir(int axis) {
    return box("imir", {std::uint8_t(axis & 1)});
}
// A grid's descriptor, its item's data.
inline Bytes gridDescriptor(int rows, int columns, std::uint32_t width, std::uint32_t height) {
    // One side above 65535 switches both to 4-byte fields, and the flag in the second byte tells
    // the reader so. The descriptor is then 12 bytes long rather than 8.
    const bool wide = width > 0xffff || height > 0xffff;
    // Rows and columns are stored less one in a byte each, so both must lie in 1 to 256. A 2 × 3
    // grid stores 1 and 2.
    Bytes out{0, std::uint8_t(wide ? 1 : 0), std::uint8_t(rows - 1), std::uint8_t(columns - 1)};
    put(out, width, wide ? 4 : 2);
    put(out, height, wide ? 4 : 2);
    return out;
}

// One coded picture, grid or other item. `written` emits the type, data and properties as they
// stand, so a test may combine them in ways that do not fit together.
struct Item {
    std::uint32_t id{0};
    std::string type{"hvc1"};
    Bytes data;
    // Written in the meta box's idat (a grid's descriptor) rather than in mdat.
    bool inIdat{false};
    // Bit 0 of the flags in the item's `infe` box, which marks an item not meant to be shown by
    // itself.
    bool hidden{false};
    // Whole property boxes, in order.
    std::vector<Bytes> properties;
};

// A typed link from one item to others, in order. The direction follows the file: a `thmb`
// reference goes from the thumbnail to the picture it stands for, and a `dimg` from the grid to
// its tiles.
struct Reference {
    std::string type;
    std::uint32_t from{0};
    std::vector<std::uint32_t> to;
};

// `avif` decides the brands in `ftyp` and nothing else: `written` does not adapt the item types to
// it.
struct File {
    bool avif{false};
    std::uint32_t primary{1};
    std::vector<Item> items;
    std::vector<Reference> references;

    // Returns the first item with this id, for editing in place, and throws when there is none.
    // The reference dangles once `items` grows and reallocates or that item is removed.
    Item& item(std::uint32_t id) {
        for (auto& item : items)
            if (item.id == id)
                return item;
        throw std::out_of_range("no HEIF item " + std::to_string(id));
    }
    // The item `id` names as a thumbnail of `of` (0 when none).
    std::uint32_t thumbnailOf(std::uint32_t of) const {
        // Looks at the first target of each `thmb` reference only, and the first match wins.
        for (const auto& reference : references)
            if (reference.type == "thmb" && !reference.to.empty() && reference.to.front() == of)
                return reference.from;
        return 0;
    }
};

// Reading what heif-enc wrote ---------------------------------------------------------------------------

class BoxWalk {
public:
    // Walks the sibling boxes in [begin, end) of `bytes`. It keeps a reference to the buffer,
    // which must outlive the walk. To descend, make another walk over the body range that `next`
    // gave, after stepping over any fields that come before the children.
    BoxWalk(const Bytes& bytes, std::size_t begin, std::size_t end)
        : m_bytes(bytes), m_at(begin), m_end(end) {}

    // The next child: its type and body [bodyBegin, bodyEnd); false at the end.
    bool next(std::string& type, std::size_t& bodyBegin, std::size_t& bodyEnd) {
        // Fewer than 8 bytes cannot hold a header, so a short tail ends the walk quietly rather
        // than as an error.
        if (m_at + 8 > m_end)
            return false;
        std::uint64_t size = value(m_bytes, m_at, 4);
        type.assign(reinterpret_cast<const char*>(&m_bytes[m_at + 4]), 4);
        std::size_t header = 8;
        // Two size values are special: 1 means that a 64-bit size follows the type, making the
        // header 16 bytes, and 0 means that the box runs to the end of the range.
        if (size == 1) {
            size = value(m_bytes, m_at + 8, 8);
            header = 16;
        } else if (size == 0) {
            size = m_end - m_at;
        }
        // The size includes the header, so a smaller one would put the body's end before its
        // beginning, and a 64-bit size of 0 would keep the walk on the same box forever.
        if (size < header || m_at + size > m_end)
            throw std::runtime_error("a broken box in a HEIF file");
        bodyBegin = m_at + header;
        bodyEnd = m_at + std::size_t(size);
        m_at = bodyEnd;
        return true;
    }

    // Reads `count` bytes, highest first: 01 02 gives 258. The check is against the whole buffer,
    // not the box being read, so a field that overruns its box but not the file does not throw
    // here.
    static std::uint64_t value(const Bytes& bytes, std::size_t at, int count) {
        if (at + std::size_t(count) > bytes.size())
            throw std::runtime_error("a HEIF box ends early");
        std::uint64_t out = 0;
        for (int i = 0; i < count; ++i)
            out = out << 8 | bytes[at + std::size_t(i)];
        return out;
    }

private:
    const Bytes& m_bytes;
    std::size_t m_at;
    std::size_t m_end;
};

// The items of a file as heif-enc writes it (one meta box; item locations in the file or its idat).
inline File parts(const Bytes& bytes) {
    // The meta box's children are gathered in one pass and joined to the items afterwards, since
    // an item's location, idat and properties may come in any order. Children of other types are
    // skipped and do not reach the `File`. Input without a meta box gives a `File` with no items.
    File file;
    std::size_t metaBegin = 0, metaEnd = 0;
    {
        BoxWalk top(bytes, 0, bytes.size());
        std::string type;
        std::size_t begin = 0, end = 0;
        while (top.next(type, begin, end)) {
            if (type == "ftyp")
                file.avif = std::string(reinterpret_cast<const char*>(&bytes[begin]), 4) == "avif";
            if (type == "meta") {
                // `meta` is a full box: its 4 bytes of version and flags come before the first
                // child.
                metaBegin = begin + 4;
                metaEnd = end;
            }
        }
    }
    // Reads a field and moves `at` past it, so the order of calls is the order of fields in the
    // file.
    auto u = [&](std::size_t& at, int count) {
        const auto out = BoxWalk::value(bytes, at, count);
        at += std::size_t(count);
        return out;
    };
    // For each item id, its (offset, length) pairs in file order. Offsets stay as read until the
    // join, because the idat they may refer to can come later than `iloc`.
    std::map<std::uint32_t, std::vector<std::pair<std::uint64_t, std::uint64_t>>> extents;
    std::map<std::uint32_t, int> constructions;
    std::vector<Bytes> properties;
    std::vector<std::pair<std::uint32_t, std::vector<int>>> associations;
    std::size_t idatBegin = 0;
    BoxWalk meta(bytes, metaBegin, metaEnd);
    std::string type;
    std::size_t begin = 0, end = 0;
    while (meta.next(type, begin, end)) {
        std::size_t at = begin;
        if (type == "pitm") {
            const int version = int(u(at, 1));
            // Steps over the three flag bytes that follow the version.
            at += 3;
            file.primary = std::uint32_t(u(at, version == 0 ? 2 : 4));
        } else if (type == "idat") {
            idatBegin = begin;
        } else if (type == "iinf") {
            const int version = int(u(at, 1));
            // Skips the flags and the entry count, whose width depends on the version. The count
            // is not needed, as the entries are boxes and the walk finds their end.
            at += 3 + (version == 0 ? 2 : 4);
            BoxWalk entries(bytes, at, end);
            std::string entryType;
            std::size_t b = 0, e = 0;
            while (entries.next(entryType, b, e)) {
                std::size_t p = b;
                const int entryVersion = int(u(p, 1));
                const bool hidden = u(p, 3) & 1;
                Item item;
                item.id = std::uint32_t(u(p, entryVersion == 2 ? 2 : 4));
                // Two bytes of protection index lie between the id and the type.
                p += 2;
                item.type.assign(reinterpret_cast<const char*>(&bytes[p]), 4);
                item.hidden = hidden;
                file.items.push_back(item);
            }
        } else if (type == "iloc") {
            const int version = int(u(at, 1));
            at += 3;
            // Two bytes hold the field widths, one in each half. 44 00, as `written` puts them,
            // means 4-byte offsets, 4-byte lengths and no base offset. The two reads are separate
            // declarators and so happen in this order.
            const int sizes = int(u(at, 1)), more = int(u(at, 1));
            const int offsetSize = sizes >> 4, lengthSize = sizes & 15, baseSize = more >> 4;
            const int indexSize = version >= 1 ? more & 15 : 0;
            const auto count = u(at, version < 2 ? 2 : 4);
            for (std::uint64_t i = 0; i < count; ++i) {
                const auto id = std::uint32_t(u(at, version < 2 ? 2 : 4));
                // The construction method, in the low 4 bits: 1 means an offset into idat. Version
                // 0 has no such field, so its items count as lying at file offsets.
                constructions[id] = version >= 1 ? int(u(at, 2) & 15) : 0;
                // Skips the data reference index.
                at += 2;
                // A width of 0 means that the field is absent, and its value then counts as 0.
                const auto base = baseSize ? u(at, baseSize) : 0;
                const auto extentCount = u(at, 2);
                for (std::uint64_t x = 0; x < extentCount; ++x) {
                    // The extent index, present when its width is not 0, is stepped over and not
                    // kept.
                    at += std::size_t(indexSize);
                    const auto offset = offsetSize ? u(at, offsetSize) : 0;
                    const auto length = lengthSize ? u(at, lengthSize) : 0;
                    extents[id].push_back({base + offset, length});
                }
            }
        } else if (type == "iprp") {
            BoxWalk children(bytes, begin, end);
            std::string childType;
            std::size_t b = 0, e = 0;
            while (children.next(childType, b, e)) {
                if (childType == "ipco") {
                    BoxWalk boxes(bytes, b, e);
                    std::string propertyType;
                    std::size_t pb = 0, pe = 0;
                    // The body begins after the header, so 8 is taken off to keep size and type
                    // with the property. `written` can then append it unchanged, and `grid` can
                    // recognise it by its type.
                    while (boxes.next(propertyType, pb, pe))
                        properties.emplace_back(bytes.begin() + std::ptrdiff_t(pb - 8),
                                                bytes.begin() + std::ptrdiff_t(pe));
                } else if (childType == "ipma") {
                    std::size_t p = b;
                    const int version = int(u(p, 1));
                    // Flag bit 0 makes each association 2 bytes wide instead of 1. The top bit
                    // marks the property as essential and is masked off: 83 in one byte gives
                    // index 3. That mark is not kept in the `File`.
                    const bool wide = u(p, 3) & 1;
                    const auto count = u(p, 4);
                    for (std::uint64_t i = 0; i < count; ++i) {
                        const auto id = std::uint32_t(u(p, version < 1 ? 2 : 4));
                        const auto n = u(p, 1);
                        std::vector<int> indices;
                        for (std::uint64_t a = 0; a < n; ++a)
                            indices.push_back(int(u(p, wide ? 2 : 1) & (wide ? 0x7fff : 0x7f)));
                        associations.push_back({id, indices});
                    }
                }
            }
        } else if (type == "iref") {
            const int version = int(u(at, 1));
            at += 3;
            BoxWalk references(bytes, at, end);
            std::string referenceType;
            std::size_t b = 0, e = 0;
            while (references.next(referenceType, b, e)) {
                std::size_t p = b;
                Reference reference;
                reference.type = referenceType;
                reference.from = std::uint32_t(u(p, version == 0 ? 2 : 4));
                const auto count = u(p, 2);
                for (std::uint64_t i = 0; i < count; ++i)
                    reference.to.push_back(std::uint32_t(u(p, version == 0 ? 2 : 4)));
                file.references.push_back(reference);
            }
        }
    }
    for (auto& item : file.items) {
        // An item without a location gets no extents here and so keeps empty data; several extents
        // are joined in file order.
        for (const auto& [offset, length] : extents[item.id]) {
            // Offsets with construction method 1 count from the first byte of idat's body, the
            // others from the start of the file.
            const std::size_t from = std::size_t(offset) + (constructions[item.id] == 1 ? idatBegin : 0);
            if (from + length > bytes.size())
                throw std::runtime_error("a HEIF item past the file's end");
            item.data.insert(item.data.end(), bytes.begin() + std::ptrdiff_t(from),
                             bytes.begin() + std::ptrdiff_t(from + length));
        }
        item.inIdat = constructions[item.id] == 1;
        // Indices count from 1 in the order of `ipco`, and 0 stands for no property. An index past
        // the list makes `at` throw. Properties are copied, so changing one item's leaves the
        // others alone.
        for (const auto& [id, indices] : associations)
            if (id == item.id)
                for (int index : indices)
                    if (index > 0)
                        item.properties.push_back(properties.at(std::size_t(index - 1)));
    }
    return file;
}

// Writing ---------------------------------------------------------------------------------------------

// The file of `file`'s items: ftyp, meta (hdlr, pitm, iinf, iref, iprp, iloc, idat), mdat. Properties
// with the same bytes are written once and shared.
inline Bytes written(const File& file) {
    const std::string brand = file.avif ? "avif" : "heic";
    Bytes ftypBody;
    putType(ftypBody, brand);
    put(ftypBody, 0, 4);
    for (const char* compatible : {"mif1", file.avif ? "avif" : "heic", "miaf"})
        putType(ftypBody, compatible);
    const Bytes ftyp = box("ftyp", ftypBody);

    const bool wideIds = file.items.size() > 0 && [&] {
        for (const auto& item : file.items)
            if (item.id > 0xffff)
                return true;
        return false;
    }();
    const int idBytes = wideIds ? 4 : 2;

    Bytes hdlrBody;
    put(hdlrBody, 0, 4);
    putType(hdlrBody, "pict");
    // Twelve reserved bytes, then the single zero that ends an empty handler name.
    put(hdlrBody, 0, 12);
    hdlrBody.push_back(0);
    Bytes pitmBody;
    put(pitmBody, file.primary, idBytes);
    Bytes iinfBody;
    // The count's width must agree with the version given to `iinf` in `meta` below: 2 bytes for
    // version 0, 4 for version 1.
    put(iinfBody, file.items.size(), file.items.size() > 0xffff ? 4 : 2);
    for (const auto& item : file.items) {
        Bytes infe;
        put(infe, item.id, idBytes);
        put(infe, 0, 2);
        putType(infe, item.type);
        infe.push_back(0);
        append(iinfBody, fullBox("infe", wideIds ? 3 : 2, item.hidden ? 1 : 0, infe));
    }
    Bytes irefBody;
    for (const auto& reference : file.references) {
        Bytes body;
        put(body, reference.from, idBytes);
        put(body, reference.to.size(), 2);
        for (auto to : reference.to)
            put(body, to, idBytes);
        append(irefBody, box(reference.type, body));
    }
    // The shared property list and, for each item, its 1-based indices into it. A property is
    // looked up by its bytes before it is added, so two tiles with the same two properties both
    // get the same pair of indices. The inner lists keep each item's own order, which matters for
    // turns and mirrors.
    std::vector<Bytes> properties;
    std::vector<std::vector<int>> indices;
    for (const auto& item : file.items) {
        std::vector<int> mine;
        for (const auto& property : item.properties) {
            std::size_t at = 0;
            while (at < properties.size() && properties[at] != property)
                ++at;
            if (at == properties.size())
                properties.push_back(property);
            mine.push_back(int(at + 1));
        }
        indices.push_back(mine);
    }
    // A one-byte association has 7 bits for the index, so the 128th distinct property makes every
    // association 2 bytes wide.
    const bool wideIndices = properties.size() > 127;
    Bytes ipcoBody;
    for (const auto& property : properties)
        append(ipcoBody, property);
    Bytes ipmaBody;
    put(ipmaBody, file.items.size(), 4);
    for (std::size_t i = 0; i < file.items.size(); ++i) {
        put(ipmaBody, file.items[i].id, idBytes);
        put(ipmaBody, indices[i].size(), 1);
        // Sets the essential mark on every association: index 3 becomes 83, or 80 03 in the wide
        // form.
        for (int index : indices[i])
            put(ipmaBody, std::uint64_t(index) | (wideIndices ? 0x8000 : 0x80), wideIndices ? 2 : 1);
    }
    // The boxes in `ipco` must stay in the order of `properties`, since `ipma` names them by
    // position.
    Bytes iprp = box("iprp", [&] {
        Bytes body = box("ipco", ipcoBody);
        append(body, fullBox("ipma", wideIds ? 1 : 0, wideIndices ? 1 : 0, ipmaBody));
        return body;
    }());
    // Joined in item order. `iloc` counts its idat offsets in the same order, so the two loops
    // must stay alike; the same holds for mdat at the end.
    Bytes idat;
    for (const auto& item : file.items)
        if (item.inIdat)
            append(idat, item.data);

    // iloc, version 1: 4-byte offsets and lengths, one extent an item; mdat's offsets once its place is
    // known.
    auto iloc = [&](std::uint64_t mdatBody) {
        Bytes body{0x44, 0x00};
        put(body, file.items.size(), 2);
        // Two running offsets, one for each place. With items of 8 bytes in idat and 100 and 50 in
        // mdat, the offsets are 0 in idat, then `mdatBody` and `mdatBody` + 100.
        std::uint64_t inMdat = 0, inIdat = 0;
        for (const auto& item : file.items) {
            put(body, item.id, 2);
            // Construction method, data reference index 0 (this file), and an extent count of 1, 2
            // bytes each.
            put(body, item.inIdat ? 1 : 0, 2);
            put(body, 0, 2);
            put(body, 1, 2);
            put(body, item.inIdat ? inIdat : mdatBody + inMdat, 4);
            put(body, item.data.size(), 4);
            (item.inIdat ? inIdat : inMdat) += item.data.size();
        }
        return fullBox("iloc", 1, 0, body);
    };
    auto meta = [&](std::uint64_t mdatBody) {
        Bytes body;
        append(body, fullBox("hdlr", 0, 0, hdlrBody));
        append(body, fullBox("pitm", wideIds ? 1 : 0, 0, pitmBody));
        append(body, fullBox("iinf", file.items.size() > 0xffff ? 1 : 0, 0, iinfBody));
        if (!file.references.empty())
            append(body, fullBox("iref", wideIds ? 1 : 0, 0, irefBody));
        append(body, iprp);
        append(body, iloc(mdatBody));
        if (!idat.empty())
            append(body, box("idat", idat));
        return fullBox("meta", 0, 0, body);
    };
    // Offsets into mdat depend on the size of meta, which holds them. Since each takes 4 bytes
    // whatever its value, a trial build with 0 already has the final size. The 28 bytes of `ftyp`,
    // a meta box of 300 and mdat's 8-byte header would put the body at 336. A field whose width
    // varied with the offset would break this.
    const std::uint64_t mdatBody = ftyp.size() + meta(0).size() + 8;
    Bytes out = ftyp;
    append(out, meta(mdatBody));
    Bytes mdat;
    for (const auto& item : file.items)
        if (!item.inIdat)
            append(mdat, item.data);
    append(out, box("mdat", mdat));
    return out;
}

// Building ------------------------------------------------------------------------------------------

// A grid (item 1) of `rows` × `columns` tiles, each a copy of `source`'s primary (its coded data and its
// properties, its size `ispe` replaced by `tileWidth` × `tileHeight` when they are given), whose output is
// `width` × `height`.
inline File grid(const File& source, int rows, int columns, std::uint32_t width, std::uint32_t height,
                 std::uint32_t tileWidth = 0, std::uint32_t tileHeight = 0) {
    // Points into `source.items`, which is not changed here; the item is copied for each tile
    // below.
    const Item* coded = nullptr;
    for (const auto& item : source.items)
        if (item.id == source.primary)
            coded = &item;
    if (!coded)
        throw std::runtime_error("no primary HEIF item to lay out as tiles");
    File out;
    out.avif = source.avif;
    out.primary = 1;
    Item gridItem;
    gridItem.id = 1;
    gridItem.type = "grid";
    gridItem.data = gridDescriptor(rows, columns, width, height);
    // The descriptor goes to idat, while the tiles keep the place that the source's primary had.
    gridItem.inIdat = true;
    gridItem.properties.push_back(ispe(width, height));
    out.items.push_back(gridItem);
    // The order of the targets is the order of the tiles, row by row.
    Reference tiles{"dimg", 1, {}};
    for (int t = 0; t < rows * columns; ++t) {
        Item tile = *coded;
        // Id 1 is the grid's, so tiles start at 2: a 2 × 3 grid has tiles 2 to 7. They are hidden,
        // which leaves the grid as the picture to show.
        tile.id = std::uint32_t(t + 2);
        tile.hidden = true;
        // `tileWidth` alone decides whether the size is replaced, so the two tile sizes should be
        // given together. The type is found in bytes 4 to 7 of a property, after its size. The
        // coded data stays as it was, so the stated size may differ from the coded one.
        if (tileWidth > 0)
            for (auto& property : tile.properties)
                if (property.size() >= 8 && std::memcmp(property.data() + 4, "ispe", 4) == 0)
                    property = ispe(tileWidth, tileHeight);
        out.items.push_back(std::move(tile));
        tiles.to.push_back(std::uint32_t(t + 2));
    }
    out.references.push_back(tiles);
    return out;
}

// A clean aperture of `width` × `height`, its centre moved by (`left`, `top`) from the picture's.
inline Bytes clap(std::uint32_t width, std::uint32_t height, std::int32_t left = 0, std::int32_t top = 0) {
    Bytes body;
    // Four fractions, each with denominator 1: width, height, horizontal offset and vertical
    // offset. A negative offset is stored in two's complement, so -1 becomes FF FF FF FF.
    for (std::uint32_t value : {width, 1u, height, 1u, std::uint32_t(left), 1u, std::uint32_t(top), 1u})
        put(body, value, 4);
    return box("clap", body);
}

// `file` cut to its first `size` bytes.
inline Bytes cut(const Bytes& file, std::size_t size) {
    // A `size` at or past the end gives a full copy, and 0 gives empty bytes.
    return Bytes(file.begin(), file.begin() + std::ptrdiff_t(std::min(size, file.size())));
}

} // namespace testkit::heif
