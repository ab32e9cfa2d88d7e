#include <media/AnimationPlayer.h>

#include <media/AnimationCache.h>
#include <media/AnimationImageProvider.h>

#include "AnimationDocumentCheck.h"
#include "AnimationSession.h"

#include <core/Bundle.h>
#include <core/DispatchQueue.h>
#include <core/Logger.h>
#include <gfx/Image.h>

#include <rlottie.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>

namespace media {

// A frame drawn once, at one pixel size.
struct AnimationFrameKey {
    int index;
    int width;
    int height;
    auto operator<=>(const AnimationFrameKey&) const = default;
};

namespace {

// Drawn frames kept per animation drawn in process: a whole loop of a small animation fits, a large one
// drawn at screen size keeps only its most recent frames.
constexpr std::size_t kFrameCacheBytes = 4 * 1024 * 1024;
// Frames kept per animation drawn in the worker: the one on screen and the one drawn ahead. Each holds a
// buffer of its session (AnimationSession::kBuffers), so views showing it leave some for the next frames.
constexpr std::size_t kOutsideFramesKept = 2;

std::atomic<std::uint64_t> s_loadCount{0};

std::shared_ptr<gfx::Image> atScale(std::shared_ptr<gfx::Image> image, double scale) {
    if (image && scale != 1)
        return image->withScale(scale, gfx::Image::Orientation::Up);
    return image;
}

// Files from outside the app the worker refused, as they were then (path and image source, size and
// time of change): a cover cell asking for one again is answered at once. A file replaced since is tried.
class RefusedFiles {
public:
    static RefusedFiles& shared() {
        // Never destroyed: asked for while the process exits.
        static auto* files = new RefusedFiles();
        return *files;
    }
    bool contains(const std::string& identity) {
        std::lock_guard lock(m_mutex);
        return m_refused.contains(identity);
    }
    void add(const std::string& identity) {
        std::lock_guard lock(m_mutex);
        m_refused.insert(identity);
    }

private:
    std::mutex m_mutex;
    std::set<std::string> m_refused;
};

std::optional<std::string> readAnimationFile(const std::filesystem::path& path,
                                             const AnimationLimits& limits) {
    std::error_code error;
    auto bytes = std::filesystem::file_size(path, error);
    if (error || !std::filesystem::is_regular_file(path, error)) {
        core::Logger::error("cannot read the animation " + path.string());
        return std::nullopt;
    }
    if (bytes > limits.maxFileBytes) {
        core::Logger::error("animation " + path.string() + " is too large (" + std::to_string(bytes) +
                            " bytes)");
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    std::string text(bytes, '\0');
    if (!file.read(text.data(), std::streamsize(bytes))) {
        core::Logger::error("cannot read the animation " + path.string());
        return std::nullopt;
    }
    return text;
}

} // namespace

struct AnimationPlayer::Renderer {
    std::mutex mutex;
    std::unique_ptr<rlottie::Animation> animation;
    // Frames already drawn, at scale 1: many views show the same looping animation at once (the
    // placeholders of a list), and each frame is then drawn only once. Emptied when it would outgrow
    // kFrameCacheBytes.
    std::map<AnimationFrameKey, std::shared_ptr<gfx::Image>> frames;
    std::size_t frameBytes{0};
};

// An animation drawn in the worker: its session, the frames it drew last, and the frames wanted next,
// which a task on the global queue draws ahead of the views that will ask for them.
struct AnimationPlayer::Outside {
    std::string origin;
    // The file as it was opened (fromFile), whose refusal is remembered: empty for data held in memory.
    std::string identity;
    // Whoever calls the session holds this (the views' drawing ahead and render() may meet).
    std::mutex calling;
    std::shared_ptr<AnimationSession> session;

    // Guards what follows.
    std::mutex mutex;
    std::string refusal;
    // Oldest first.
    std::deque<std::pair<AnimationFrameKey, std::shared_ptr<gfx::Image>>> frames;
    // To draw ahead, in order, and whether a view asked for each and did not get it.
    std::deque<std::pair<AnimationFrameKey, bool>> wanted;
    bool drawingAhead{false};
    bool closed{false};
    std::map<std::uint64_t, FrameObserver> observers;
    std::uint64_t nextObserver{0};

    std::shared_ptr<gfx::Image> keptFrame(const AnimationFrameKey& key) const {
        for (const auto& [kept, image] : frames)
            if (kept == key)
                return image;
        return nullptr;
    }

    void keep(const AnimationFrameKey& key, std::shared_ptr<gfx::Image> image) {
        if (keptFrame(key))
            return;
        frames.emplace_back(key, std::move(image));
        while (frames.size() > kOutsideFramesKept)
            frames.pop_front();
    }

    // Tells the observers, on the main queue.
    static void notify(const std::shared_ptr<Outside>& outside) {
        core::DispatchQueue::main().async([weak = std::weak_ptr<Outside>(outside)] {
            auto self = weak.lock();
            if (!self)
                return;
            std::map<std::uint64_t, FrameObserver> observers;
            {
                std::lock_guard lock(self->mutex);
                observers = self->observers;
            }
            for (const auto& [token, observer] : observers)
                observer();
        });
    }

    // Draws `key` with the session (`calling` held); null when it cannot now or the session refused.
    static std::shared_ptr<gfx::Image> draw(const std::shared_ptr<Outside>& outside,
                                            const AnimationFrameKey& key) {
        std::lock_guard calling(outside->calling);
        {
            std::lock_guard lock(outside->mutex);
            if (!outside->refusal.empty())
                return nullptr;
            if (auto image = outside->keptFrame(key))
                return image;
        }
        auto drawn = outside->session->draw(key.index, key.width, key.height);
        if (drawn && !*drawn) {
            // Every buffer is held: the kept frames let theirs go (views keep what they show), and it is
            // tried once more.
            {
                std::lock_guard lock(outside->mutex);
                outside->frames.clear();
            }
            drawn = outside->session->draw(key.index, key.width, key.height);
        }
        std::lock_guard lock(outside->mutex);
        if (!drawn) {
            if (outside->refusal.empty()) {
                outside->refusal = drawn.error();
                core::Logger::error("animation refused (" + outside->origin + "): " + drawn.error());
                // A cell asking for the file again is answered at once, even once this player is gone.
                if (!outside->identity.empty())
                    RefusedFiles::shared().add(outside->identity);
                outside->frames.clear();
                outside->wanted.clear();
                notify(outside);
            }
            return nullptr;
        }
        if (*drawn && !outside->closed)
            outside->keep(key, *drawn);
        return *drawn;
    }

    // Draws what is wanted, until nothing is or the session cannot draw now.
    static void drawAhead(const std::shared_ptr<Outside>& outside) {
        for (;;) {
            std::pair<AnimationFrameKey, bool> next;
            {
                std::lock_guard lock(outside->mutex);
                if (outside->wanted.empty() || outside->closed || !outside->refusal.empty()) {
                    outside->drawingAhead = false;
                    return;
                }
                next = outside->wanted.front();
                outside->wanted.pop_front();
            }
            auto image = draw(outside, next.first);
            std::lock_guard lock(outside->mutex);
            if (!image) {
                // Refused, or every buffer is held by a frame on screen: a later ask tries again.
                outside->wanted.clear();
                outside->drawingAhead = false;
                return;
            }
            if (next.second)
                notify(outside);
        }
    }
};

AnimationPlayer::AnimationPlayer() = default;

AnimationPlayer::~AnimationPlayer() {
    if (!m_outside)
        return;
    // A frame being drawn ahead finishes on its thread; nothing more is drawn, and the worker ends with the
    // last frame it drew.
    std::lock_guard lock(m_outside->mutex);
    m_outside->closed = true;
    m_outside->wanted.clear();
    m_outside->frames.clear();
    m_outside->observers.clear();
}

std::shared_ptr<AnimationPlayer>
AnimationPlayer::named(std::string_view name, std::string_view subdirectory, const core::Bundle& bundle,
                       std::shared_ptr<const AnimationImageProvider> images) {
    auto path = bundle.path(name, "json", subdirectory);
    if (!path) {
        core::Logger::error("no animation \"" + std::string(name) + "\" in \"" + std::string(subdirectory) +
                            "\"");
        return nullptr;
    }
    auto load = [&]() -> std::shared_ptr<AnimationPlayer> {
        Limits limits;
        auto text = readAnimationFile(*path, limits);
        return text ? AnimationPlayer::load(std::move(*text), images, limits, path->string(), false)
                    : nullptr;
    };
    std::string providerKey = images ? images->cacheKey() : std::string("none");
    if (providerKey.empty())
        return load();
    std::error_code error;
    auto absolute = std::filesystem::absolute(*path, error).lexically_normal();
    return AnimationCache::shared().animation("app\n" + absolute.string() + "\n" + providerKey, load);
}

std::shared_ptr<AnimationPlayer>
AnimationPlayer::fromFile(const std::filesystem::path& path,
                          std::shared_ptr<const AnimationImageProvider> images) {
    Limits limits;
    auto load = [&]() -> std::shared_ptr<AnimationPlayer> {
        auto text = readAnimationFile(path, limits);
        return text ? AnimationPlayer::load(std::move(*text), images, limits, path.string(), true) : nullptr;
    };
    std::error_code error;
    auto absolute = std::filesystem::absolute(path, error).lexically_normal();
    std::string providerKey = images ? images->cacheKey() : std::string("none");
    // The file as it is now: a package unpacked again is another file.
    const auto bytes = std::filesystem::file_size(absolute, error);
    const auto changed = std::filesystem::last_write_time(absolute, error).time_since_epoch().count();
    const std::string identity = absolute.string() + "\n" + providerKey + "\n" + std::to_string(bytes) +
                                 "\n" + std::to_string(changed);
    if (RefusedFiles::shared().contains(identity)) {
        core::Logger::error("animation " + path.string() + " was refused before; not tried again");
        return nullptr;
    }
    auto player =
        providerKey.empty()
            ? load()
            : AnimationCache::shared().animation("outside\n" + absolute.string() + "\n" + providerKey, load);
    if (!player || !player->refusal().empty()) {
        RefusedFiles::shared().add(identity);
        return nullptr;
    }
    {
        std::lock_guard lock(player->m_outside->mutex);
        if (player->m_outside->identity.empty())
            player->m_outside->identity = identity;
    }
    return player;
}

std::shared_ptr<AnimationPlayer>
AnimationPlayer::fromData(std::string_view json, std::shared_ptr<const AnimationImageProvider> images,
                          const Limits& limits) {
    return load(std::string(json), std::move(images), limits, "animation data", true);
}

std::shared_ptr<AnimationPlayer>
AnimationPlayer::withImageProvider(std::shared_ptr<const AnimationImageProvider> images) const {
    return load(m_checkedJson, std::move(images), m_limits, m_origin, drawsInWorker());
}

std::shared_ptr<AnimationPlayer> AnimationPlayer::load(std::string json,
                                                       std::shared_ptr<const AnimationImageProvider> images,
                                                       const Limits& limits, std::string_view origin,
                                                       bool inWorker) {
    auto checked = AnimationDocumentCheck::check(json, images.get(), limits);
    if (!checked) {
        core::Logger::error("invalid animation (" + std::string(origin) + "): " + checked.error());
        return nullptr;
    }
    auto player = std::shared_ptr<AnimationPlayer>(new AnimationPlayer());
    if (inWorker) {
        auto session = AnimationSession::open(*checked);
        if (!session) {
            core::Logger::error("animation refused (" + std::string(origin) + "): " + session.error());
            return nullptr;
        }
        player->m_outside = std::make_shared<Outside>();
        player->m_outside->origin = std::string(origin);
        player->m_outside->session = std::move(*session);
        player->m_frameCount = player->m_outside->session->frameCount();
    } else {
        player->m_renderer = std::make_unique<Renderer>();
        std::string key = "corvane-animation-" + std::to_string(++s_loadCount);
        // The renderer's own cache stays off: ours is keyed by path and image source.
        player->m_renderer->animation = rlottie::Animation::loadFromData(checked->json, key, "", false);
        if (!player->m_renderer->animation || player->m_renderer->animation->totalFrame() == 0) {
            core::Logger::error("invalid animation (" + std::string(origin) + "): the renderer refused it");
            return nullptr;
        }
        player->m_frameCount = int(player->m_renderer->animation->totalFrame());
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

std::string AnimationPlayer::refusal() const {
    if (!m_outside)
        return {};
    std::lock_guard lock(m_outside->mutex);
    return m_outside->refusal;
}

int AnimationPlayer::frameCount() const {
    return m_frameCount;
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
    const AnimationFrameKey key{std::clamp(index, 0, frameCount() - 1), pixelWidth, pixelHeight};
    if (m_outside)
        return atScale(Outside::draw(m_outside, key), scale);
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
    return atScale(std::move(image), scale);
}

std::shared_ptr<gfx::Image> AnimationPlayer::drawnFrame(int index, int pixelWidth, int pixelHeight,
                                                        double scale) const {
    if (!m_outside)
        return render(index, pixelWidth, pixelHeight, scale);
    if (pixelWidth <= 0 || pixelHeight <= 0)
        return nullptr;
    const AnimationFrameKey key{std::clamp(index, 0, frameCount() - 1), pixelWidth, pixelHeight};
    const AnimationFrameKey next{(key.index + 1) % frameCount(), pixelWidth, pixelHeight};
    std::shared_ptr<gfx::Image> image;
    {
        std::lock_guard lock(m_outside->mutex);
        if (!m_outside->refusal.empty() || m_outside->closed)
            return nullptr;
        image = m_outside->keptFrame(key);
        // What is wanted now replaces what was wanted before: a view that moved on wants other frames.
        m_outside->wanted.clear();
        if (!image)
            m_outside->wanted.emplace_back(key, true);
        if (!m_outside->keptFrame(next))
            m_outside->wanted.emplace_back(next, false);
        if (!m_outside->wanted.empty() && !m_outside->drawingAhead) {
            m_outside->drawingAhead = true;
            core::DispatchQueue::global().async([outside = m_outside] { Outside::drawAhead(outside); });
        }
    }
    return atScale(std::move(image), scale);
}

std::uint64_t AnimationPlayer::addFrameObserver(FrameObserver observer) const {
    if (!m_outside)
        return 0;
    std::lock_guard lock(m_outside->mutex);
    const std::uint64_t token = ++m_outside->nextObserver;
    m_outside->observers.emplace(token, std::move(observer));
    return token;
}

void AnimationPlayer::removeFrameObserver(std::uint64_t token) const {
    if (!m_outside || token == 0)
        return;
    std::lock_guard lock(m_outside->mutex);
    m_outside->observers.erase(token);
}

} // namespace media
