/*
 * Drives the save page: it saves the picture when a view is attached, and afterwards answers the
 * page's buttons. The path is `attach`, `checkSpaceAndSave`, `checkSpace`, `save`, `saveEncoded`
 * and `saveCompleted`. Encoding runs on a global queue and each result returns to the main queue,
 * where the members are read and changed. Queued blocks hold the presenter weakly, so a closed
 * page drops the steps that remain. `from`, `isCartoon` and `data` steer the tiles, the events and
 * the flows that open next.
 */
#include <photos/SaveResultPresent.h>

#include <photos/PhotoManager.h>
#include <photos/SaveResultView.h>
#include <photos/ShareFile.h>

#include <help/CircleLoadingView.h>

#include <materials/Template/TemplateListItemModel.h>

#include <foundation/AIBGPV.h>
#include <foundation/AppConfig.h>
#include <foundation/Device.h>
#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>
#include <foundation/HomeServices.h>
#include <foundation/LanguageUtil.h>
#include <foundation/SavePageClickAll.h>
#include <foundation/ads/GADManager.h>
#include <foundation/ads/UnitID.h>

#include <ui/Layer.h>
#include <ui/ShapeLayer.h>
#include <ui/ViewController.h>

#include <gfx/Image.h>
#include <gfx/ImageEncoder.h>

#include <core/DispatchQueue.h>
#include <core/Logger.h>
#include <core/UserDefaults.h>

namespace photos {

using foundation::MoreActionType;
using foundation::OperationEntry;

namespace {

// Counts successful saves across launches; `shouldShowRating` reads it.
constexpr const char* kSaveCount = "kSaveCount";
constexpr const char* kSaveRecommend = "kSaveRecommend";
// Set at the end of the first successful save, and needed for the interstitial.
constexpr const char* kIsHasSave = "isHasSave";
// Stands in when the free space is unknown. As `hasRoomFor` asks for ten times the PNG, it lets
// pictures of up to about 107 million bytes through.
constexpr float kUnknownFreeSpace = 1073741824.0f; // 2^30

// The prefix of the "SaveSuccess" contents of an origin.
std::optional<std::string> saveContentPrefix(std::optional<OperationEntry> origin, bool isCartoon) {
    // Without an origin there is no prefix, and `logSave` then sends no event.
    if (!origin)
        return std::nullopt;
    switch (*origin) {
    case OperationEntry::template_:
        return isCartoon ? "Cartoon" : "Template";
    case OperationEntry::create:
        return "Create";
    case OperationEntry::enhance:
        return "Enhance";
    case OperationEntry::remove:
        return "Remove";
    case OperationEntry::canvas:
        return "Canvas";
    case OperationEntry::avatar:
        return "Avatar";
    case OperationEntry::hairstyle:
        return "Hair";
    case OperationEntry::aiBackground:
        return "AI_BG";
    case OperationEntry::aiBackgroundExpand:
    // Both kinds of expanding are reported under one prefix.
    case OperationEntry::aiExpand:
        return "AI_Expand";
    }
    return std::nullopt;
}

// Runs `action<PV>()` for the page-view type of an origin.
template <typename Action>
void withPageViewType(std::optional<OperationEntry> origin, bool isCartoon, Action action) {
    // The action receives its event type as a template argument, so one switch serves both
    // clearing and resetting the page views. Without an origin it does not run.
    if (!origin)
        return;
    switch (*origin) {
    case OperationEntry::template_:
        if (isCartoon)
            action.template operator()<foundation::CartoonPV>();
        else
            action.template operator()<foundation::TemplatePV>();
        return;
    case OperationEntry::create:
        action.template operator()<foundation::CreatePV>();
        return;
    case OperationEntry::enhance:
        action.template operator()<foundation::EnhancePV>();
        return;
    case OperationEntry::remove:
        action.template operator()<foundation::RemovePV>();
        return;
    case OperationEntry::canvas:
        action.template operator()<foundation::CanvasPV>();
        return;
    case OperationEntry::avatar:
        action.template operator()<foundation::AvatarPV>();
        return;
    case OperationEntry::hairstyle:
        action.template operator()<foundation::HairPV>();
        return;
    case OperationEntry::aiBackground:
        action.template operator()<foundation::AIBGPV>();
        return;
    case OperationEntry::aiBackgroundExpand:
    case OperationEntry::aiExpand:
        action.template operator()<foundation::AIExpandPV>();
        return;
    }
}

} // namespace

SaveResultPresent::Environment SaveResultPresent::Environment::standard() {
    // The values are matched to the fields by position, so their order has to follow the struct.
    // None of them is an encoder; `encoded` uses `standardEncoding` while `encode` is empty.
    Environment environment{
        WUSaveImageUtil(),
        PhotoManager::create(),
        &foundation::Device::freeDiskSpace,
        &core::UserDefaults::standard(),
        [] { return foundation::AppConfig::shared().saveResultKits(); },
        [] { return foundation::GADManager::shared().manager(foundation::UnitID::resultInterstitial()); }};
    return environment;
}

// Instances have to be owned by a shared pointer, because the asynchronous steps use
// `weak_from_this`. For an object owned otherwise that pointer is empty and the save would stop
// silently.
std::shared_ptr<SaveResultPresent> SaveResultPresent::create(Environment environment) {
    return std::shared_ptr<SaveResultPresent>(new SaveResultPresent(std::move(environment)));
}

SaveResultPresent::SaveResultPresent(Environment environment) : m_environment(std::move(environment)) {}

// A null store in the environment means the standard one.
core::UserDefaults& SaveResultPresent::defaults() const {
    return m_environment.defaults ? *m_environment.defaults : core::UserDefaults::standard();
}

// Takes the view and picture, starts the save and fills the page's tiles. `from` has to be set
// beforehand, since the title and `tools` read it here. Without a picture the user gets an alert
// and nothing else happens.
void SaveResultPresent::attach(const std::shared_ptr<SaveResultView>& view,
                               std::shared_ptr<const gfx::Image> image) {
    m_view = view;
    m_image = std::move(image);
    if (!m_image) {
        if (view)
            view->showAlert(foundation::LanguageUtil::stringWithKey("save_image_failed_hint_new"));
        return;
    }
    if (m_environment.photoManager) {
        // The reply goes through the main queue, whichever thread it arrives on. It carries its
        // own pointer to the picture, so a later `attach` does not change what this save works on.
        m_environment.photoManager->requestAuthorization(
            [weak = weak_from_this(), image = m_image](AuthorizationStatus, bool granted) {
                core::DispatchQueue::main().async([weak, image, granted] {
                    if (auto self = weak.lock())
                        self->checkSpaceAndSave(granted, image);
                });
            });
    }
    if (m_environment.saveResultKits) {
        if (auto kits = m_environment.saveResultKits()) {
            // The old tiles are dropped only when a new configuration is there; without one the
            // earlier entries stay.
            m_remoteConfig.clear();
            for (const auto& [key, values] : *kits) {
                auto entry = foundation::operationEntryFromRaw(key);
                // Unknown origins are skipped and unknown tiles left out, so a configuration with
                // unfamiliar names still works in part.
                if (!entry)
                    continue;
                // The entry is created even if none of its tiles is recognised. That origin then
                // shows no tiles, because `tools` does not fall back to the built-in list.
                auto& tiles = m_remoteConfig[*entry];
                for (auto value : values)
                    if (auto tile = foundation::moreActionTypeFromRaw(value))
                        tiles.push_back(*tile);
            }
        }
    }
    // The configuration is read before this check, so `tools` answers correctly without a view
    // too.
    if (!view)
        return;
    // For these four origins the extra button offers to expand the background, for the others to
    // remove it.
    const bool expands = from == OperationEntry::template_ || from == OperationEntry::create ||
                         from == OperationEntry::canvas || from == OperationEntry::aiBackground;
    view->setOtherActionTitle(
        foundation::LanguageUtil::stringWithKey(expands ? "action_expand_bg" : "remove_background"));
    view->reloadTools(tools());
}

// The tiles used when the configuration has no entry for the origin. A flow does not offer itself
// again: after enhancing, the list is remove, expand, canvas and avatar.
std::vector<MoreActionType> SaveResultPresent::builtInTools(std::optional<OperationEntry> origin) {
    using enum MoreActionType;
    if (!origin)
        return {};
    switch (*origin) {
    case OperationEntry::template_:
    case OperationEntry::create:
    case OperationEntry::aiBackground:
    case OperationEntry::aiBackgroundExpand:
    case OperationEntry::aiExpand:
        return {remove, enhance, canvas, aiAvatar};
    case OperationEntry::avatar:
    case OperationEntry::hairstyle:
        return {remove, enhance, aiExpand, canvas};
    case OperationEntry::enhance:
        return {remove, aiExpand, canvas, aiAvatar};
    case OperationEntry::remove:
        return {enhance, aiExpand, canvas, aiAvatar};
    case OperationEntry::canvas:
        return {remove, enhance, aiBackground, aiAvatar};
    }
    return {};
}

std::vector<MoreActionType> SaveResultPresent::tools() const {
    if (!from)
        return {};
    // A configured list replaces the built-in one completely; the two are not merged.
    if (auto found = m_remoteConfig.find(*from); found != m_remoteConfig.end())
        return found->second;
    return builtInTools(from);
}

core::Expected<SaveResultPresent::Bytes> SaveResultPresent::standardEncoding(const gfx::Image& image,
                                                                             Encoding encoding) {
    auto failed = [&image](const char* format) {
        return core::failure("encoding-failed", "the " + std::to_string(image.pixelWidth()) + " × " +
                                                    std::to_string(image.pixelHeight()) +
                                                    " picture could not be encoded as " + format);
    };
    switch (encoding) {
    case Encoding::sizeCheckPng:
        // These bytes are only measured, not saved, so fast compression is enough even if the file
        // comes out larger.
        if (auto png = gfx::ImageEncoder::png(image, {}, gfx::ImageEncoder::PngCompression::Fast))
            return std::move(*png);
        return failed("PNG");
    case Encoding::shareJpeg:
        if (auto jpeg = gfx::ImageEncoder::jpeg(image, 0.95))
            return std::move(*jpeg);
        return failed("JPEG");
    case Encoding::libraryData:
        return WUSaveImageUtil::imageToData(image);
    }
    return core::failure("encoding-failed", "no such encoding");
}

// Works on its arguments alone, because it runs on a global queue where the presenter may already
// be gone. A failure is logged and becomes a null pointer, which the callers accept.
std::shared_ptr<const SaveResultPresent::Bytes>
SaveResultPresent::encoded(const Encoder& encode, const gfx::Image& image, Encoding encoding) {
    auto bytes = encode ? encode(image, encoding) : standardEncoding(image, encoding);
    if (!bytes) {
        // The save goes on without these bytes (the library encodes again; the share copy is skipped).
        core::Logger::error("save page: " + bytes.error().message);
        return nullptr;
    }
    return std::make_shared<const Bytes>(std::move(*bytes));
}

std::shared_ptr<const SaveResultPresent::Bytes>
SaveResultPresent::pngData(const std::shared_ptr<const gfx::Image>& image) const {
    // The PNG counts only for the very picture object it was made from. After a change of picture,
    // or once the old one is released, the result is null and `save` encodes anew.
    return image && m_png && m_pngSource.lock() == image ? m_png : nullptr;
}

// Encodes the picture once in the background to learn its size, then goes on in `checkSpace`.
// Without permission the user is sent to the settings alert and a failed save is logged.
void SaveResultPresent::checkSpaceAndSave(bool granted, const std::shared_ptr<const gfx::Image>& image) {
    if (!granted) {
        if (auto view = m_view.lock())
            view->showStorageSettingsAlert();
        logSaveFailed();
        return;
    }
    // A null picture needs no encoding; it passes through `checkSpace` with a size of 0, and
    // `save` ignores it.
    if (!image) {
        checkSpace(image, nullptr);
        return;
    }
    // With alpha the one PNG is also the saved file, so it carries the app's text.
    const auto encoding =
        WUSaveImageUtil::imageHasAlpha(image.get()) ? Encoding::libraryData : Encoding::sizeCheckPng;
    core::DispatchQueue::global().async(
        [weak = weak_from_this(), encode = m_environment.encode, image, encoding] {
            auto png = encoded(encode, *image, encoding);
            core::DispatchQueue::main().async([weak, image, png = std::move(png)] {
                if (auto self = weak.lock())
                    self->checkSpace(image, png);
            });
        });
}

void SaveResultPresent::checkSpace(const std::shared_ptr<const gfx::Image>& image,
                                   std::shared_ptr<const Bytes> png) {
    // The PNG is remembered together with its picture, so `save` can use it again for a picture
    // with alpha.
    m_pngSource = image;
    m_png = png;
    const auto free = m_environment.freeDiskSpace ? m_environment.freeDiskSpace() : std::nullopt;
    // If encoding failed the size counts as 0, and any free space above zero lets the save go on.
    if (hasRoomFor(free, png ? png->size() : 0)) {
        save(image);
        return;
    }
    if (auto view = m_view.lock())
        view->showAlert(foundation::LanguageUtil::stringWithKey("sd_card_space_not_enough_hint_new"));
    logSaveFailed();
}

// Asks for more than ten times the PNG's size: a PNG of 5,000,000 bytes needs over 50,000,000
// free, and exactly that many is not enough.
bool SaveResultPresent::hasRoomFor(std::optional<float> freeBytes, std::uint64_t pngBytes) {
    const float need = static_cast<float>(10 * pngBytes);
    return freeBytes.value_or(kUnknownFreeSpace) > need;
}

// Shows the loading view and prepares the bytes in the background. `saveCompleted` hides the
// loading view again on success and on failure.
void SaveResultPresent::save(const std::shared_ptr<const gfx::Image>& image) {
    if (!image)
        return;
    if (auto view = m_view.lock()) {
        if (auto loading = view->loadingView()) {
            loading->startAnimation();
            loading->setHidden(false);
        }
    }
    const bool hasAlpha = WUSaveImageUtil::imageHasAlpha(image.get());
    // `pngData` is evaluated here, before the block is queued, so the block needs no access to the
    // presenter. The lambda is mutable because it moves the PNG out of its capture.
    core::DispatchQueue::global().async([weak = weak_from_this(), encode = m_environment.encode, image,
                                         hasAlpha, png = pngData(image)]() mutable {
        // With alpha the library's PNG is also the share copy; an opaque picture is shared as a JPEG.
        std::shared_ptr<const Bytes> share;
        std::shared_ptr<const Bytes> library;
        if (hasAlpha) {
            // The PNG from the space check is already in the library's encoding when the picture
            // has alpha, so a second encoding is needed only when that one is absent.
            library = png ? std::move(png) : encoded(encode, *image, Encoding::libraryData);
            share = library;
        } else {
            share = encoded(encode, *image, Encoding::shareJpeg);
            // An opaque picture is encoded twice here, as a JPEG for sharing and in the library's
            // encoding. The PNG of the space check is not used for it.
            library = encoded(encode, *image, Encoding::libraryData);
        }
        core::DispatchQueue::main().async(
            [weak, image, share = std::move(share), library = std::move(library)] {
                if (auto self = weak.lock())
                    self->saveEncoded(image, share, library);
            });
    });
}

void SaveResultPresent::saveEncoded(const std::shared_ptr<const gfx::Image>& image,
                                    std::shared_ptr<const Bytes> share,
                                    std::shared_ptr<const Bytes> library) {
    // The copy other programs are offered; a failure only costs that hand-off.
    if (share)
        ShareFile::write(image, *share);
    // The saver's reply is passed to the main queue, because `saveCompleted` touches the view and
    // the members. `library` may be null here.
    m_environment.saver.saveImage(
        image,
        [weak = weak_from_this(), image](bool success, const std::string&,
                                         const WUSaveImageUtil::Info& info) {
            core::DispatchQueue::main().async([weak, image, success, info] {
                if (auto self = weak.lock())
                    self->saveCompleted(image, success, info);
            });
        },
        std::move(library));
}

// Ends the save on the main queue: it hides the loading view, then either reports the failure or
// updates the counters, prompts and events. A missing view skips the visible parts, while counting
// and logging still happen.
void SaveResultPresent::saveCompleted(const std::shared_ptr<const gfx::Image>& image, bool success,
                                      const WUSaveImageUtil::Info&) {
    auto view = m_view.lock();
    if (view) {
        if (auto loading = view->loadingView()) {
            // Hiding alone would leave the rotation attached to the layer, so it is removed by its
            // key.
            if (loading->shapeLayer())
                loading->shapeLayer()->removeAnimation(help::CircleLoadingView::rotationAnimationKey);
            loading->setHidden(true);
        }
    }
    if (!success) {
        if (view)
            view->showAlert(foundation::LanguageUtil::stringWithKey("save_image_failed_hint_new"));
        logSaveFailed();
        return;
    }
    // The tip says the picture was saved with its transparency: only true after a successful save.
    if (view && WUSaveImageUtil::imageHasAlpha(image.get()))
        view->showPngTips();
    auto& store = defaults();
    // The count goes up before `afterSave`, so the rating check includes this save: the first one
    // is seen as 1.
    store.setInteger(kSaveCount, store.integerForKey(kSaveCount).value_or(0) + 1);
    store.synchronize();
    afterSave();
    // Set after `afterSave` on purpose of order: during the first save the flag is still false, so
    // no interstitial can follow it.
    store.setBool(kIsHasSave, true);
    store.synchronize();
    if (view)
        view->showPreviewButton();
    logSaveSucceeded();
}

// Asks after the 1st, 3rd, 6th and 9th successful save, and not after later ones. A true
// `kSaveRecommend` ends the asking altogether.
bool SaveResultPresent::shouldShowRating() const {
    const auto& store = defaults();
    if (store.boolForKey(kSaveRecommend).value_or(false))
        return false;
    const auto count = store.integerForKey(kSaveCount).value_or(0);
    return count == 1 || count == 3 || count == 6 || count == 9;
}

// Needs a loaded ad, an earlier successful save, and no interstitial shown yet by this presenter.
// `m_isShowedAds` is a member, so a new presenter may show one again.
bool SaveResultPresent::shouldShowInterstitial() const {
    auto manager = m_environment.resultInterstitial ? m_environment.resultInterstitial() : nullptr;
    return manager && manager->isReady() && defaults().boolForKey(kIsHasSave).value_or(false) &&
           !m_isShowedAds;
}

// Shows the rating prompt or the interstitial, not both. When a rating is due, the ad is skipped
// even if no view is left to show the prompt.
void SaveResultPresent::afterSave() {
    auto view = m_view.lock();
    if (shouldShowRating()) {
        if (view)
            view->showRatingAlert();
        return;
    }
    if (!shouldShowInterstitial())
        return;
    if (auto manager = m_environment.resultInterstitial()) {
        manager->show(
            view ? view->presentingController() : nullptr, true, [](bool) {}, [](bool) {}, [](bool) {});
    }
    // Set whatever the three callbacks report, so a second save on this page brings no further ad.
    m_isShowedAds = true;
}

// Joins the prefix and the outcome, for example "CartoonYes" or "AI_BGNo".
void SaveResultPresent::logSave(bool succeeded) {
    if (auto prefix = saveContentPrefix(from, isCartoon))
        foundation::EventAnalytics::track(foundation::SaveSuccess{*prefix + (succeeded ? "Yes" : "No")});
}

void SaveResultPresent::logSaveSucceeded() {
    logSave(true);
}

void SaveResultPresent::logSaveFailed() {
    logSave(false);
}

// Opens the flow behind a tapped tile. The flows get false here, where `createNew` passes true for
// the same calls.
void SaveResultPresent::handleMoreAction(MoreActionType action) {
    auto view = m_view.lock();
    if (view) {
        switch (action) {
        case MoreActionType::canvas: {
            foundation::SavePageClickAll click{"SavePageClick", "Canvas"};
            click.log(from);
            // The canvas starts from an empty template, since no existing one is involved.
            foundation::HomeServices::shared().openEditor(view->presentingController(),
                                                          materials::TemplateListItemModel{},
                                                          OperationEntry::canvas, false, true);
            break;
        }
        case MoreActionType::remove:
            view->openRemoveObjectsFlow(false);
            break;
        case MoreActionType::enhance:
            view->openEnhanceFlow(false);
            break;
        case MoreActionType::aiAvatar:
            view->openTemplatesFlow(false);
            break;
        case MoreActionType::aiBackground:
            view->openAIBackgroundFlow(false);
            break;
        case MoreActionType::aiBackgroundExpand:
        case MoreActionType::aiExpand:
            // The action is handed on, because both kinds of expanding open through this one call.
            view->openExpandFlow(nullptr, action, false);
            break;
        }
    }
    // Runs even without a view, so the page views of the finished flow are reset in either case.
    resetPageViews(from, isCartoon);
}

// Starts the flow the user came from once more, then ends its page-view tracking. Without an
// origin it does nothing.
void SaveResultPresent::createNew() {
    if (!from)
        return;
    if (auto view = m_view.lock()) {
        auto& home = foundation::HomeServices::shared();
        switch (*from) {
        case OperationEntry::template_:
            // Template, avatar and hairstyle flows need `data` to start from. Without it no screen
            // opens, but the tracking below still ends.
            if (data)
                home.openEditor(view->presentingController(), *data, OperationEntry::template_, false, false);
            break;
        case OperationEntry::create:
            view->openCutoutFlow(nullptr, true);
            break;
        case OperationEntry::enhance:
            view->openEnhanceFlow(true);
            break;
        case OperationEntry::remove:
            view->openRemoveObjectsFlow(true);
            break;
        case OperationEntry::canvas:
            home.openEditor(view->presentingController(), materials::TemplateListItemModel{},
                            OperationEntry::canvas, false, true);
            break;
        case OperationEntry::avatar:
        case OperationEntry::hairstyle:
            if (data)
                view->openAvatarFlow(*data, true);
            break;
        case OperationEntry::aiBackground:
            view->openAIBackgroundFlow(true);
            break;
        case OperationEntry::aiBackgroundExpand:
            view->openExpandFlow(nullptr, MoreActionType::aiBackgroundExpand, true);
            break;
        case OperationEntry::aiExpand:
            view->openExpandFlow(nullptr, MoreActionType::aiExpand, true);
            break;
        }
    }
    endPageViewFlow();
}

// Clears the stored page views of the current origin's event type, where `resetPageViews` calls
// that type's own reset.
void SaveResultPresent::endPageViewFlow() {
    withPageViewType(from, isCartoon,
                     []<typename PV>() { foundation::EventAnalytics::clearPageViews<PV>(); });
}

// Works on its parameters rather than the members, so the caller decides which origin is reset.
void SaveResultPresent::resetPageViews(std::optional<OperationEntry> origin, bool isCartoon) {
    withPageViewType(origin, isCartoon, []<typename PV>() { PV::resetPageViews(); });
}

} // namespace photos
