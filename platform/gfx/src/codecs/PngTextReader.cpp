#include "PngTextReader.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace gfx::codec {

namespace {

constexpr png_byte kTextChunks[] = {'t', 'E',  'X', 't', '\0', 'z', 'T', 'X',
                                    't', '\0', 'i', 'T', 'X',  't', '\0'};
// PNG keywords are 1 to 79 bytes.
constexpr std::size_t kMaxKeywordBytes = 79;
constexpr std::size_t kNotFound = std::string::npos;

// The length of the NUL-terminated field at `offset`; kNotFound when it does not end within `maxLength`
// bytes inside the data.
std::size_t fieldLength(std::span<const png_byte> data, std::size_t offset, std::size_t maxLength) {
    if (offset >= data.size())
        return kNotFound;
    const std::size_t available = std::min(data.size() - offset, maxLength + 1);
    const void* end = std::memchr(data.data() + offset, 0, available);
    return end ? std::size_t(static_cast<const png_byte*>(end) - (data.data() + offset)) : kNotFound;
}

// Text up to its first NUL, as libpng hands it out.
void cutAtNul(std::string& text) {
    if (auto nul = text.find('\0'); nul != std::string::npos)
        text.resize(nul);
}

} // namespace

void PngTextReader::install(png_structp png, std::size_t maxChunkBytes, bool wanted) {
    m_maxChunkBytes = maxChunkBytes;
    m_wanted = wanted;
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, kTextChunks, 3);
    png_set_read_user_chunk_fn(png, this, onChunk);
}

int PngTextReader::onChunk(png_structp png, png_unknown_chunkp chunk) {
    const bool text = std::memcmp(chunk->name, "tEXt", 4) == 0 || std::memcmp(chunk->name, "zTXt", 4) == 0 ||
                      std::memcmp(chunk->name, "iTXt", 4) == 0;
    if (!text)
        return 0; // any other unknown chunk: libpng's default (discarded)
    auto* self = static_cast<PngTextReader*>(png_get_user_chunk_ptr(png));
    if (self->m_wanted)
        self->read(png, {chunk->data, chunk->size}, chunk->name);
    return 1; // kept or skipped, it is dealt with
}

bool PngTextReader::takeCacheSlot(png_structp png) {
    // libpng's own rule for its text chunks: 0 means no limit, 1 means full.
    const png_uint_32 left = png_get_chunk_cache_max(png);
    if (left == 0)
        return true;
    if (left == 1)
        return false;
    png_set_chunk_cache_max(png, left - 1);
    return left - 1 != 1;
}

void PngTextReader::read(png_structp png, std::span<const png_byte> data, const png_byte* type) {
    if (!takeCacheSlot(png))
        return;
    const std::size_t keyword = fieldLength(data, 0, kMaxKeywordBytes);
    if (keyword == 0 || keyword == kNotFound)
        return;
    std::size_t offset = keyword + 1;
    bool compressed = false;
    if (std::memcmp(type, "zTXt", 4) == 0) {
        if (data.size() < offset + 1 || data[offset] != 0) // deflate is the only method
            return;
        compressed = true;
        offset += 1;
    } else if (std::memcmp(type, "iTXt", 4) == 0) {
        // Compression flag and method, then the language tag and the translated keyword.
        if (data.size() < offset + 2 || data[offset] > 1 || (data[offset] == 1 && data[offset + 1] != 0))
            return;
        compressed = data[offset] == 1;
        offset += 2;
        for (int field = 0; field < 2; ++field) {
            const std::size_t length = fieldLength(data, offset, data.size());
            if (length == kNotFound)
                return;
            offset += length + 1;
        }
    }
    const std::span<const png_byte> body = data.subspan(std::min(offset, data.size()));
    std::string text;
    if (compressed) {
        // The same room libpng leaves: the chunk's other fields and a terminating NUL.
        if (m_maxChunkBytes <= offset + 1 || !inflateText(body, m_maxChunkBytes - offset - 1, text))
            return;
    } else {
        if (body.size() > m_maxChunkBytes)
            return;
        text.assign(reinterpret_cast<const char*>(body.data()), body.size());
    }
    cutAtNul(text);
    m_texts.emplace_back(std::string(reinterpret_cast<const char*>(data.data()), keyword), std::move(text));
}

bool PngTextReader::inflateText(std::span<const png_byte> compressed, std::size_t limit, std::string& out) {
    if (m_budget == 0)
        return false;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = const_cast<Bytef*>(compressed.data());
    stream.avail_in = uInt(compressed.size());
    std::array<Bytef, 65536> buffer;
    // The text ends at its first NUL: what follows is inflated (the stream must be whole, and it counts
    // against the limits) but never kept, so a text of zeros costs no copying.
    std::size_t total = 0;
    bool ended = false;
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = buffer.data();
        stream.avail_out = uInt(buffer.size());
        status = inflate(&stream, Z_NO_FLUSH);
        const std::size_t produced = buffer.size() - stream.avail_out;
        m_budget -= std::min(produced, m_budget);
        total += produced;
        if (total > limit || (m_budget == 0 && status != Z_STREAM_END)) {
            status = Z_BUF_ERROR;
            break;
        }
        if (ended)
            continue;
        const auto* begin = reinterpret_cast<const char*>(buffer.data());
        const auto* nul = static_cast<const char*>(std::memchr(begin, 0, produced));
        ended = nul != nullptr;
        out.append(begin, ended ? std::size_t(nul - begin) : produced);
    }
    inflateEnd(&stream);
    return status == Z_STREAM_END;
}

} // namespace gfx::codec
