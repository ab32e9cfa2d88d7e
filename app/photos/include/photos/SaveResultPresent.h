#pragma once

#include <photos/WUSaveImageUtil.h>

#include <materials/Template/TemplateListItemModel.h>

#include <foundation/MoreActionType.h>
#include <foundation/OperationEntry.h>

#include <core/Forward.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gfx {
class Image;
}
namespace foundation {
class AdManager;
}

namespace photos {

class PhotoManager;
class SaveResultView;

// Drives the save page: once the page has loaded with a picture it asks for photo access, checks the
// free space, writes the share copy and saves the picture into the library; then it offers the rating
// prompt or the result interstitial, logs the outcome, and routes the page's create-new button and
// feature tiles. One per page; main thread only (reports from other threads are moved to the main
// queue and dropped once the presenter is gone).
class SaveResultPresent : public std::enable_shared_from_this<SaveResultPresent> {
public:
    using SaveResultKits = std::map<std::string, std::vector<std::int64_t>>;
    using Bytes = std::vector<std::uint8_t>;

    // What a save encodes the picture for: the PNG whose size the free-space check weighs (an opaque
    // picture's only), the JPEG at 0.95 of an opaque picture's share copy, and the library's file
    // (WUSaveImageUtil::imageToData, which with alpha is also the size check's and the share copy's).
    enum class Encoding { sizeCheckPng, shareJpeg, libraryData };
    // The bytes, or why the picture could not be encoded.
    using Encoder = std::function<core::Expected<Bytes>(const gfx::Image&, Encoding)>;

    // What the presenter works with; standard() is the program's own.
    struct Environment {
        WUSaveImageUtil saver;
        std::shared_ptr<PhotoManager> photoManager;
        // Free bytes of the app's storage; nothing when unknown.
        std::function<std::optional<float>()> freeDiskSpace;
        core::UserDefaults* defaults{nullptr};
        // The remote tile lists ("result_config").
        std::function<std::optional<SaveResultKits>()> saveResultKits;
        // The manager of the result interstitial.
        std::function<std::shared_ptr<foundation::AdManager>()> resultInterstitial;
        // Encodes the picture for `encoding`; standardEncoding when empty. Runs off the main queue.
        Encoder encode = {};

        static Environment standard();
    };

    static std::shared_ptr<SaveResultPresent> create(Environment environment = Environment::standard());

    // Copied in by the page before attach().
    std::optional<foundation::OperationEntry> from;
    bool isCartoon{false};
    // The page's template list item (for template, avatar and hairstyle results).
    std::optional<materials::TemplateListItemModel> data;

    const std::shared_ptr<const gfx::Image>& image() const { return m_image; }
    bool isShowedAds() const { return m_isShowedAds; }
    const std::map<foundation::OperationEntry, std::vector<foundation::MoreActionType>>&
    remoteConfig() const {
        return m_remoteConfig;
    }

    // Binds the page and the picture and starts the save; sets the page's second button title and tiles.
    void attach(const std::shared_ptr<SaveResultView>& view, std::shared_ptr<const gfx::Image> image);
    // The tiles for the origin: the remote list when there is one for it, else the built-in one.
    std::vector<foundation::MoreActionType> tools() const;

    // The encodings run on the global queue, each once per picture; the page hears back on the main queue.
    void checkSpaceAndSave(bool granted, const std::shared_ptr<const gfx::Image>& image);
    void save(const std::shared_ptr<const gfx::Image>& image);
    void saveCompleted(const std::shared_ptr<const gfx::Image>& image, bool success,
                       const WUSaveImageUtil::Info& info);
    void afterSave();
    bool shouldShowRating() const;
    bool shouldShowInterstitial() const;
    void logSaveSucceeded();
    void logSaveFailed();

    // A tapped tile.
    void handleMoreAction(foundation::MoreActionType action);
    // The page's create-new button (after the page logged its click).
    void createNew();
    // Closes the origin's page-view flow.
    void endPageViewFlow();

    // Whether `freeBytes` (2^30 when unknown) is above ten times the PNG size, both as single-precision
    // numbers.
    static bool hasRoomFor(std::optional<float> freeBytes, std::uint64_t pngBytes);
    static core::Expected<Bytes> standardEncoding(const gfx::Image& image, Encoding encoding);
    // Restarts the page-view flow of an origin (nothing for none).
    static void resetPageViews(std::optional<foundation::OperationEntry> origin, bool isCartoon);
    // The built-in tiles of an origin.
    static std::vector<foundation::MoreActionType>
    builtInTools(std::optional<foundation::OperationEntry> origin);

private:
    explicit SaveResultPresent(Environment environment);

    core::UserDefaults& defaults() const;
    // The PNG encoding of the picture (with the app's text when it has alpha) when it was made for this one.
    std::shared_ptr<const Bytes> pngData(const std::shared_ptr<const gfx::Image>& image) const;
    // Encodes on the calling thread (never the main one) through the environment.
    static std::shared_ptr<const Bytes> encoded(const Encoder& encode, const gfx::Image& image,
                                                Encoding encoding);
    // The free-space check once the PNG is known; main queue.
    void checkSpace(const std::shared_ptr<const gfx::Image>& image, std::shared_ptr<const Bytes> png);
    // Writes the share copy and hands the library's bytes to the saver; main queue.
    void saveEncoded(const std::shared_ptr<const gfx::Image>& image, std::shared_ptr<const Bytes> share,
                     std::shared_ptr<const Bytes> library);
    void logSave(bool succeeded);

    Environment m_environment;
    std::weak_ptr<SaveResultView> m_view;
    std::shared_ptr<const gfx::Image> m_image;
    bool m_isShowedAds{false};
    std::map<foundation::OperationEntry, std::vector<foundation::MoreActionType>> m_remoteConfig;
    // The picture's PNG encoding, for the one it was made from.
    std::weak_ptr<const gfx::Image> m_pngSource;
    std::shared_ptr<const Bytes> m_png;
};

} // namespace photos
