#pragma once

// Collects the reports of WUSaveImageUtil, which arrive on the photo library's worker.

#include <photos/WUSaveImageUtil.h>

#include <media/PhotoLibrary.h>

#include <gfx/Image.h>

#include <testkit/Patience.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace photos {

struct SaveReport {
    bool success{false};
    std::string message;
    WUSaveImageUtil::Info info;

    bool operator==(const SaveReport&) const = default;
};

class SaveReports {
public:
    WUSaveImageUtil::Completion completion() {
        return [this](bool success, const std::string& message, const WUSaveImageUtil::Info& info) {
            std::lock_guard lock(m_mutex);
            m_reports.push_back({success, message, info});
            m_changed.notify_all();
        };
    }

    // True once `count` reports arrived (false when they never come: a hang).
    bool waitFor(std::size_t count) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::duration<double>(testkit::kPatienceSeconds),
                                  [&] { return m_reports.size() >= count; });
    }

    std::vector<SaveReport> reports() const {
        std::lock_guard lock(m_mutex);
        return m_reports;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<SaveReport> m_reports;
};

// Returns once every change queued on the library before this call has completed (false when it never
// does): a report that would follow another one has been made by then.
inline bool drain(media::PhotoLibrary& library) {
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    library.performChanges([](media::PhotoChangeRequest&) {},
                           [done](core::Expected<void>) { done->set_value(); });
    return future.wait_for(std::chrono::duration<double>(testkit::kPatienceSeconds)) ==
           std::future_status::ready;
}

// A 10 × 10 picture whose alpha runs from 0 to 255 across it, in straight RGBA.
inline std::shared_ptr<gfx::Image> translucentImage(int width = 10, int height = 10) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto* p = pixels.data() + (std::size_t(y) * width + x) * 4;
            p[0] = std::uint8_t(20 * x + 5);
            p[1] = std::uint8_t(200 - 15 * y);
            p[2] = 120;
            p[3] = std::uint8_t(x * 255 / (width - 1));
        }
    return gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, width, height, std::move(pixels));
}

inline std::shared_ptr<gfx::Image> opaqueImage(int width = 16, int height = 12) {
    // Smooth, so that JPEG keeps it closely.
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4, 255);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto* p = pixels.data() + (std::size_t(y) * width + x) * 4;
            p[0] = std::uint8_t(100 + 4 * x);
            p[1] = std::uint8_t(90 + 3 * y);
            p[2] = 60;
        }
    return gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, width, height, std::move(pixels), true);
}

} // namespace photos
