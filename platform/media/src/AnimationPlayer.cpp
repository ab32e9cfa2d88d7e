#include <media/AnimationPlayer.h>

#include <media/AnimationCache.h>
#include <media/AnimationImageProvider.h>

#include "Base64.h"

#include <core/Bundle.h>
#include <core/Logger.h>
#include <gfx/Context.h>
#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>
#include <gfx/ImageRenderer.h>
#include <nlohmann/json.hpp>

#include <rlottie.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <system_error>

namespace media {

namespace {

// Drawn frames kept per animation: a whole loop of a small animation fits, a large one drawn at screen
// size keeps only its most recent frames.
constexpr std::size_t kFrameCacheBytes = 4 * 1024 * 1024;

// Key order is kept: the renderer reads some objects in one pass and needs their "ty" key before the
// rest, as animation files write it, so a rewritten file must keep the order it came in.
using Json = nlohmann::ordered_json;

// Counts nesting while the text is read, so a hostile file cannot make any later step recurse deeply.
class DepthCheck : public nlohmann::json_sax<Json> {
public:
    explicit DepthCheck(int maxDepth) : m_maxDepth(maxDepth) {}

    bool tooDeep() const { return m_tooDeep; }

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return enter(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override { return leave(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    bool enter() {
        if (++m_depth > m_maxDepth) {
            m_tooDeep = true;
            return false;
        }
        return true;
    }
    bool leave() {
        --m_depth;
        return true;
    }

    int m_maxDepth;
    int m_depth{0};
    bool m_tooDeep{false};
};

struct Failure {
    std::string reason;
};

double numberField(const Json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_number())
        throw Failure{std::string("\"") + key + "\" is missing or not a number"};
    double value = found->get<double>();
    if (!std::isfinite(value))
        throw Failure{std::string("\"") + key + "\" is not finite"};
    return value;
}

std::size_t countLayers(const Json& holder) {
    auto layers = holder.find("layers");
    if (layers == holder.end())
        return 0;
    if (!layers->is_array())
        throw Failure{"\"layers\" is not a list"};
    for (const auto& layer : *layers)
        if (!layer.is_object())
            throw Failure{"a layer is not an object"};
    return layers->size();
}

std::string stringOr(const Json& object, const char* key) {
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// "data:image/png;base64,...." → the decoded image, or null.
std::shared_ptr<const gfx::Image> decodeDataUri(std::string_view uri) {
    if (!uri.starts_with("data:"))
        return nullptr;
    auto comma = uri.find(',');
    if (comma == std::string_view::npos || uri.substr(0, comma).find(";base64") == std::string_view::npos)
        return nullptr;
    auto bytes = base64::decode(uri.substr(comma + 1));
    if (!bytes)
        return nullptr;
    gfx::ImageDecoder::Options options;
    options.maxPixelCount = 4096u * 4096u;
    return gfx::ImageDecoder::decode(*bytes, options).valueOr(nullptr);
}

std::string pngDataUri(const gfx::Image& image) {
    auto png = gfx::ImageEncoder::png(image);
    return png ? "data:image/png;base64," + base64::encode(*png) : std::string();
}

const std::string& blankImageUri() {
    static const std::string uri = [] {
        std::vector<std::uint8_t> clear(4, 0);
        return pngDataUri(*gfx::Image::fromPixels(gfx::Image::Format::RGBA8, 1, 1, clear));
    }();
    return uri;
}

// Every image asset becomes an embedded PNG made here, so the renderer never opens a file.
void embedImages(Json& document, const AnimationImageProvider* provider,
                 const AnimationPlayer::Limits& limits) {
    auto assets = document.find("assets");
    if (assets == document.end())
        return;
    if (!assets->is_array())
        throw Failure{"\"assets\" is not a list"};
    std::size_t images = 0;
    for (auto& asset : *assets) {
        if (!asset.is_object())
            throw Failure{"an asset is not an object"};
        // The renderer takes an asset for a precomp or an image by whichever of the two keys it reads
        // last, so one that has both could pass here as a precomp and be drawn as an image nobody checked.
        if (asset.contains("layers") && asset.contains("p"))
            throw Failure{"an asset is both a precomp and an image"};
        if (!asset.contains("p"))
            continue;
        if (++images > limits.maxImageAssets)
            throw Failure{"too many image assets"};
        AnimationImageAsset description{
            stringOr(asset, "id"), stringOr(asset, "p"), stringOr(asset, "u"), {}};
        auto w = asset.find("w");
        auto h = asset.find("h");
        if (w != asset.end() && h != asset.end() && w->is_number() && h->is_number())
            description.size = {w->get<double>(), h->get<double>()};

        std::shared_ptr<const gfx::Image> image = provider ? provider->imageForAsset(description) : nullptr;
        if (!image)
            image = decodeDataUri(description.name);

        std::string uri;
        if (image) {
            double side = limits.maxCanvasSide;
            auto& size = description.size;
            if (size.width >= 1 && size.height >= 1 && size.width <= side && size.height <= side &&
                (image->pixelWidth() != int(size.width) || image->pixelHeight() != int(size.height))) {
                // Drawn stretched to the asset's size.
                gfx::Size target{std::round(size.width), std::round(size.height)};
                image = gfx::ImageRenderer(target).image([&](gfx::Context& context) {
                    context.drawImage(*image, {{0, 0}, target});
                });
            }
            if (image)
                uri = pngDataUri(*image);
        }
        asset["u"] = "";
        asset["p"] = uri.empty() ? blankImageUri() : uri;
        asset["e"] = 1;
    }
}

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
    auto player = std::shared_ptr<AnimationPlayer>(new AnimationPlayer());
    try {
        DepthCheck depth(limits.maxNestingDepth);
        if (!Json::sax_parse(json, &depth)) {
            throw Failure{depth.tooDeep()
                              ? "nested more than " + std::to_string(limits.maxNestingDepth) + " levels"
                              : std::string("not valid JSON")};
        }
        auto document = std::make_optional(Json::parse(json, nullptr, false));
        if (document->is_discarded() || !document->is_object())
            throw Failure{"not a JSON object"};

        double frameRate = numberField(*document, "fr");
        double inPoint = numberField(*document, "ip");
        double outPoint = numberField(*document, "op");
        double width = numberField(*document, "w");
        double height = numberField(*document, "h");
        if (frameRate <= 0 || frameRate > limits.maxFrameRate)
            throw Failure{"frame rate out of range"};
        if (!(outPoint > inPoint) || outPoint - inPoint > limits.maxFrames ||
            std::fabs(inPoint) > limits.maxFrames)
            throw Failure{"frame range out of range"};
        if (width < 1 || height < 1 || width > limits.maxCanvasSide || height > limits.maxCanvasSide)
            throw Failure{"canvas size out of range"};
        std::size_t layers = countLayers(*document);
        if (layers == 0)
            throw Failure{"no layers"};
        if (auto assets = document->find("assets"); assets != document->end() && assets->is_array())
            for (const auto& asset : *assets)
                if (asset.is_object())
                    layers += countLayers(asset);
        if (layers > limits.maxLayers)
            throw Failure{"too many layers (" + std::to_string(layers) + ")"};

        player->m_checkedJson = json;
        embedImages(*document, images.get(), limits);

        std::string key = "corvane-animation-" + std::to_string(++s_loadCount);
        // The renderer's own cache stays off: ours is keyed by path and image source.
        player->m_renderer->animation = rlottie::Animation::loadFromData(document->dump(), key, "", false);
        if (!player->m_renderer->animation || player->m_renderer->animation->totalFrame() == 0)
            throw Failure{"the renderer refused it"};
        player->m_frameRate = frameRate;
        player->m_startFrame = inPoint;
        player->m_endFrame = outPoint;
        player->m_size = {width, height};
        player->m_limits = limits;
        player->m_origin = std::string(origin);
    } catch (const Failure& failure) {
        core::Logger::error("invalid animation (" + std::string(origin) + "): " + failure.reason);
        return nullptr;
    } catch (const std::exception& error) {
        core::Logger::error("invalid animation (" + std::string(origin) + "): " + error.what());
        return nullptr;
    }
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
