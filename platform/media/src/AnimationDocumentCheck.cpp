#include "AnimationDocumentCheck.h"

#include <media/AnimationImageProvider.h>

#include "Base64.h"

#include <gfx/Context.h>
#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>
#include <gfx/ImageRenderer.h>

#include <rapidjson/reader.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <exception>
#include <optional>
#include <vector>

namespace media {

namespace {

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

// An image asset as the file writes it, and where its object lies in the text.
struct ImageAsset {
    std::size_t begin{0};
    std::size_t end{0};
    std::string id;
    std::string name;
    std::string directory;
    std::optional<double> width;
    std::optional<double> height;
};

// Reads the document once, with the JSON reader the renderer reads it with, so both see the same
// structure: its nesting (counted as it is read, so nothing can make a later step recurse deeply), its
// timing and canvas, its layers as written (at the top and in the assets' precomps), and its image assets
// and where each lies in the text.
class DocumentReader : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, DocumentReader> {
public:
    DocumentReader(rapidjson::InsituStringStream& stream, const AnimationLimits& limits)
        : m_stream(stream), m_limits(limits) {}

    const std::string& failure() const { return m_failure; }

    std::optional<double> frameRate, inPoint, outPoint, width, height;
    // Layers as written, everywhere and at the top.
    std::size_t layers{0};
    std::size_t topLayers{0};
    std::vector<ImageAsset> images;

    bool Null() { return scalar(); }
    bool Bool(bool) { return scalar(); }
    bool Int(int value) { return number(value, value); }
    bool Uint(unsigned value) { return number(value, value); }
    bool Int64(std::int64_t value) { return number(double(value), value); }
    bool Uint64(std::uint64_t value) { return number(double(value), std::nullopt); }
    bool Double(double value) { return number(value, std::nullopt); }
    bool String(const char* text, rapidjson::SizeType length, bool) {
        if (!enterValue(Value::String) || !isText(text, length))
            return false;
        if (Level* asset = assetField()) {
            const std::string value(text, length);
            if (asset->key == "id")
                m_asset.id = value;
            else if (asset->key == "p")
                m_asset.name = value;
            else if (asset->key == "u")
                m_asset.directory = value;
        }
        return true;
    }
    bool StartObject() { return open(Value::Object); }
    bool Key(const char* text, rapidjson::SizeType length, bool) {
        if (!isText(text, length))
            return false;
        Level& level = m_levels.back();
        level.key.assign(text, length);
        // A key the check reads, written twice, would leave the renderer, which reads both, to see what
        // the check did not.
        const bool read = level.role == Role::Top ? isTopKey(level.key)
                                                  : level.role == Role::Asset && isAssetKey(level.key);
        if (read && std::find(level.seen.begin(), level.seen.end(), level.key) != level.seen.end())
            return fail("\"" + level.key + "\" is written twice");
        if (read)
            level.seen.push_back(level.key);
        return true;
    }
    bool EndObject(rapidjson::SizeType) { return close(); }
    bool StartArray() { return open(Value::Array); }
    bool EndArray(rapidjson::SizeType) { return close(); }

private:
    enum class Value { Scalar, String, Number, Object, Array };
    // What a level of the document is to the check.
    enum class Role { Other, Top, TopLayers, Assets, Asset, AssetLayers };
    struct Level {
        Role role{Role::Other};
        std::string key;
        std::vector<std::string> seen;
    };

    static bool isTopKey(const std::string& key) {
        return key == "fr" || key == "ip" || key == "op" || key == "w" || key == "h" || key == "layers" ||
               key == "assets";
    }
    static bool isAssetKey(const std::string& key) {
        return key == "id" || key == "p" || key == "u" || key == "e" || key == "w" || key == "h" ||
               key == "layers";
    }

    // The reader checks the bytes the file holds, but lets an escaped half of a surrogate pair stand
    // alone (written as the bytes ED A0 to ED BF), which is no character: a string holding one is refused.
    bool isText(const char* text, std::size_t length) {
        for (std::size_t at = 0; at + 1 < length; ++at)
            if (static_cast<unsigned char>(text[at]) == 0xED &&
                static_cast<unsigned char>(text[at + 1]) >= 0xA0)
                return fail("a string holds half of a surrogate pair");
        return true;
    }

    bool fail(std::string reason) {
        if (m_failure.empty())
            m_failure = std::move(reason);
        return false;
    }

    // The asset whose field the next value is, when it is one.
    Level* assetField() {
        return !m_levels.empty() && m_levels.back().role == Role::Asset ? &m_levels.back() : nullptr;
    }

    // Checks a value against where it stands; gives the role of a container.
    bool enterValue(Value value, Role* role = nullptr) {
        if (m_levels.empty()) {
            if (value != Value::Object)
                return fail("not a JSON object");
            if (role)
                *role = Role::Top;
            return true;
        }
        const Level& parent = m_levels.back();
        Role given = Role::Other;
        switch (parent.role) {
        case Role::Top:
            if (parent.key == "layers") {
                if (value != Value::Array)
                    return fail("\"layers\" is not a list");
                given = Role::TopLayers;
            } else if (parent.key == "assets") {
                if (value != Value::Array)
                    return fail("\"assets\" is not a list");
                given = Role::Assets;
            }
            break;
        case Role::TopLayers:
        case Role::AssetLayers:
            if (value != Value::Object)
                return fail("a layer is not an object");
            topLayers += parent.role == Role::TopLayers ? 1 : 0;
            if (++layers > m_limits.maxLayers)
                return fail("too many layers (" + std::to_string(layers) + ")");
            break;
        case Role::Assets:
            if (value != Value::Object)
                return fail("an asset is not an object");
            given = Role::Asset;
            break;
        case Role::Asset:
            if (parent.key == "layers") {
                if (value != Value::Array)
                    return fail("\"layers\" is not a list");
                given = Role::AssetLayers;
            }
            break;
        case Role::Other:
            break;
        }
        if (role)
            *role = given;
        return true;
    }

    bool scalar() { return enterValue(Value::Scalar); }

    // `whole`: the value, when the text wrote a whole number the reader holds exactly.
    bool number(double value, std::optional<std::int64_t> whole) {
        if (!enterValue(Value::Number))
            return false;
        const Level& level = m_levels.back();
        if (level.role == Role::Top) {
            const std::string& key = level.key;
            auto& field = key == "fr"   ? frameRate
                          : key == "ip" ? inPoint
                          : key == "op" ? outPoint
                          : key == "w"  ? width
                          : key == "h"  ? height
                                        : m_unread;
            field = value;
        } else if (level.role == Role::Asset) {
            if (level.key == "w")
                m_asset.width = value;
            else if (level.key == "h")
                m_asset.height = value;
            else if (level.key == "id") {
                // The renderer takes a number for an id as the whole number it reads.
                if (!whole || *whole < INT32_MIN || *whole > INT32_MAX)
                    return fail("an asset's id is neither a name nor a whole number");
                m_asset.id = std::to_string(*whole);
            }
        }
        return true;
    }

    bool open(Value value) {
        Role role = Role::Other;
        if (!enterValue(value, &role))
            return false;
        if (int(m_levels.size()) >= m_limits.maxNestingDepth)
            return fail("nested more than " + std::to_string(m_limits.maxNestingDepth) + " levels");
        if (role == Role::Asset) {
            m_asset = ImageAsset{};
            // The stream stands just past the opening brace.
            m_asset.begin = m_stream.Tell() - 1;
        }
        m_levels.push_back({role, {}, {}});
        return true;
    }

    bool close() {
        const Level level = std::move(m_levels.back());
        m_levels.pop_back();
        if (level.role != Role::Asset)
            return true;
        const bool image = std::find(level.seen.begin(), level.seen.end(), "p") != level.seen.end();
        const bool precomp = std::find(level.seen.begin(), level.seen.end(), "layers") != level.seen.end();
        // The renderer takes an asset for a precomp or an image by whichever of the two keys it reads
        // last, so one that has both could pass here as a precomp and be drawn as an image nobody checked.
        if (image && precomp)
            return fail("an asset is both a precomp and an image");
        if (image) {
            if (images.size() >= m_limits.maxImageAssets)
                return fail("too many image assets");
            m_asset.end = m_stream.Tell();
            images.push_back(std::move(m_asset));
        }
        return true;
    }

    rapidjson::InsituStringStream& m_stream;
    const AnimationLimits& m_limits;
    std::vector<Level> m_levels;
    ImageAsset m_asset;
    std::optional<double> m_unread;
    std::string m_failure;
};

struct Failure {
    std::string reason;
};

// The bytes of a UTF-8 character after its first, at most.
constexpr std::size_t kEncodingReach = 4;

double required(const std::optional<double>& value, const char* key) {
    if (!value)
        throw Failure{std::string("\"") + key + "\" is missing or not a number"};
    if (!std::isfinite(*value))
        throw Failure{std::string("\"") + key + "\" is not finite"};
    return *value;
}

// The image of `asset` as the provider gives it or the file embeds it, drawn at the asset's size, as an
// embedded PNG made here; a blank one when there is none.
std::string imageUri(const ImageAsset& asset, const AnimationImageProvider* provider,
                     const AnimationLimits& limits) {
    AnimationImageAsset description{asset.id, asset.name, asset.directory, {}};
    if (asset.width && asset.height)
        description.size = {*asset.width, *asset.height};
    std::shared_ptr<const gfx::Image> image = provider ? provider->imageForAsset(description) : nullptr;
    if (!image)
        image = decodeDataUri(description.name);
    if (!image)
        return blankImageUri();
    const double side = limits.maxCanvasSide;
    const auto& size = description.size;
    if (size.width >= 1 && size.height >= 1 && size.width <= side && size.height <= side &&
        (image->pixelWidth() != int(size.width) || image->pixelHeight() != int(size.height))) {
        // Drawn stretched to the asset's size.
        gfx::Size target{std::round(size.width), std::round(size.height)};
        image = gfx::ImageRenderer(target).image([&](gfx::Context& context) {
            context.drawImage(*image, {{0, 0}, target});
        });
    }
    std::string uri = image ? pngDataUri(*image) : std::string();
    return uri.empty() ? blankImageUri() : uri;
}

// `value` as a JSON string: quoted, its quotes, backslashes and control characters escaped (it is valid
// UTF-8, as the reader read it).
void appendJsonString(std::string& out, std::string_view value) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

// The asset written afresh: what the renderer reads of an image asset, its image embedded.
std::string imageAssetText(const ImageAsset& asset, const std::string& uri, const AnimationLimits& limits) {
    auto side = [&](const std::optional<double>& value) {
        return std::to_string(
            int(std::clamp(std::round(value.value_or(0)), 0.0, double(limits.maxCanvasSide))));
    };
    std::string text = "{\"id\":";
    appendJsonString(text, asset.id);
    text += ",\"w\":" + side(asset.width) + ",\"h\":" + side(asset.height) + ",\"u\":\"\",\"p\":";
    appendJsonString(text, uri);
    text += ",\"e\":1}";
    return text;
}

} // namespace

core::Expected<CheckedAnimation, std::string>
AnimationDocumentCheck::check(std::string_view json, const AnimationImageProvider* images,
                              const AnimationLimits& limits) {
    try {
        if (json.size() > limits.maxFileBytes)
            throw Failure{"too large (" + std::to_string(json.size()) + " bytes)"};
        const std::string_view text = json;
        // The reader decodes each string where it lies, in a copy ending in NULs (a NUL before its end stops
        // the reader, and what follows is refused as text after the document); read so, it needs no stack
        // of its own for them. Its check of a character's encoding reads the whole of what the first byte
        // announces before it looks: the NULs after the end cover the longest.
        std::string scratch;
        scratch.reserve(text.size() + kEncodingReach);
        scratch.append(text);
        scratch.append(kEncodingReach, '\0');
        rapidjson::InsituStringStream stream(scratch.data());
        DocumentReader document(stream, limits);
        // The reader recurses for each level, but the document's reader stops it past the nesting limit.
        rapidjson::Reader reader;
        constexpr unsigned kFlags = rapidjson::kParseInsituFlag | rapidjson::kParseStopWhenDoneFlag |
                                    rapidjson::kParseValidateEncodingFlag;
        const auto parsed = reader.Parse<kFlags>(stream, document);
        if (parsed.IsError())
            throw Failure{!document.failure().empty() ? document.failure() : std::string("not valid JSON")};
        // Only white space may follow the document.
        for (std::size_t at = stream.Tell(); at < text.size(); ++at)
            if (text[at] != ' ' && text[at] != '\t' && text[at] != '\n' && text[at] != '\r')
                throw Failure{"not valid JSON"};

        CheckedAnimation checked;
        checked.frameRate = required(document.frameRate, "fr");
        checked.startFrame = required(document.inPoint, "ip");
        checked.endFrame = required(document.outPoint, "op");
        const double width = required(document.width, "w");
        const double height = required(document.height, "h");
        if (checked.frameRate <= 0 || checked.frameRate > limits.maxFrameRate)
            throw Failure{"frame rate out of range"};
        if (!(checked.endFrame > checked.startFrame) ||
            checked.endFrame - checked.startFrame > limits.maxFrames ||
            std::fabs(checked.startFrame) > limits.maxFrames)
            throw Failure{"frame range out of range"};
        if (width < 1 || height < 1 || width > limits.maxCanvasSide || height > limits.maxCanvasSide)
            throw Failure{"canvas size out of range"};
        checked.size = {width, height};
        if (document.topLayers == 0)
            throw Failure{"no layers"};

        // The text as it came, but every image asset written afresh with an image made here, so the
        // renderer never opens a file nor decodes an image nobody checked.
        checked.json.reserve(text.size());
        std::size_t copied = 0;
        for (const ImageAsset& asset : document.images) {
            if (asset.begin < copied || asset.end > text.size() || text[asset.begin] != '{' ||
                text[asset.end - 1] != '}')
                throw Failure{"an asset the check could not place"};
            checked.json.append(text.substr(copied, asset.begin - copied));
            checked.json += imageAssetText(asset, imageUri(asset, images, limits), limits);
            copied = asset.end;
        }
        checked.json.append(text.substr(copied, stream.Tell() - copied));
        return checked;
    } catch (const Failure& failure) {
        return core::Unexpected(failure.reason);
    } catch (const std::exception& error) {
        return core::Unexpected(std::string(error.what()));
    }
}

} // namespace media
