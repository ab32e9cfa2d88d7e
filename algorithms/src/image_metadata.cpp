#include <tesselo/image_metadata.h>

#include <tesselo/log.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace TESSELO {
namespace {

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Opens and reads a whole file; nullopt when it cannot be opened or read.
std::optional<Bytes> read_file(const char* path) {
    File file(std::fopen(path, "rb"));
    if (!file) {
        return std::nullopt;
    }
    Bytes bytes;
    std::array<uint8_t, 1 << 16> block;
    size_t got = 0;
    while ((got = std::fread(block.data(), 1, block.size(), file.get())) > 0) {
        bytes.insert(bytes.end(), block.begin(), block.begin() + static_cast<ptrdiff_t>(got));
    }
    if (std::ferror(file.get())) {
        return std::nullopt;
    }
    return bytes;
}

struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
};

std::optional<FileId> file_id(const char* path) {
    struct stat info {};
    if (::stat(path, &info) != 0) {
        return std::nullopt;
    }
    return FileId{info.st_dev, info.st_ino};
}

// The output of one call. It is opened without truncating, so a call that fails a later check leaves
// a file that was already there untouched and removes one it created; nothing is replaced until the
// whole result is ready.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() { discard(); }

    // Refuses a path that names the same file as one of the inputs: writing it would destroy the data
    // being read.
    bool open(const char* path, std::initializer_list<std::optional<FileId>> inputs) {
        const std::optional<FileId> existing = file_id(path);
        if (existing) {
            for (const std::optional<FileId>& input : inputs) {
                if (input && input->device == existing->device && input->inode == existing->inode) {
                    return false;
                }
            }
        }
        m_file.reset(std::fopen(path, "ab"));
        if (!m_file) {
            return false;
        }
        m_path = path;
        m_created = !existing;
        struct stat info {};
        m_regular = ::fstat(::fileno(m_file.get()), &info) == 0 && S_ISREG(info.st_mode);
        return true;
    }

    bool commit(ByteView bytes) {
        FILE* file = m_file.get();
        if (std::fflush(file) != 0) {
            return false;
        }
        if (m_regular) {
            if (::ftruncate(::fileno(file), 0) != 0) {
                return false;
            }
            m_truncated = true;
        }
        if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
            return false;
        }
        if (std::fclose(m_file.release()) != 0) {
            return false;
        }
        m_committed = true;
        return true;
    }

private:
    void discard() {
        if (m_committed || m_path.empty()) {
            return;
        }
        m_file.reset();
        if (m_created || (m_regular && m_truncated)) {
            std::remove(m_path.c_str());
        }
    }

    std::string m_path;
    File m_file;
    bool m_created = false;
    bool m_regular = false;
    bool m_truncated = false;
    bool m_committed = false;
};

uint32_t read_be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

uint32_t read_be16(const uint8_t* p) {
    return (uint32_t{p[0]} << 8) | uint32_t{p[1]};
}

void append(Bytes& out, ByteView bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// --- PNG: 8-byte signature, then chunks of length (4, big-endian), type (4), data, CRC (4).

constexpr std::array<uint8_t, 8> kPngSignature{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr size_t kPngHeadSize = 33; // signature and the 25-byte IHDR chunk
constexpr size_t kPngChunkOverhead = 12;

bool has_png_head(ByteView file) {
    return file.size() >= kPngHeadSize && std::memcmp(file.data(), kPngSignature.data(), 8) == 0 &&
           read_be32(file.data() + 8) == 13 && std::memcmp(file.data() + 12, "IHDR", 4) == 0;
}

struct PngChunk {
    size_t offset = 0;  // of the length field
    uint64_t size = 0;  // whole chunk, length + 12
    bool whole = false; // the file holds the whole chunk
    const uint8_t* type = nullptr;

    bool is(const char* name) const { return std::memcmp(type, name, 4) == 0; }
};

// Calls visit(chunk) for every chunk whose length and type lie inside the file, until visit returns
// false. A length running past the end still gives one visit, with whole = false, and ends the walk.
template <typename Visit> void walk_png_chunks(ByteView file, Visit visit) {
    uint64_t offset = kPngSignature.size();
    while (offset + 8 <= file.size()) {
        PngChunk chunk;
        chunk.offset = static_cast<size_t>(offset);
        chunk.size = uint64_t{read_be32(file.data() + offset)} + kPngChunkOverhead;
        chunk.whole = offset + chunk.size <= file.size();
        chunk.type = file.data() + offset + 4;
        if (!visit(chunk) || !chunk.whole) {
            return;
        }
        offset += chunk.size;
    }
}

bool ends_png_header_chunks(const PngChunk& chunk) {
    return chunk.is("IDAT") || chunk.is("IEND");
}

int parsing_png_info(ByteView file, bool& has_iccp, bool& has_exif) {
    has_iccp = false;
    has_exif = false;
    if (!has_png_head(file)) {
        log_print("origin png is not png format!\n");
        return -1;
    }
    walk_png_chunks(file, [&](const PngChunk& chunk) {
        if (chunk.is("eXIf")) {
            has_exif = true;
        } else if (chunk.is("iCCP")) {
            has_iccp = true;
        }
        return !ends_png_header_chunks(chunk);
    });
    return 0;
}

ByteView chunk_bytes(ByteView file, const PngChunk& chunk) {
    return file.subspan(chunk.offset, static_cast<size_t>(chunk.size));
}

// --- JPEG: FF D8, then segments FF, marker, length (2, big-endian, counting itself), payload.

constexpr uint8_t kMarkerEndOfImage = 0xD9;
constexpr uint8_t kMarkerStartOfScan = 0xDA;
constexpr uint8_t kMarkerApp2 = 0xE2;
constexpr char kIccIdentifier[] = "ICC_PROFILE"; // followed by its terminating 0: 12 bytes

bool has_jpeg_start(ByteView file) {
    return file.size() >= 2 && file[0] == 0xFF && file[1] == 0xD8;
}

struct JpegSegment {
    size_t offset = 0; // of the FF byte
    size_t size = 0;   // whole segment, length + 2
    uint8_t marker = 0;
};

// Calls visit(segment) for every whole segment after the start of image. The walk ends where no
// marker follows, at the end of image, at the start of scan (entropy-coded data follows), and at a
// segment whose length is impossible or runs past the end of the file.
template <typename Visit> void walk_jpeg_segments(ByteView file, Visit visit) {
    size_t offset = 2;
    while (offset + 4 <= file.size() && file[offset] == 0xFF) {
        const uint8_t marker = file[offset + 1];
        if (marker == kMarkerEndOfImage || marker == kMarkerStartOfScan) {
            return;
        }
        const size_t length = read_be16(file.data() + offset + 2);
        if (length < 2 || offset + 2 + length > file.size()) {
            return;
        }
        visit(JpegSegment{offset, length + 2, marker});
        offset += length + 2;
    }
}

bool is_icc_segment(ByteView file, const JpegSegment& segment) {
    return segment.marker == kMarkerApp2 && segment.size - 2 > 13 &&
           std::memcmp(file.data() + segment.offset + 4, kIccIdentifier, sizeof kIccIdentifier) == 0;
}

// A profile larger than one segment is split over several APP2 segments; all of them are found, in
// file order.
int parsing_jpeg_info(ByteView file, std::vector<JpegSegment>& icc_segments) {
    icc_segments.clear();
    if (!has_jpeg_start(file)) {
        log_print("origin jpeg is not jpeg format!\n");
        return -1;
    }
    walk_jpeg_segments(file, [&](const JpegSegment& segment) {
        if (is_icc_segment(file, segment)) {
            icc_segments.push_back(segment);
        }
    });
    return 0;
}

// The first segment after the start of image, when it is whole.
std::optional<JpegSegment> first_jpeg_segment(ByteView file) {
    std::optional<JpegSegment> first;
    walk_jpeg_segments(file, [&](const JpegSegment& segment) {
        if (!first) {
            first = segment;
        }
    });
    return first;
}

} // namespace

int add_png_info(const char* origin_path, const char* input_path, const char* output_path) {
    if (origin_path == nullptr || input_path == nullptr || output_path == nullptr) {
        log_print("png path error!\n");
        return -1;
    }
    const std::optional<Bytes> origin = read_file(origin_path);
    if (!origin) {
        log_print("origin png path error\n");
        return -1;
    }
    const std::optional<Bytes> input = read_file(input_path);
    if (!input) {
        log_print("input png path error\n");
        return -1;
    }
    OutputFile output;
    if (!output.open(output_path, {file_id(origin_path), file_id(input_path)})) {
        log_print("output png path error\n");
        return -1;
    }
    if (!has_png_head(*origin)) {
        log_print("origin png is not png format!\n");
        return -1;
    }
    bool input_has_iccp = false;
    bool input_has_exif = false;
    if (parsing_png_info(*input, input_has_iccp, input_has_exif) != 0) {
        log_print("png in is not png format!\n");
        return -1;
    }

    // Only whole chunks are carried over; the first of each kind, as a PNG holds at most one.
    ByteView iccp;
    ByteView exif;
    walk_png_chunks(*origin, [&](const PngChunk& chunk) {
        if (ends_png_header_chunks(chunk)) {
            return false;
        }
        if (chunk.whole && chunk.is("iCCP") && !input_has_iccp && iccp.empty()) {
            iccp = chunk_bytes(*origin, chunk);
        } else if (chunk.whole && chunk.is("eXIf") && !input_has_exif && exif.empty()) {
            exif = chunk_bytes(*origin, chunk);
        }
        return true;
    });

    Bytes out;
    out.reserve(input->size() + exif.size() + iccp.size());
    const ByteView in(*input);
    append(out, in.first(kPngHeadSize));
    append(out, exif);
    append(out, iccp);
    append(out, in.subspan(kPngHeadSize));
    if (!output.commit(out)) {
        log_print("output png path error\n");
        return -1;
    }
    return 0;
}

int remove_png_info(const char* input_path, const char* output_path) {
    if (input_path == nullptr || output_path == nullptr) {
        log_print("png path error!\n");
        return -1;
    }
    const std::optional<Bytes> input = read_file(input_path);
    if (!input) {
        log_print("input png path error\n");
        return -1;
    }
    OutputFile output;
    if (!output.open(output_path, {file_id(input_path)})) {
        log_print("output png path error\n");
        return -1;
    }
    if (!has_png_head(*input)) {
        log_print("origin png is not png format!\n");
        return -1;
    }

    const ByteView in(*input);
    Bytes out;
    out.reserve(in.size());
    append(out, in.first(kPngSignature.size()));
    bool complete = false;
    walk_png_chunks(in, [&](const PngChunk& chunk) {
        if (!chunk.whole) {
            return false;
        }
        if (!chunk.is("iCCP")) {
            append(out, chunk_bytes(in, chunk));
        }
        complete = chunk.is("IEND");
        return !complete;
    });
    // A file cut short, or without IEND, is no PNG to copy.
    if (!complete) {
        log_print("origin png is not png format!\n");
        return -1;
    }
    if (!output.commit(out)) {
        log_print("output png path error\n");
        return -1;
    }
    return 0;
}

int add_jpeg_info(const char* origin_path, const char* input_path, const char* output_path) {
    if (origin_path == nullptr || input_path == nullptr || output_path == nullptr) {
        log_print("png path error!\n");
        return -1;
    }
    const std::optional<Bytes> origin = read_file(origin_path);
    if (!origin) {
        log_print("origin jpeg path error\n");
        return -1;
    }
    const std::optional<Bytes> input = read_file(input_path);
    if (!input) {
        log_print("input jpeg path error\n");
        return -1;
    }
    OutputFile output;
    if (!output.open(output_path, {file_id(origin_path), file_id(input_path)})) {
        log_print("output jpeg path error\n");
        return -1;
    }
    if (!has_jpeg_start(*origin)) {
        log_print("origin jpeg is not jpeg format!\n");
        return -1;
    }
    std::vector<JpegSegment> input_icc;
    if (parsing_jpeg_info(*input, input_icc) != 0) {
        log_print("jpeg in is not jpeg format!\n");
        return -1;
    }
    std::vector<JpegSegment> origin_icc;
    parsing_jpeg_info(*origin, origin_icc);

    const ByteView in(*input);
    const ByteView from(*origin);
    Bytes out;
    if (origin_icc.empty()) {
        append(out, in);
    } else {
        // Where the profile goes: in place of the input's own, else after the first segment.
        size_t insert_at = 0;
        if (!input_icc.empty()) {
            insert_at = input_icc.front().offset;
        } else if (const std::optional<JpegSegment> first = first_jpeg_segment(in)) {
            insert_at = first->offset + first->size;
        } else {
            log_print("jpeg in is not jpeg format!\n");
            return -1;
        }
        size_t copied = 0;
        const auto copy_input_until = [&](size_t end) {
            append(out, in.subspan(copied, end - copied));
            copied = end;
        };
        copy_input_until(insert_at);
        for (const JpegSegment& segment : origin_icc) {
            append(out, from.subspan(segment.offset, segment.size));
        }
        // Every part of the input's own profile goes, not just the first.
        for (const JpegSegment& segment : input_icc) {
            copy_input_until(segment.offset);
            copied += segment.size;
        }
        copy_input_until(in.size());
    }
    if (!output.commit(out)) {
        log_print("output jpeg path error\n");
        return -1;
    }
    return 0;
}

} // namespace TESSELO
