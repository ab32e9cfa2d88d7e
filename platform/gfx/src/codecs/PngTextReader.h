#pragma once

#include <png.h>

#include <cstddef>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace gfx::codec {

// The text chunks (tEXt, zTXt, iTXt) of one PNG decode, read here rather than by libpng so that what
// compressed text inflates to is counted against one budget for the whole file: every chunk's declared
// length can be honest while a few hundred of them inflate to gigabytes. Once the budget is spent the
// remaining compressed chunks are skipped without being inflated; the image itself still decodes. A
// chunk whose text alone is longer than the per-chunk cap, or that is malformed, is skipped as libpng
// would skip it. Texts are kept in file order, each cut at its first NUL as libpng's own were.
class PngTextReader {
public:
    // 16 MiB: far more than the metadata of any real file.
    static constexpr std::size_t kBudgetBytes = 16u << 20;

    // Routes the file's text chunks to this reader. `maxChunkBytes` is the per-chunk cap; without
    // `wanted` every text chunk is skipped unread (a pixel decode has no use for them).
    void install(png_structp png, std::size_t maxChunkBytes, bool wanted);
    // The texts read so far as (keyword, text) pairs, in file order.
    std::vector<std::pair<std::string, std::string>>& texts() { return m_texts; }
    // Inflated bytes this decode may still spend.
    std::size_t budgetLeft() const { return m_budget; }

private:
    static int onChunk(png_structp png, png_unknown_chunkp chunk);
    void read(png_structp png, std::span<const png_byte> data, const png_byte* type);
    // Inflates `compressed`, keeping its text up to the first NUL in `out` and spending the budget on
    // every byte produced; false when the stream is broken or inflates to more than `limit`.
    bool inflateText(std::span<const png_byte> compressed, std::size_t limit, std::string& out);
    // One slot of libpng's chunk cache, shared with the chunks libpng stores itself.
    static bool takeCacheSlot(png_structp png);

    bool m_wanted{false};
    std::size_t m_maxChunkBytes{0};
    std::size_t m_budget{kBudgetBytes};
    std::vector<std::pair<std::string, std::string>> m_texts;
};

} // namespace gfx::codec
