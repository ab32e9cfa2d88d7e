#include "AnimationDocumentCheck.h"

#include <media/AnimationImageProvider.h>

#include "Base64.h"

#include <gfx/Context.h>
#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>
#include <gfx/ImageRenderer.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <exception>
#include <vector>

namespace media {

namespace {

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
void embedImages(Json& document, const AnimationImageProvider* provider, const AnimationLimits& limits) {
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

} // namespace

core::Expected<CheckedAnimation, std::string>
AnimationDocumentCheck::check(std::string_view json, const AnimationImageProvider* images,
                              const AnimationLimits& limits) {
    try {
        if (json.size() > limits.maxFileBytes)
            throw Failure{"too large (" + std::to_string(json.size()) + " bytes)"};
        DepthCheck depth(limits.maxNestingDepth);
        if (!Json::sax_parse(json, &depth)) {
            throw Failure{depth.tooDeep()
                              ? "nested more than " + std::to_string(limits.maxNestingDepth) + " levels"
                              : std::string("not valid JSON")};
        }
        auto document = Json::parse(json, nullptr, false);
        if (document.is_discarded() || !document.is_object())
            throw Failure{"not a JSON object"};

        CheckedAnimation checked;
        checked.frameRate = numberField(document, "fr");
        checked.startFrame = numberField(document, "ip");
        checked.endFrame = numberField(document, "op");
        const double width = numberField(document, "w");
        const double height = numberField(document, "h");
        if (checked.frameRate <= 0 || checked.frameRate > limits.maxFrameRate)
            throw Failure{"frame rate out of range"};
        if (!(checked.endFrame > checked.startFrame) ||
            checked.endFrame - checked.startFrame > limits.maxFrames ||
            std::fabs(checked.startFrame) > limits.maxFrames)
            throw Failure{"frame range out of range"};
        if (width < 1 || height < 1 || width > limits.maxCanvasSide || height > limits.maxCanvasSide)
            throw Failure{"canvas size out of range"};
        checked.size = {width, height};
        std::size_t layers = countLayers(document);
        if (layers == 0)
            throw Failure{"no layers"};
        if (auto assets = document.find("assets"); assets != document.end() && assets->is_array())
            for (const auto& asset : *assets)
                if (asset.is_object())
                    layers += countLayers(asset);
        if (layers > limits.maxLayers)
            throw Failure{"too many layers (" + std::to_string(layers) + ")"};

        embedImages(document, images, limits);
        checked.json = document.dump();
        return checked;
    } catch (const Failure& failure) {
        return core::Unexpected(failure.reason);
    } catch (const std::exception& error) {
        return core::Unexpected(std::string(error.what()));
    }
}

} // namespace media
