#include "LookupTables.h"

#include <core/Logger.h>
#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>

#include <algorithm>
#include <filesystem>
#include <list>
#include <mutex>
#include <string>
#include <system_error>

namespace panels {

namespace {

// Lookup tables are the 512 × 512 square of 8 × 8 tiles of 64 × 64 (a 64-step colour cube).
constexpr int kLookupTableSide = 512;
// The filter list names a handful of tables; each takes 1 MiB.
constexpr std::size_t kKeptTables = 8;

std::shared_ptr<gfx::Image> decodeTable(const std::string& path) {
    auto decoded = gfx::ImageDecoder::decodeFile(path);
    if (!decoded) {
        core::Logger::error("the lookup table " + path + " cannot be read (" + decoded.error().message +
                            "); the table is skipped");
        return nullptr;
    }
    const auto& table = decoded.value();
    if (table->pixelWidth() != kLookupTableSide || table->pixelHeight() != kLookupTableSide) {
        core::Logger::error("the lookup table " + path + " is " + std::to_string(table->pixelWidth()) +
                            " × " + std::to_string(table->pixelHeight()) +
                            " pixels, not 512 × 512; the table is skipped");
        return nullptr;
    }
    // Straight RGBA keeps the colours of transparent entries, which the opaque copy then shows.
    auto straight =
        table->format() == gfx::Image::Format::RGBA8 ? table : table->converted(gfx::Image::Format::RGBA8);
    return gfx::Image::fromPixels(gfx::Image::Format::RGBA8, kLookupTableSide, kLookupTableSide,
                                  straight->pixels(), 0, true);
}

// What identifies a file's contents well enough to reuse what was read from it.
struct FileStamp {
    std::uintmax_t size{0};
    std::filesystem::file_time_type modified{};
    bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> stampOf(const std::string& path) {
    std::error_code error;
    FileStamp stamp;
    stamp.size = std::filesystem::file_size(path, error);
    if (error)
        return std::nullopt;
    stamp.modified = std::filesystem::last_write_time(path, error);
    if (error)
        return std::nullopt;
    return stamp;
}

struct Kept {
    std::string path;
    FileStamp stamp;
    std::shared_ptr<gfx::Image> table;
};

std::mutex keptMutex;
// Most recently used first.
std::list<Kept> kept;

} // namespace

std::shared_ptr<gfx::Image> LookupTables::load(const core::URL& url) {
    if (!url.isFileURL()) {
        core::Logger::error("a lookup table must be a file URL; the table is skipped");
        return nullptr;
    }
    const std::string path = url.path();
    const auto stamp = stampOf(path);
    if (stamp) {
        std::lock_guard lock(keptMutex);
        auto it = std::find_if(kept.begin(), kept.end(), [&](const Kept& k) { return k.path == path; });
        if (it != kept.end() && it->stamp == *stamp) {
            kept.splice(kept.begin(), kept, it);
            return it->table;
        }
    }
    // Read outside the lock; a file that changed while it was read is read again next time, as its
    // stamp then differs from the one kept.
    auto table = decodeTable(path);
    if (table && stamp) {
        std::lock_guard lock(keptMutex);
        std::erase_if(kept, [&](const Kept& k) { return k.path == path; });
        kept.push_front({path, *stamp, table});
        if (kept.size() > kKeptTables)
            kept.pop_back();
    }
    return table;
}

} // namespace panels
