#include <media/AnimationPlayer.h>

#include <media/AnimationCache.h>
#include <media/AnimationImageProvider.h>

#include "AnimationDocumentCheck.h"

#include <core/Bundle.h>
#include <core/Logger.h>
#include <gfx/Image.h>

#include <rlottie.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <map>
#include <mutex>
#include <system_error>

namespace media {

namespace {

// Drawn frames kept per animation: a whole loop of a small animation fits, a large one drawn at screen
// size keeps only its most recent frames.
constexpr std::size_t kFrameCacheBytes = 4 * 1024 * 1024;

std::atomic<std::uint64_t> s_loadCount{0};

} // namespace

struct AnimationPlayer::Renderer {
    // A frame drawn once, at one pixel size.
    struct FrameKey {
        int index;
        int width;
        int height;
        auto operator<=>(const FrameKey&) const = default;
    };

    std::mutex mutex;
    std::unique_ptr<rlottie::Animation> animation;
    // Frames already drawn, at scale 1: many views show the same looping animation at once (the
    // placeholders of a list), and each frame is then drawn only once. Emptied when it would outgrow
    // kFrameCacheBytes.
    std::map<FrameKey, std::shared_ptr<gfx::Image>> frames;
    std::size_t frameBytes{0};
};

AnimationPlayer::AnimationPlayer() : m_renderer(std::make_unique<Renderer>()) {}

AnimationPlayer::~AnimationPlayer() = default;

std::shared_ptr<AnimationPlayer>
AnimationPlayer::named(std::string_view name, std::string_view subdirectory, const core::Bundle& bundle,
                       std::shared_ptr<const AnimationImageProvider> images) {
    auto path = bundle.path(name, "json", subdirectory);
    if (!path) {
        core::Logger::error("no animation \"" + std::string(name) + "\" in \"" + std::string(subdirectory) +
                            "\"");
        return nullptr;
    }
    return fromFile(*path, std::move(images));
}

std::shared_ptr<AnimationPlayer>
AnimationPlayer::fromFile(const std::filesystem::path& path,
                          std::shared_ptr<const AnimationImageProvider> images) {
    auto load = [&]() -> std::shared_ptr<AnimationPlayer> {
        Limits limits;
        std::error_code error;
        auto bytes = std::filesystem::file_size(path, error);
        if (error || !std::filesystem::is_regular_file(path, error)) {
            core::Logger::error("cannot read the animation " + path.string());
            return nullptr;
        }
        if (bytes > limits.maxFileBytes) {
            core::Logger::error("animation " + path.string() + " is too large (" + std::to_string(bytes) +
                                " bytes)");
            return nullptr;
        }
        std::ifstream file(path, std::ios::binary);
        std::string text(bytes, '\0');
        if (!file.read(text.data(), std::streamsize(bytes))) {
            core::Logger::error("cannot read the animation " + path.string());
            return nullptr;
        }
        return AnimationPlayer::load(std::move(text), images, limits, path.string());
    };
    std::string providerKey = images ? images->cacheKey() : std::string("none");
    if (providerKey.empty())
        return load();
    std::error_code error;
    auto absolute = std::filesystem::absolute(path, error).lexically_normal();
    return AnimationCache::shared().animation(absolute.string() + "\n" + providerKey, load);
}

std::shared_ptr<AnimationPlayer>
AnimationPlayer::fromData(std::string_view json, std::shared_ptr<const AnimationImageProvider> images,
                          const Limits& limits) {
    if (json.size() > limits.maxFileBytes) {
        core::Logger::error("animation data is too large (" + std::to_string(json.size()) + " bytes)");
        return nullptr;
    }
    return load(std::string(json), std::move(images), limits, "animation data");
}

std::shared_ptr<AnimationPlayer>
AnimationPlayer::withImageProvider(std::shared_ptr<const AnimationImageProvider> images) const {
    return load(m_checkedJson, std::move(images), m_limits, m_origin);
}

std::shared_ptr<AnimationPlayer> AnimationPlayer::load(std::string json,
                                                       std::shared_ptr<const AnimationImageProvider> images,
                                                       const Limits& limits, std::string_view origin) {
    auto checked = AnimationDocumentCheck::check(json, images.get(), limits);
    if (!checked) {
        core::Logger::error("invalid animation (" + std::string(origin) + "): " + checked.error());
        return nullptr;
    }
    auto player = std::shared_ptr<AnimationPlayer>(new AnimationPlayer());
    std::string key = "corvane-animation-" + std::to_string(++s_loadCount);
    // The renderer's own cache stays off: ours is keyed by path and image source.
    player->m_renderer->animation = rlottie::Animation::loadFromData(checked->json, key, "", false);
    if (!player->m_renderer->animation || player->m_renderer->animation->totalFrame() == 0) {
        core::Logger::error("invalid animation (" + std::string(origin) + "): the renderer refused it");
        return nullptr;
    }
    player->m_checkedJson = std::move(json);
    player->m_frameRate = checked->frameRate;
    player->m_startFrame = checked->startFrame;
    player->m_endFrame = checked->endFrame;
    player->m_size = checked->size;
    player->m_limits = limits;
    player->m_origin = std::string(origin);
    return player;
}

int AnimationPlayer::frameCount() const {
    return int(m_renderer->animation->totalFrame());
}

double AnimationPlayer::duration() const {
    return (m_endFrame - m_startFrame) / m_frameRate;
}

int AnimationPlayer::frameIndexAt(double progress) const {
    // Times come from sums of clock steps: a frame boundary missed by a rounding error still counts.
    double frame = std::floor(std::clamp(progress, 0.0, 1.0) * (m_endFrame - m_startFrame) + 1e-6);
    return std::clamp(int(frame), 0, frameCount() - 1);
}

std::shared_ptr<gfx::Image> AnimationPlayer::render(int index, int pixelWidth, int pixelHeight,
                                                    double scale) const {
    if (pixelWidth <= 0 || pixelHeight <= 0)
        return nullptr;
    const Renderer::FrameKey key{std::clamp(index, 0, frameCount() - 1), pixelWidth, pixelHeight};
    const std::size_t bytes = std::size_t(pixelWidth) * std::size_t(pixelHeight) * 4;
    std::shared_ptr<gfx::Image> image;
    {
        std::lock_guard lock(m_renderer->mutex);
        if (auto found = m_renderer->frames.find(key); found != m_renderer->frames.end()) {
            image = found->second;
        } else {
            std::vector<std::uint8_t> pixels(bytes, 0);
            rlottie::Surface surface(reinterpret_cast<std::uint32_t*>(pixels.data()), std::size_t(pixelWidth),
                                     std::size_t(pixelHeight), std::size_t(pixelWidth) * 4);
            m_renderer->animation->renderSync(std::size_t(key.index), surface, true);
            image = gfx::Image::fromBuffer(gfx::Image::Format::BGRA8Premultiplied, pixelWidth, pixelHeight,
                                           std::move(pixels));
            if (image && bytes <= kFrameCacheBytes) {
                if (m_renderer->frameBytes + bytes > kFrameCacheBytes) {
                    m_renderer->frames.clear();
                    m_renderer->frameBytes = 0;
                }
                m_renderer->frames.emplace(key, image);
                m_renderer->frameBytes += bytes;
            }
        }
    }
    if (image && scale != 1)
        return image->withScale(scale, gfx::Image::Orientation::Up);
    return image;
}

} // namespace media
