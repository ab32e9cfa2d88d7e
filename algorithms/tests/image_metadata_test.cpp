/*
 * Tests the calls that copy or strip metadata in PNG and JPEG files. Fixtures are encoded in
 * memory with libpng and libjpeg, written to a temporary folder and passed to the library by path;
 * the output is then compared byte for byte with a splice of input and origin bytes. The splices
 * come from small chunk and segment walkers defined here, so the expected bytes do not depend on
 * the parser under test. Many successful outputs are also decoded again, to show that a real
 * reader accepts them. Log text is collected in one global vector, which the fixture class clears
 * before each test and the failure tests clear again between cases.
 */
#include <tesselo/tesselo.h>

#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <jpeglib.h>
#include <png.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// ---- files and log

std::vector<std::string> g_log;

// Each log call becomes one entry, cut to 511 characters by the buffer. A trailing newline in the
// format is kept, which is why the expected lines below end in \n.
void capture_log(const char* format, va_list args) {
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    g_log.emplace_back(line);
}

// A file that cannot be opened gives an empty vector, so a missing output shows up as a failed
// comparison and not as an exception.
Bytes read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Opening the stream truncates the file, so loops can reuse a name such as in.png without
// leftovers from a longer case. The stream closes on return, so the bytes are written out before
// the path reaches the library.
void write_bytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Empty parts add nothing, so a caller can pass Bytes{} in the place of a chunk that should be
// absent.
Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// The range is half open and unchecked: begin <= end <= bytes.size() must hold. For a PNG,
// slice(png, 0, 33) is the signature plus the IHDR chunk.
Bytes slice(const Bytes& bytes, size_t begin, size_t end) {
    return Bytes(bytes.begin() + static_cast<ptrdiff_t>(begin), bytes.begin() + static_cast<ptrdiff_t>(end));
}

// The standard fixes the output sequence of mt19937, so a seed gives the same bytes on each
// platform. Tests rely on this when they call a fixture function again to get the expected value.
Bytes random_bytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out) {
        b = static_cast<uint8_t>(rng());
    }
    return out;
}

class MetadataTest : public testing::Test {
protected:
    // The log is a global that outlives the fixture object, so entries from an earlier test have
    // to be dropped before this one starts.
    void SetUp() override {
        g_log.clear();
        TESSELO::log_set_callback(capture_log);
    }
    void TearDown() override { TESSELO::log_set_callback(nullptr); }

    std::string path(const std::string& name) const { return (m_dir / name).string(); }
    // The result is a temporary, so file(...).c_str() is valid only until the end of the full
    // expression. Tests that keep pointers in a table therefore store the string in a variable
    // first.
    std::string file(const std::string& name, const Bytes& bytes) const {
        write_bytes(m_dir / name, bytes);
        return path(name);
    }

    // GoogleTest builds a new fixture object for each test, so each test gets its own folder
    // object.
    testkit::TemporaryFolder m_dir;
};

// ---- PNG fixtures (libpng)

struct PngMeta {
    // An empty optional means the chunk is absent, both as a request to encode_png and as a result
    // of decode_png, so the two sides can be compared directly.
    std::optional<Bytes> icc;
    std::optional<Bytes> exif;
};

// A minimal well-formed RGB ICC profile: a 128-byte header, an empty tag table, and some padding so
// that different profiles differ in content. libpng checks the header before it writes iCCP.
Bytes icc_profile(unsigned seed, size_t padding = 40) {
    // 132 is the 128-byte header plus the 4-byte tag count, which stays zero. The default padding
    // gives 172 bytes.
    Bytes p(132 + padding, 0);
    const auto put32 = [&](size_t at, uint32_t v) {
        p[at] = static_cast<uint8_t>(v >> 24);
        p[at + 1] = static_cast<uint8_t>(v >> 16);
        p[at + 2] = static_cast<uint8_t>(v >> 8);
        p[at + 3] = static_cast<uint8_t>(v);
    };
    // The first field must equal the real length, or libpng rejects the profile. It is big-endian:
    // 172 is stored as 00 00 00 AC.
    put32(0, static_cast<uint32_t>(p.size()));
    put32(8, 0x02100000); // version 2.1
    std::memcpy(&p[12], "mntr", 4);
    // The colour space has to suit the image type. encode_png writes RGB images, and libpng would
    // refuse an RGB profile on a greyscale one.
    std::memcpy(&p[16], "RGB ", 4);
    std::memcpy(&p[20], "XYZ ", 4);
    std::memcpy(&p[36], "acsp", 4);
    put32(68, 0x0000F6D6); // D50 illuminant
    // Y and Z of the illuminant, in 16.16 fixed point like X above: 0x0000F6D6 / 65536 is about
    // 0.9642, 0x00010000 is 1.0 and 0x0000D32D is about 0.8249.
    put32(72, 0x00010000);
    put32(76, 0x0000D32D);
    const Bytes noise = random_bytes(padding, seed);
    // The noise starts after the tag count, so the header stays valid whatever the seed.
    std::copy(noise.begin(), noise.end(), p.begin() + 132);
    return p;
}

// A big-endian TIFF header whose first directory offset is 8, directly after the header, followed
// by 24 random bytes. The noise is not a real directory, so the block suits code that carries EXIF
// along without parsing it.
Bytes exif_block(unsigned seed) {
    Bytes e{'M', 'M', 0, 42, 0, 0, 0, 8};
    const Bytes noise = random_bytes(24, seed);
    e.insert(e.end(), noise.begin(), noise.end());
    return e;
}

// libpng delivers the file in pieces of varying size. The I/O pointer is the vector that
// encode_png registered with png_set_write_fn.
void append_png(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// On a libpng error the test is marked as failed and an empty vector comes back, so the caller
// continues with empty bytes.
Bytes encode_png(int width, int height, unsigned seed, const PngMeta& meta) {
    const Bytes pixels = random_bytes(static_cast<size_t>(width) * height * 3, seed);
    std::vector<png_const_bytep> rows;
    for (int y = 0; y < height; ++y) {
        // The rows point into pixels without padding, so pixels must stay unchanged until
        // png_write_rows returns. With width 7, row 2 starts at byte 42.
        rows.push_back(pixels.data() + static_cast<size_t>(y) * width * 3);
    }
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here. The jump buffer lives in the png struct, so this
    // must follow its creation and precede the first call that can fail. The vectors are
    // constructed earlier, so a jump skips none of their constructors.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the fixture";
        return {};
    }
    png_set_write_fn(png, &out, append_png, nullptr);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // libpng stores the profile deflated inside iCCP. Raw profile bytes therefore cannot be
    // searched for in the file; tests compare whole chunks or the decoded profile.
    if (meta.icc) {
        png_set_iCCP(png, info, "fixture", PNG_COMPRESSION_TYPE_BASE, meta.icc->data(),
                     static_cast<png_uint_32>(meta.icc->size()));
    }
    if (meta.exif) {
        png_set_eXIf_1(png, info, static_cast<png_uint_32>(meta.exif->size()),
                       const_cast<png_bytep>(meta.exif->data()));
    }
    // Writes the chunks that stand ahead of the image data, so the metadata must have been set on
    // info before this call.
    png_write_info(png, info);
    png_write_rows(png, const_cast<png_bytepp>(rows.data()), static_cast<png_uint_32>(height));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Read cursor over a borrowed buffer. The buffer must outlive the decode, and offset is the
// position of the next byte to hand out.
struct MemoryReader {
    const Bytes* bytes;
    size_t offset;
};

void read_png_bytes(png_structp png, png_bytep data, png_size_t size) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // png_error does not return; it jumps to the setjmp in decode_png. A truncated file thus ends
    // as ok == false and the copy below stays inside the buffer.
    if (reader->offset + size > reader->bytes->size()) {
        png_error(png, "read past end");
    }
    std::memcpy(data, reader->bytes->data() + reader->offset, size);
    reader->offset += size;
}

// ok turns true only after the file has been read through to IEND. On failure the other members
// are empty.
struct DecodedPng {
    bool ok = false;
    PngMeta meta;
    Bytes pixels;
};

// Decodes fully, so chunk CRCs and the image data are checked too.
DecodedPng decode_png(const Bytes& bytes) {
    DecodedPng result;
    MemoryReader reader{&bytes, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        // Locals changed after setjmp have indeterminate values once longjmp has returned here, so
        // a new object is returned and not result.
        return DecodedPng{};
    }
    png_set_read_fn(png, &reader, read_png_bytes);
    png_read_info(png, info);
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profile_size = 0;
    // The profile pointer refers to memory owned by info, so the bytes are copied before the read
    // struct is destroyed. The same holds for the EXIF pointer below.
    if (png_get_iCCP(png, info, &name, &compression, &profile, &profile_size) != 0) {
        result.meta.icc = Bytes(profile, profile + profile_size);
    }
    png_bytep exif = nullptr;
    png_uint_32 exif_size = 0;
    if (png_get_eXIf_1(png, info, &exif_size, &exif) != 0) {
        result.meta.exif = Bytes(exif, exif + exif_size);
    }
    // No transformations are requested, so this is the row size as stored: 21 bytes for 8-bit RGB
    // at width 7.
    const size_t row_bytes = png_get_rowbytes(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    result.pixels.resize(row_bytes * height);
    // One pass is enough because the fixtures are written without interlacing.
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, result.pixels.data() + y * row_bytes, nullptr);
    }
    // Reads on to IEND, so a file that ends after its image data is rejected too.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    result.ok = true;
    return result;
}

// Test-side chunk listing of a well-formed PNG: (offset, whole size, type) per chunk.
struct Chunk {
    size_t offset;
    // Data length plus 12 bytes of framing: 4 for the length, 4 for the type and 4 for the CRC.
    // offset points at the length field.
    size_t size;
    std::string type;
};

std::vector<Chunk> list_chunks(const Bytes& png) {
    std::vector<Chunk> chunks;
    // The first chunk follows the 8-byte signature. IHDR holds 13 data bytes and so takes 25,
    // which puts the next chunk at 33, the offset used in the splices below.
    size_t at = 8;
    // 12 bytes is the smallest possible chunk. The length itself is not checked against the end,
    // so the listing may only be used on intact files.
    while (at + 12 <= png.size()) {
        const size_t length = (size_t{png[at]} << 24) | (size_t{png[at + 1]} << 16) |
                              (size_t{png[at + 2]} << 8) | size_t{png[at + 3]};
        chunks.push_back({at, length + 12, std::string(png.begin() + at + 4, png.begin() + at + 8)});
        at += length + 12;
    }
    return chunks;
}

// Returns the first chunk of the type, framing included. If there is none, the test is marked as
// failed and an empty vector is returned.
Bytes chunk_of(const Bytes& png, const std::string& type) {
    for (const Chunk& c : list_chunks(png)) {
        if (c.type == type) {
            return slice(png, c.offset, c.offset + c.size);
        }
    }
    ADD_FAILURE() << "no " << type << " chunk";
    return {};
}

// Drops all chunks of the type. A chunk's CRC covers only its own type and data, so the remaining
// chunks stay valid without recalculation.
Bytes without_chunk(const Bytes& png, const std::string& type) {
    Bytes out(png.begin(), png.begin() + 8);
    for (const Chunk& c : list_chunks(png)) {
        if (c.type != type) {
            out.insert(out.end(), png.begin() + c.offset, png.begin() + c.offset + c.size);
        }
    }
    return out;
}

// Moves the chunk of the given type to just before IEND (after the image data).
Bytes with_chunk_moved_last(const Bytes& png, const std::string& type) {
    const Bytes moved = chunk_of(png, type);
    const Bytes rest = without_chunk(png, type);
    // IEND carries no data, so it is exactly the last 12 bytes, provided nothing follows it in the
    // file.
    const size_t iend = rest.size() - 12;
    return concat({slice(rest, 0, iend), moved, slice(rest, iend, rest.size())});
}

// ---- JPEG fixtures (libjpeg)

struct JpegOptions {
    std::optional<Bytes> icc;
    // Ignored when first_app0_size is set, because the custom segment can only be first if libjpeg
    // writes no JFIF header.
    bool jfif = true;
    size_t first_app0_size = 0; // > 0: no JFIF header, a first APP0 segment of this length instead
};

Bytes encode_jpeg(int width, int height, unsigned seed, const JpegOptions& options) {
    const Bytes pixels = random_bytes(static_cast<size_t>(width) * height * 3, seed);
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    // The standard handler ends the process on a fatal error. That is accepted for fixtures,
    // whereas decode_jpeg installs its own handler to survive bad data.
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer, libjpeg allocates and grows the memory itself and sets buffer
    // and size when compression finishes. The caller then owns the buffer and releases it with
    // free.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Picks its defaults from in_color_space, so that must be set first. It also sets
    // write_JFIF_header, so the override has to come afterwards.
    jpeg_set_defaults(&cinfo);
    cinfo.write_JFIF_header = options.jfif && options.first_app0_size == 0 ? TRUE : FALSE;
    jpeg_start_compress(&cinfo, TRUE);
    // libjpeg accepts extra markers only between jpeg_start_compress and the first scanline.
    // Without a JFIF header the APP0 segment lands directly after the start-of-image marker.
    if (options.first_app0_size > 0) {
        // A segment length counts its own two bytes, so the payload is two bytes shorter: 0x1A80
        // (6784) gives 6782 random bytes. The option must therefore be at least 2 when it is used.
        const Bytes payload = random_bytes(options.first_app0_size - 2, seed + 1);
        jpeg_write_marker(&cinfo, JPEG_APP0, payload.data(), static_cast<unsigned>(payload.size()));
    }
    if (options.icc) {
        jpeg_write_icc_profile(&cinfo, options.icc->data(), static_cast<unsigned>(options.icc->size()));
    }
    // jpeg_write_scanlines advances next_scanline, which is what ends the loop.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(pixels.data() + static_cast<size_t>(cinfo.next_scanline) * width * 3);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// manager must stay the first member: libjpeg only knows the jpeg_error_mgr pointer, and
// jpeg_error_jump casts it back to the whole struct to reach jump.
struct JpegErrorTrap {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Stands in for error_exit, which must not return to libjpeg.
void jpeg_error_jump(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JpegErrorTrap*>(cinfo->err)->jump, 1);
}

struct DecodedJpeg {
    bool ok = false;
    std::optional<Bytes> icc;
    Bytes pixels;
};

DecodedJpeg decode_jpeg(const Bytes& bytes) {
    DecodedJpeg result;
    jpeg_decompress_struct cinfo{};
    JpegErrorTrap trap{};
    cinfo.err = jpeg_std_error(&trap.manager);
    // jpeg_std_error fills in the whole manager, so this override has to follow it.
    trap.manager.error_exit = jpeg_error_jump;
    jpeg_create_decompress(&cinfo);
    if (setjmp(trap.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return DecodedJpeg{};
    }
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    // libjpeg discards APP2 segments unless told to keep them before the header is read; otherwise
    // jpeg_read_icc_profile would find nothing. 0xFFFF keeps segments of full length.
    jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);
    JOCTET* profile = nullptr;
    unsigned int profile_size = 0;
    // Joins a profile that is split over several segments by their part numbers. The buffer comes
    // from malloc and belongs to the caller.
    if (jpeg_read_icc_profile(&cinfo, &profile, &profile_size)) {
        result.icc = Bytes(profile, profile + profile_size);
        std::free(profile);
    }
    jpeg_start_decompress(&cinfo);
    const size_t row_bytes = static_cast<size_t>(cinfo.output_width) * cinfo.output_components;
    result.pixels.resize(row_bytes * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = result.pixels.data() + cinfo.output_scanline * row_bytes;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    // Means that no fatal error occurred. libjpeg only warns about much damage in the scan data,
    // so tests compare pixels or whole files as well.
    result.ok = true;
    return result;
}

// Test-side search for the ICC segments of a well-formed JPEG: (offset of FF, whole size).
std::vector<std::pair<size_t, size_t>> icc_segments(const Bytes& jpeg) {
    std::vector<std::pair<size_t, size_t>> out;
    // The explicit length keeps the terminating zero byte, which is part of the 12-byte
    // identifier.
    const std::string id("ICC_PROFILE\0", 12);
    for (auto it = jpeg.begin(); (it = std::search(it, jpeg.end(), id.begin(), id.end())) != jpeg.end();
         ++it) {
        // The identifier follows the two marker bytes and two length bytes, so the segment begins
        // four bytes before the match. The marker test below drops matches that are not in an APP2
        // segment.
        const size_t at = static_cast<size_t>(it - jpeg.begin()) - 4;
        if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xE2) {
            // The stored length leaves out the two marker bytes. A 632-byte profile has 12
            // identifier bytes, 2 part-number bytes and 2 length bytes added, so the field holds
            // 648 and the whole segment is 650 bytes.
            out.emplace_back(at, ((size_t{jpeg[at + 2]} << 8) | jpeg[at + 3]) + 2);
        }
    }
    return out;
}

// Joins the whole ICC segments in file order, giving the block that add_jpeg_info is expected to
// insert. It is empty for a file without a profile.
Bytes segments_of(const Bytes& jpeg) {
    Bytes out;
    for (const auto& [at, size] : icc_segments(jpeg)) {
        out.insert(out.end(), jpeg.begin() + at, jpeg.begin() + at + size);
    }
    return out;
}

// ---- PNG: add_png_info

using TESSELO::add_jpeg_info;
using TESSELO::add_png_info;
using TESSELO::remove_png_info;

TEST_F(MetadataTest, PngOriginChunksGoAfterIhdrInFixedOrder) {
    const Bytes icc = icc_profile(1);
    const Bytes exif = exif_block(2);
    const Bytes origin = encode_png(7, 5, 3, {icc, exif});
    const Bytes input = encode_png(9, 4, 4, {});
    ASSERT_TRUE(decode_png(origin).meta.icc.has_value()) << "libpng refused the fixture profile";
    const Bytes origin_exif = chunk_of(origin, "eXIf");
    const Bytes origin_iccp = chunk_of(origin, "iCCP");

    ASSERT_EQ(add_png_info(file("origin.png", origin).c_str(), file("in.png", input).c_str(),
                           path("out.png").c_str()),
              0);
    const Bytes out = read_bytes(path("out.png"));
    // The chunks go in at offset 33, directly after IHDR. eXIf is expected before iCCP whatever
    // order the origin has them in, and the rest of the input must follow unchanged.
    EXPECT_EQ(out, concat({slice(input, 0, 33), origin_exif, origin_iccp, slice(input, 33, input.size())}));
    EXPECT_EQ(out.size(), input.size() + origin_exif.size() + origin_iccp.size());
    const DecodedPng decoded = decode_png(out);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.meta.icc, icc);
    EXPECT_EQ(decoded.meta.exif, exif);
    EXPECT_EQ(decoded.pixels, decode_png(input).pixels);
    // Success is silent.
    EXPECT_TRUE(g_log.empty());
}

TEST_F(MetadataTest, PngCopiesOnlyWhatTheInputLacks) {
    const Bytes origin = encode_png(6, 6, 5, {icc_profile(1), exif_block(2)});
    struct Case {
        const char* name;
        PngMeta input_meta;
        bool copies_exif, copies_iccp;
    };
    const Case cases[] = {
        {"input has a profile: only eXIf", {icc_profile(7, 64), std::nullopt}, true, false},
        {"input has EXIF: only iCCP", {std::nullopt, exif_block(8)}, false, true},
        {"input has both: plain copy", {icc_profile(7, 64), exif_block(8)}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The input profile uses another seed and padding than the origin's, so the decoded result
        // shows whose profile was kept.
        const Bytes input = encode_png(5, 3, 9, c.input_meta);
        ASSERT_EQ(add_png_info(file("origin.png", origin).c_str(), file("in.png", input).c_str(),
                               path("out.png").c_str()),
                  0);
        const Bytes expected =
            concat({slice(input, 0, 33), c.copies_exif ? chunk_of(origin, "eXIf") : Bytes{},
                    c.copies_iccp ? chunk_of(origin, "iCCP") : Bytes{}, slice(input, 33, input.size())});
        const Bytes out = read_bytes(path("out.png"));
        EXPECT_EQ(out, expected);
        const DecodedPng decoded = decode_png(out);
        ASSERT_TRUE(decoded.ok);
        // A profile already in the input wins; the origin's is expected only where the input had
        // none.
        EXPECT_EQ(decoded.meta.icc,
                  c.input_meta.icc ? c.input_meta.icc : std::optional<Bytes>(icc_profile(1)));
    }
}

TEST_F(MetadataTest, PngOriginChunksAfterImageDataOrIncompleteContributeNothing) {
    const Bytes full = encode_png(6, 6, 5, {icc_profile(1), exif_block(2)});
    const Bytes input = encode_png(5, 3, 9, {});
    // iCCP moved after IDAT: only eXIf comes over.
    const Bytes late = with_chunk_moved_last(full, "iCCP");
    ASSERT_EQ(
        add_png_info(file("late.png", late).c_str(), file("in.png", input).c_str(), path("out.png").c_str()),
        0);
    EXPECT_EQ(read_bytes(path("out.png")),
              concat({slice(input, 0, 33), chunk_of(full, "eXIf"), slice(input, 33, input.size())}));

    // An origin cut inside its first metadata chunk, and one whose chunk length runs far past the end.
    const Chunk first_meta = list_chunks(full)[1];
    // Entry 1 is the chunk after IHDR. libpng decides which metadata chunk comes first, so this
    // checks that the damage below really hits one of them.
    ASSERT_TRUE(first_meta.type == "iCCP" || first_meta.type == "eXIf") << first_meta.type;
    Bytes huge = full;
    // Raises the top byte of the length, which makes it more than two billion. The origin's walk
    // has to stop there, so the intact metadata chunk behind it contributes nothing either.
    huge[first_meta.offset] = 0x7F;
    // The first origin lacks the last CRC byte of its first metadata chunk. A damaged origin still
    // gives success, with the input copied unchanged.
    for (const Bytes& origin : {slice(full, 0, first_meta.offset + first_meta.size - 1), huge}) {
        ASSERT_EQ(add_png_info(file("cut.png", origin).c_str(), file("in.png", input).c_str(),
                               path("out.png").c_str()),
                  0);
        EXPECT_EQ(read_bytes(path("out.png")), input);
    }
}

TEST_F(MetadataTest, PngInputWhoseChunksRunPastTheEndIsCopiedThrough) {
    const Bytes origin = encode_png(6, 6, 5, {icc_profile(1), exif_block(2)});
    const Bytes input = encode_png(5, 3, 9, {});
    // 40 bytes leave 7 after IHDR, too few even for the length and type of a chunk. Adding
    // metadata needs only a whole IHDR in the input, so those 7 bytes are carried over after the
    // inserted chunks.
    const Bytes cut = slice(input, 0, 40); // IHDR whole, the next chunk cut
    ASSERT_EQ(add_png_info(file("origin.png", origin).c_str(), file("cut.png", cut).c_str(),
                           path("out.png").c_str()),
              0);
    EXPECT_EQ(read_bytes(path("out.png")), concat({slice(cut, 0, 33), chunk_of(origin, "eXIf"),
                                                   chunk_of(origin, "iCCP"), slice(cut, 33, 40)}));
}

TEST_F(MetadataTest, PngFailuresLogTheirLinesAndLeaveNoOutput) {
    const Bytes png = encode_png(4, 4, 1, {icc_profile(1), exif_block(2)});
    const Bytes jpeg = encode_jpeg(8, 8, 1, {});
    Bytes bad_ihdr = png;
    // Bytes 8 to 11 are the big-endian IHDR length, so this changes 13 to 12.
    bad_ihdr[11] = 12; // IHDR length
    const std::string good = file("good.png", png);
    const std::string missing = path("missing.png");
    const std::string out = path("out.png");
    const std::string no_dir = path("no/such/dir/out.png");
    // The paths are raw pointers so that null can be a case. The strings they point into are named
    // variables that outlive the table.
    struct Case {
        const char* name;
        const char* origin;
        const char* input;
        const char* output;
        std::vector<std::string> lines;
    };
    const std::string jpeg_path = file("in.jpg", jpeg);
    // One byte short of the 33 that signature and IHDR take.
    const std::string short_path = file("short.png", slice(png, 0, 32));
    const std::string bad_ihdr_path = file("bad_ihdr.png", bad_ihdr);
    const std::string empty_path = file("empty.png", {});
    // A bad origin logs one line. A bad input logs the origin line as well, followed by its own,
    // so the expected lists fix both the number and the order of messages.
    const Case cases[] = {
        {"null origin", nullptr, good.c_str(), out.c_str(), {"png path error!\n"}},
        {"null input", good.c_str(), nullptr, out.c_str(), {"png path error!\n"}},
        {"null output", good.c_str(), good.c_str(), nullptr, {"png path error!\n"}},
        {"missing origin", missing.c_str(), good.c_str(), out.c_str(), {"origin png path error\n"}},
        {"missing input", good.c_str(), missing.c_str(), out.c_str(), {"input png path error\n"}},
        {"output folder missing", good.c_str(), good.c_str(), no_dir.c_str(), {"output png path error\n"}},
        {"origin is a folder", m_dir.path().c_str(), good.c_str(), out.c_str(), {"origin png path error\n"}},
        {"jpeg as origin", jpeg_path.c_str(), good.c_str(), out.c_str(), {"origin png is not png format!\n"}},
        {"jpeg as input",
         good.c_str(),
         jpeg_path.c_str(),
         out.c_str(),
         {"origin png is not png format!\n", "png in is not png format!\n"}},
        {"input shorter than its header",
         good.c_str(),
         short_path.c_str(),
         out.c_str(),
         {"origin png is not png format!\n", "png in is not png format!\n"}},
        {"empty input",
         good.c_str(),
         empty_path.c_str(),
         out.c_str(),
         {"origin png is not png format!\n", "png in is not png format!\n"}},
        {"IHDR of the wrong length",
         bad_ihdr_path.c_str(),
         good.c_str(),
         out.c_str(),
         {"origin png is not png format!\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_log.clear();
        EXPECT_EQ(add_png_info(c.origin, c.input, c.output), -1);
        EXPECT_EQ(g_log, c.lines);
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST_F(MetadataTest, OutputThatIsAnInputIsRefusedAndExistingOutputSurvivesFailure) {
    const Bytes origin = encode_png(4, 4, 1, {icc_profile(1), exif_block(2)});
    const Bytes input = encode_png(4, 4, 2, {});
    const std::string origin_path = file("origin.png", origin);
    const std::string input_path = file("in.png", input);
    const std::string link = path("link.png");
    fs::create_symlink(input_path, link);
    // The link reaches in.png under a different path, so comparing path strings would not be
    // enough to refuse it.
    for (const std::string& output : {input_path, origin_path, link}) {
        g_log.clear();
        EXPECT_EQ(add_png_info(origin_path.c_str(), input_path.c_str(), output.c_str()), -1);
        EXPECT_EQ(g_log, std::vector<std::string>{"output png path error\n"});
    }
    EXPECT_EQ(remove_png_info(origin_path.c_str(), origin_path.c_str()), -1);
    // Reading both files back shows that a refused call has not truncated them.
    EXPECT_EQ(read_bytes(origin_path), origin);
    EXPECT_EQ(read_bytes(input_path), input);

    // A failed check leaves a file already at the output path as it was.
    const Bytes previous{1, 2, 3};
    const std::string out = file("out.png", previous);
    const std::string text = file("text.png", Bytes{'h', 'i'});
    // The two-byte text file fails the format check. The three old bytes must survive, so the
    // output may not be emptied before the input has been accepted.
    EXPECT_EQ(add_png_info(origin_path.c_str(), text.c_str(), out.c_str()), -1);
    EXPECT_EQ(read_bytes(out), previous);
    // A successful call replaces it whole.
    ASSERT_EQ(remove_png_info(input_path.c_str(), out.c_str()), 0);
    // This input has no iCCP and nothing after IEND, so removal yields an exact copy and no trace
    // of the old bytes.
    EXPECT_EQ(read_bytes(out), input);
}

// ---- PNG: remove_png_info

TEST_F(MetadataTest, RemovePngInfoDropsEveryIccpChunkAndStopsAtIend) {
    // Both images use the same size and pixel seed and differ in metadata only.
    const Bytes with = encode_png(6, 5, 3, {icc_profile(1), exif_block(2)});
    const Bytes without = encode_png(6, 5, 3, {std::nullopt, exif_block(2)});
    // A second iCCP after the image data must go as well.
    const Bytes twice = concat({slice(with, 0, with.size() - 12), chunk_of(with, "iCCP"),
                                slice(with, with.size() - 12, with.size())});
    const Bytes trailing = concat({without, Bytes{9, 9, 9, 9}});
    struct Case {
        const char* name;
        Bytes input;
        Bytes expected;
    };
    const Case cases[] = {
        {"with iCCP", with, without_chunk(with, "iCCP")},
        {"without iCCP: identical", without, without},
        {"two iCCP chunks", twice, without_chunk(with, "iCCP")},
        {"bytes after IEND are not written", trailing, without},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(remove_png_info(file("in.png", c.input).c_str(), path("out.png").c_str()), 0);
        const Bytes out = read_bytes(path("out.png"));
        EXPECT_EQ(out, c.expected);
        const DecodedPng decoded = decode_png(out);
        ASSERT_TRUE(decoded.ok);
        EXPECT_FALSE(decoded.meta.icc.has_value());
        // Only the profile is removed; EXIF data has to stay.
        EXPECT_EQ(decoded.meta.exif, exif_block(2));
    }
}

TEST_F(MetadataTest, RemovePngInfoRefusesTruncatedAndHostileFiles) {
    const Bytes png = encode_png(6, 5, 3, {icc_profile(1), exif_block(2)});
    const std::vector<Chunk> chunks = list_chunks(png);
    Bytes past_end = png;
    // Changes the top length byte of the chunk after IHDR and leaves the rest of the file intact.
    past_end[chunks[1].offset] = 0xFF; // a length of about 4 GiB
    Bytes zero_length_iend = png;
    zero_length_iend.resize(png.size() - 12); // no IEND
    struct Case {
        const char* name;
        Bytes input;
        std::vector<std::string> lines;
    };
    // Unlike add_png_info, removal requires the chunk walk to reach IEND. The 20 missing bytes
    // here are IEND (12) plus the CRC and the last 4 data bytes of the chunk before it.
    const Case cases[] = {
        {"cut inside the image data", slice(png, 0, png.size() - 20), {"origin png is not png format!\n"}},
        {"missing IEND", zero_length_iend, {"origin png is not png format!\n"}},
        {"length past the end", past_end, {"origin png is not png format!\n"}},
        {"signature only", slice(png, 0, 8), {"origin png is not png format!\n"}},
        {"not a png", Bytes(100, 0x41), {"origin png is not png format!\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_log.clear();
        EXPECT_EQ(remove_png_info(file("in.png", c.input).c_str(), path("out.png").c_str()), -1);
        EXPECT_EQ(g_log, c.lines);
        // Some of these files begin with valid chunks, yet no partial output may remain when the
        // damage comes later.
        EXPECT_FALSE(fs::exists(path("out.png")));
    }
    // The next three calls share one log, so the expected list holds their lines in call order.
    g_log.clear();
    EXPECT_EQ(remove_png_info(nullptr, path("out.png").c_str()), -1);
    EXPECT_EQ(remove_png_info(path("missing.png").c_str(), path("out.png").c_str()), -1);
    EXPECT_EQ(remove_png_info(file("in.png", png).c_str(), path("no/dir/out.png").c_str()), -1);
    EXPECT_EQ(g_log, (std::vector<std::string>{"png path error!\n", "input png path error\n",
                                               "output png path error\n"}));
}

// ---- JPEG: add_jpeg_info

TEST_F(MetadataTest, JpegProfileGoesAfterTheFirstSegment) {
    const Bytes icc = icc_profile(3, 500);
    const Bytes origin = encode_jpeg(16, 8, 1, {icc});
    const Bytes segment = segments_of(origin);
    // 632 bytes fit in one segment, so the splice below inserts a single block.
    ASSERT_EQ(icc_segments(origin).size(), 1u);
    struct Case {
        const char* name;
        JpegOptions input;
        // Offset just past the first segment: 2 bytes for start of image, 2 for the marker, then
        // the segment length, which includes its own field. A JFIF length of 16 gives 20, and
        // 0x1A80 gives 6788.
        size_t insert_at;
    };
    const Case cases[] = {
        {"JFIF header of 16 bytes", {}, 20},
        {"first segment 0x1A80 long", {std::nullopt, false, 0x1A80}, 4 + 0x1A80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes input = encode_jpeg(24, 16, 2, c.input);
        // insert_at assumes that an APP0 segment comes first, so this is confirmed before the
        // call.
        ASSERT_EQ(input[2], 0xFF);
        ASSERT_EQ(input[3], 0xE0);
        ASSERT_EQ(add_jpeg_info(file("origin.jpg", origin).c_str(), file("in.jpg", input).c_str(),
                                path("out.jpg").c_str()),
                  0);
        const Bytes out = read_bytes(path("out.jpg"));
        EXPECT_EQ(out,
                  concat({slice(input, 0, c.insert_at), segment, slice(input, c.insert_at, input.size())}));
        const DecodedJpeg decoded = decode_jpeg(out);
        ASSERT_TRUE(decoded.ok);
        EXPECT_EQ(decoded.icc, icc);
        EXPECT_EQ(decoded.pixels, decode_jpeg(input).pixels);
    }
}

TEST_F(MetadataTest, JpegInputProfileIsReplacedWhole) {
    // Profiles over 65519 bytes are split over several APP2 segments.
    const Bytes small = icc_profile(4, 300);
    // 150132 bytes in total, which libjpeg splits into 65519 + 65519 + 19094, hence three
    // segments.
    const Bytes large = icc_profile(5, 150000);
    struct Case {
        const char* name;
        Bytes origin_icc;
        Bytes input_icc;
        size_t origin_parts;
    };
    const Case cases[] = {
        {"one segment replaces one", small, icc_profile(6, 900), 1},
        {"three segments replace one", large, small, 3},
        {"one segment replaces three", small, large, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes origin = encode_jpeg(16, 8, 1, {c.origin_icc});
        const Bytes input = encode_jpeg(8, 16, 2, {c.input_icc});
        ASSERT_EQ(icc_segments(origin).size(), c.origin_parts);
        ASSERT_EQ(add_jpeg_info(file("origin.jpg", origin).c_str(), file("in.jpg", input).c_str(),
                                path("out.jpg").c_str()),
                  0);
        // encode_jpeg writes the profile directly after the JFIF header, so first is also the end
        // of the first segment. The new segments are expected there, with all the old ones gone.
        const auto parts = icc_segments(input);
        const size_t first = parts.front().first;
        const size_t after = parts.back().first + parts.back().second; // libjpeg writes them together
        const Bytes out = read_bytes(path("out.jpg"));
        EXPECT_EQ(out,
                  concat({slice(input, 0, first), segments_of(origin), slice(input, after, input.size())}));
        EXPECT_EQ(out.size(), input.size() + segments_of(origin).size() - segments_of(input).size());
        const DecodedJpeg decoded = decode_jpeg(out);
        ASSERT_TRUE(decoded.ok);
        // A leftover segment of the old profile would clash with the new part numbers, and libjpeg
        // would then report no profile.
        EXPECT_EQ(decoded.icc, c.origin_icc);
    }
}

TEST_F(MetadataTest, JpegOriginWithoutUsableProfileGivesACopy) {
    // The input has its own profile, which must survive: it is replaced only when the origin
    // supplies another.
    const Bytes input = encode_jpeg(8, 8, 2, {icc_profile(6)});
    const Bytes plain = encode_jpeg(8, 8, 1, {});
    const Bytes with = encode_jpeg(8, 8, 1, {icc_profile(3)});
    const size_t icc_at = icc_segments(with).front().first;
    // A zero-length segment before the profile ends the walk; so does a length past the end.
    Bytes zero = with;
    // Zero is below the minimum segment length of 2, since the length counts its own field. The
    // walk can't step over such a segment, so the intact profile behind it is not used.
    zero.insert(zero.begin() + static_cast<ptrdiff_t>(icc_at), {0xFF, 0xE1, 0x00, 0x00});
    Bytes past_end = concat({slice(with, 0, icc_at), Bytes{0xFF, 0xE1, 0xFF, 0xFF}});
    // Keeps the marker, the length and the first 6 of the 12 identifier bytes.
    Bytes short_id = slice(with, 0, icc_at + 10); // cut inside the identifier
    // The last origin is a bare start-of-image marker. It is accepted as an origin without a
    // profile, while the same two bytes as input are refused in the next test.
    for (const Bytes& origin : {plain, zero, past_end, short_id, Bytes{0xFF, 0xD8}}) {
        ASSERT_EQ(add_jpeg_info(file("origin.jpg", origin).c_str(), file("in.jpg", input).c_str(),
                                path("out.jpg").c_str()),
                  0);
        EXPECT_EQ(read_bytes(path("out.jpg")), input);
    }
}

TEST_F(MetadataTest, JpegFailuresLogTheirLinesAndLeaveNoOutput) {
    const Bytes origin = encode_jpeg(8, 8, 1, {icc_profile(3)});
    const Bytes png = encode_png(4, 4, 1, {});
    const std::string good = file("origin.jpg", origin);
    const std::string png_path = file("in.png", png);
    const std::string out = path("out.jpg");
    const std::string missing = path("missing.jpg");
    const std::string no_dir = path("no/dir/out.jpg");
    // Inputs without a whole first segment leave nowhere to put the profile.
    const std::string soi_only = file("soi.jpg", Bytes{0xFF, 0xD8});
    const std::string zero_first = file("zero.jpg", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x00, 0xFF, 0xD9});
    // Declares 0x4000 (16384) bytes, of which the file holds only a few.
    const std::string long_first = file("long.jpg", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0x40, 0x00, 1, 2, 3});
    // FF D9 marks the end of the image and has no length field, so the two bytes after it do not
    // describe a segment.
    const std::string eoi_first = file("eoi.jpg", Bytes{0xFF, 0xD8, 0xFF, 0xD9, 0x00, 0x10});
    // Expected for an input that is not a JPEG at all. One that starts like a JPEG but has no
    // whole first segment logs just the second line.
    const std::vector<std::string> not_jpeg{"origin jpeg is not jpeg format!\n",
                                            "jpeg in is not jpeg format!\n"};
    struct Case {
        const char* name;
        const char* origin;
        const char* input;
        const char* output;
        std::vector<std::string> lines;
    };
    // Null paths log the same text as the PNG calls. Where the output is the input, that file is a
    // PNG, yet just the output line is expected, so the path refusal takes precedence over the
    // format check.
    const Case cases[] = {
        {"null output", good.c_str(), good.c_str(), nullptr, {"png path error!\n"}},
        {"null origin", nullptr, good.c_str(), out.c_str(), {"png path error!\n"}},
        {"missing origin", missing.c_str(), good.c_str(), out.c_str(), {"origin jpeg path error\n"}},
        {"missing input", good.c_str(), missing.c_str(), out.c_str(), {"input jpeg path error\n"}},
        {"output folder missing", good.c_str(), good.c_str(), no_dir.c_str(), {"output jpeg path error\n"}},
        {"output is the input",
         good.c_str(),
         png_path.c_str(),
         png_path.c_str(),
         {"output jpeg path error\n"}},
        {"png as origin", png_path.c_str(), good.c_str(), out.c_str(), {"origin jpeg is not jpeg format!\n"}},
        {"png as input", good.c_str(), png_path.c_str(), out.c_str(), not_jpeg},
        {"input of two bytes",
         good.c_str(),
         soi_only.c_str(),
         out.c_str(),
         {"jpeg in is not jpeg format!\n"}},
        {"zero-length first segment",
         good.c_str(),
         zero_first.c_str(),
         out.c_str(),
         {"jpeg in is not jpeg format!\n"}},
        {"first segment past the end",
         good.c_str(),
         long_first.c_str(),
         out.c_str(),
         {"jpeg in is not jpeg format!\n"}},
        {"end of image first",
         good.c_str(),
         eoi_first.c_str(),
         out.c_str(),
         {"jpeg in is not jpeg format!\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_log.clear();
        EXPECT_EQ(add_jpeg_info(c.origin, c.input, c.output), -1);
        EXPECT_EQ(g_log, c.lines);
        EXPECT_FALSE(fs::exists(out));
    }
    // This file was also named as an output above, and the refused call must have left it
    // unchanged.
    EXPECT_EQ(read_bytes(png_path), png);
}

} // namespace
