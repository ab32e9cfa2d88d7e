/*
 * Presents the result page for avatars and hairstyles: it loads the style lists, turns a picked
 * style into a request and applies the outcome to the page. A pick waits in m_requestTask until
 * startGenerate allows it, and its job number then decides whether the answer still counts.
 * m_avatarID names the style on show and changes on a success, while m_selectedAvatar holds the
 * full model behind it. Single results are redone by clients of their own, kept in
 * m_regenerateServices. Callbacks from the clients hold the presenter weakly and do nothing more
 * once it has gone.
 */
#include <avatar/AIAvatarResultPresent.h>
#include <avatar/AIAvatarResultView.h>
#include <avatar/AvatarGuideType.h>
#include <avatar/AvatarListViewController.h>

#include <ai/shared/GeneratedAddresses.h>

#include <aiservices/AIAvatarServices.h>

#include <materials/Template/TemplateListHandler.h>

#include <cutout/CoreMLManager.h>

#include <foundation/AppConfig.h>
#include <foundation/CompareVersion.h>
#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>
#include <foundation/LanguageUtil.h>

#include <core/UserDefaults.h>

#include <gfx/Image.h>

#include <algorithm>
#include <utility>

namespace avatar {

using foundation::KOServicesError;

namespace {

using Results = foundation::KOServicesOutcome<aiservices::AIAvatarServices::DownloadedResults>;
using Addresses = foundation::KOServicesOutcome<std::vector<std::string>>;

// The addresses of a job's outcome with the one at `index` moved to the front, or its failure.
Addresses movedToFront(Addresses addresses, int index) {
    if (!addresses)
        return addresses;
    // When the move yields nothing, the outcome becomes a success with an empty list, which
    // handleGenerateResult does not count as succeeded.
    return ai::AIGenerateResultPresent::moveItemToFront(std::move(*addresses), index)
        .value_or(std::vector<std::string>{});
}

// True when the list is meant for this app version and is an avatar or hairstyle list.
bool isStyleList(const materials::TemplateListModel& list, const std::string& appVersion) {
    // Either bound may be missing and then does not restrict, so a list without both is judged by
    // its type alone.
    if (list.minVersion && foundation::compareVersion(appVersion, *list.minVersion) == -1)
        return false;
    if (list.maxVersion && foundation::compareVersion(appVersion, *list.maxVersion) == 1)
        return false;
    return list.type == "avatar" || list.type == "hairstyle";
}

} // namespace

AIAvatarResultPresent::AIAvatarResultPresent(
    Image originalImage, std::optional<std::string> originalImagePath, std::optional<std::string> prompt,
    std::vector<std::string> imageURLs, std::optional<AvatarGender> gender, std::string avatarID,
    std::optional<std::string> categoryID, int aspectRatioIndex, ServiceMaker makeService)
    : AIGenerateResultPresent(std::move(originalImage), std::move(originalImagePath), std::move(prompt),
                              std::move(imageURLs)),
      m_gender(gender), m_avatarID(std::move(avatarID)), m_categoryID(std::move(categoryID)),
      m_aspectRatioIndex(aspectRatioIndex), m_makeService(std::move(makeService)),
      m_service(this->makeService()) {
    buildStyleList();
}

AIAvatarResultPresent::~AIAvatarResultPresent() = default;

std::vector<std::string> AIAvatarResultPresent::avatarLoadingMessages() {
    using foundation::LanguageUtil;
    return {LanguageUtil::stringWithKey("avatar_loading_desc1") + " \U0001F60D",
            LanguageUtil::stringWithKey("avatar_loading_desc2") + " \U0001F389",
            LanguageUtil::stringWithKey("cartoon_loading_desc3") + "\U0001F381"};
}

std::string AIAvatarResultPresent::avatarDefaultPrompt() {
    return foundation::LanguageUtil::stringWithKey("edit_prompt_hint");
}

std::shared_ptr<aiservices::AIAvatarServices> AIAvatarResultPresent::makeService() const {
    // A maker that is empty or returns null falls back to the standard client, so the result is
    // never null.
    if (m_makeService) {
        if (auto made = m_makeService())
            return made;
    }
    return std::make_shared<aiservices::AIAvatarServices>();
}

std::shared_ptr<AIAvatarResultView> AIAvatarResultPresent::avatarView() const {
    // Gives null both when there is no view and when the view is of another type, so callers test
    // one condition.
    return std::dynamic_pointer_cast<AIAvatarResultView>(view());
}

// Runs from the constructor after m_avatarID and m_categoryID are set, since the selection is
// worked out from them. Lists for other versions or types are skipped, and the rest keep their
// loaded order apart from a selected hairstyle list.
void AIAvatarResultPresent::buildStyleList() {
    const std::string appVersion = foundation::AppConfig::shared().appVersion();
    const std::optional<std::string> language = foundation::LanguageUtil::currentLanguage();
    for (const auto& list : materials::TemplateListHandler().loadTemplateData()) {
        if (!isStyleList(list, appVersion))
            continue;
        const bool isHairList = list.type == "hairstyle";
        bool front = false;
        AvatarListCategory category;
        category.id = list.id;
        category.title = list.localizedName(language.value_or("en"));
        category.isSelected = m_categoryID && *m_categoryID == list.id;
        for (const auto& item : list.templates) {
            AvatarListModel model;
            model.styleName = item.name.value_or("");
            model.styleID = item.styleID.value_or("");
            model.prompt = item.prompt.value_or("");
            model.categoryID = list.id;
            model.cover = item.thumbnailURL(false, false);
            // A height of zero gives an aspect of 0 instead of a division by zero.
            model.aspect = item.ratio.height != 0 ? item.ratio.width / item.ratio.height : 0;
            model.needFace = item.needFace.value_or(false);
            model.canEditPrompt = item.canEditPrompt.value_or(true);
            model.isSelected = item.styleID && *item.styleID == m_avatarID;
            model.isLoading = false;
            model.isHairStyle = isHairList;
            model.originalData = item;
            // Both the style and its category must match. A style that appears in two lists is
            // marked in both, but the current model is taken from the category the page was opened
            // with.
            if (model.isSelected && category.isSelected) {
                m_selectedAvatar = model;
                front = isHairList;
            }
            category.items.push_back(std::move(model));
        }
        // Loading avatar list A, hairstyle list H and avatar list B gives H, A, B when the current
        // style was found in H, and A, H, B otherwise.
        if (front)
            m_avatarDataArray.insert(m_avatarDataArray.begin(), std::move(category));
        else
            m_avatarDataArray.push_back(std::move(category));
    }
    // Without a known current style, prompt editing stays allowed.
    setCanEditPrompt(m_selectedAvatar ? m_selectedAvatar->canEditPrompt : true);
}

// Recomputes the marks from m_avatarID, so that has to be updated first. Here a category counts as
// selected when it contains the style, whatever category the page was opened with.
void AIAvatarResultPresent::refreshSelection() {
    for (auto& category : m_avatarDataArray) {
        category.isSelected = false;
        for (auto& model : category.items) {
            model.isSelected = model.styleID == m_avatarID;
            if (model.isSelected && model.categoryID && *model.categoryID == category.id)
                category.isSelected = true;
        }
    }
}

void AIAvatarResultPresent::selectAvatar(const AvatarListModel& model, const ui::IndexPath& indexPath,
                                         const ReloadItems& reloadItems) {
    using foundation::EventAnalytics;
    // The create-more events are sent when the pick is of the same kind as the current style.
    // Going from an avatar to a hairstyle, or back, sends neither.
    const bool hairCurrent = isHairStyle();
    if (hairCurrent && model.isHairStyle)
        EventAnalytics::track(foundation::HairCreateMore{"HairCreateMore"});
    else if (!hairCurrent && !model.isHairStyle)
        EventAnalytics::track(foundation::AvatarCreateMore{"AvatarCreateMore"});

    std::string button;
    // Picking the style already on show counts as generating again, even for a hairstyle.
    if (m_selectedAvatar && m_selectedAvatar->styleID == model.styleID)
        button = "Avatar_Generate";
    else
        button = model.isHairStyle ? "Avatar_HairStyles" : "Avatar_AvatarStyles";
    EventAnalytics::track(foundation::AvatarButtonClick(false, button, hairCurrent));

    if (model.isHairStyle)
        EventAnalytics::track(foundation::HairClick{model.styleID});
    else
        EventAnalytics::track(foundation::AvatarClick{model.styleID});

    // Checked before the waiting task is touched, so a refused photo leaves an earlier pick in
    // place. Face detection is skipped for styles that do not need a face.
    if (model.needFace && !cutout::CoreMLManager::detectFaceSync(originalImage())) {
        if (auto screen = avatarView())
            screen->showNoFaceAlert();
        return;
    }

    m_autoStartRequest = true;
    // One pick can wait at a time. The earlier one loses its loading mark and its cell is redrawn
    // before the new task takes its place, or that cell would go on showing as loading.
    if (m_requestTask) {
        const ui::IndexPath pending = m_requestTask->indexPath;
        setLoading(false, pending);
        if (reloadItems)
            reloadItems({pending});
    }
    // The 0 is the index of the result to move to the front, which leaves the returned order as it
    // is.
    m_requestTask = AvatarTask{model.prompt, model, 0, indexPath};
    runPendingTask();
}

void AIAvatarResultPresent::didSelectAvatar(AvatarListViewController& list, const AvatarListModel& model,
                                            const ui::IndexPath& indexPath) {
    // Holding the list by reference works because selectAvatar calls the closure before it returns
    // and does not store it. Keeping the closure longer would need another way to hold the list.
    selectAvatar(model, indexPath,
                 [&list](const std::vector<ui::IndexPath>& indexPaths) { list.reloadItems(indexPaths); });
}

void AIAvatarResultPresent::setLoading(bool loading, const ui::IndexPath& indexPath) {
    // Negative values are ruled out before the cast, which would turn them into huge indexes. A
    // path outside the lists is ignored; a valid one changes the model alone, and redrawing is up
    // to the caller.
    if (indexPath.section < 0 || std::size_t(indexPath.section) >= m_avatarDataArray.size())
        return;
    auto& items = m_avatarDataArray[std::size_t(indexPath.section)].items;
    if (indexPath.item < 0 || std::size_t(indexPath.item) >= items.size())
        return;
    items[std::size_t(indexPath.item)].isLoading = loading;
}

void AIAvatarResultPresent::runPendingTask() {
    if (!m_autoStartRequest || !m_requestTask)
        return;
    // If generating cannot start now, the task stays in m_requestTask, where resumeRequest can run
    // it later or takePendingTask can withdraw it.
    if (!startGenerate())
        return;
    // Taken first: the request may complete before it returns.
    AvatarTask task = std::move(*m_requestTask);
    m_requestTask.reset();
    requestStyle(task);
}

void AIAvatarResultPresent::cancelRegenerations() {
    // Asks the clients to stop but leaves them in the list; a client is taken out by its
    // completion in reloadResult.
    for (const auto& client : m_regenerateServices)
        client->cancel();
}

void AIAvatarResultPresent::requestStyle(const AvatarTask& task) {
    // A new set is about to replace the results, so redoing single ones from the old set has no
    // further use.
    cancelRegenerations();
    std::weak_ptr<AIGenerateResultPresent> weak = weak_from_this();
    const Job job = currentJob();
    const std::optional<std::string> path = originalImagePath();
    m_service->request({originalImage(), path}, task.prompt, m_aspectRatioIndex, task.avatar.styleID,
                       task.avatar.isHairStyle, !path, kResultCount,
                       [weak, job, task](Results results, std::optional<std::string> imageName) {
                           // The cast is sound because the weak pointer was taken from this very
                           // object.
                           auto self = std::static_pointer_cast<AIAvatarResultPresent>(weak.lock());
                           if (!self)
                               return;
                           auto urls =
                               movedToFront(ai::generatedAddresses(std::move(results)), task.selected);
                           // A style whose job was cancelled or replaced never became the current one.
                           if (job == self->currentJob())
                               self->m_selectedAvatar = task.avatar;
                           self->handleGenerateOutcome(job, std::move(urls), std::move(imageName),
                                                       task.prompt, task.selected);
                       });
}

// Generates again in the current style with the given prompt. Unlike requestStyle it sends
// m_avatarID and leaves m_selectedAvatar alone, and `index` names the result that goes to the
// front.
void AIAvatarResultPresent::generate(const std::string& prompt, int index) {
    cancelRegenerations();
    std::weak_ptr<AIGenerateResultPresent> weak = weak_from_this();
    const Job job = currentJob();
    const std::optional<std::string> path = originalImagePath();
    m_service->request(
        {originalImage(), path}, prompt, m_aspectRatioIndex, m_avatarID, isHairStyle(), !path, kResultCount,
        [weak, job, prompt, index](Results results, std::optional<std::string> imageName) {
            auto self = weak.lock();
            if (!self)
                return;
            self->handleGenerateOutcome(job, movedToFront(ai::generatedAddresses(std::move(results)), index),
                                        std::move(imageName), prompt, index);
        });
}

void AIAvatarResultPresent::tryAgain() {
    const Job job = currentJob();
    // The client's own prompt is used, since the failed request may have carried a different one
    // from the page's. On success it becomes the text shown on the page.
    const std::optional<std::string> prompt = m_service->prompt();
    if (!prompt) {
        // Nothing was ever asked of this client: the waiting page must not stay up for ever.
        handleGenerateResult(job, std::nullopt, originalImagePath(), this->prompt(), std::nullopt,
                             KOServicesError::inputEmpty(KOServicesError::InputEmpty::source));
        return;
    }
    std::weak_ptr<AIGenerateResultPresent> weak = weak_from_this();
    m_service->regenerateForResult(
        std::nullopt, [weak, job, prompt](Results results, std::optional<std::string> imageName) {
            auto self = weak.lock();
            if (!self)
                return;
            self->handleGenerateOutcome(job, ai::generatedAddresses(std::move(results)), std::move(imageName),
                                        prompt, std::nullopt);
        });
}

void AIAvatarResultPresent::reloadResult(int index) {
    if (!prompt())
        return;
    // A separate client for a single result leaves m_service with its prompt and task, which
    // tryAgain still relies on, and lets several results be redone side by side.
    auto client = makeService();
    // The completion captures the id rather than the client, so the closure does not hold the
    // client it was given to.
    const std::string clientID = client->id();
    if (auto screen = view())
        screen->setResultStatus(photos::ResultImageStatus::loading, index);
    std::weak_ptr<AIGenerateResultPresent> weak = weak_from_this();
    client->request(
        {originalImage(), originalImagePath()}, *prompt(), m_aspectRatioIndex, m_avatarID, isHairStyle(),
        false, 1, [weak, clientID, index](Results results, std::optional<std::string>) {
            auto self = std::static_pointer_cast<AIAvatarResultPresent>(weak.lock());
            if (!self)
                return;
            const auto urls = ai::generatedAddresses(std::move(results));
            // The client leaves the list first, on success, failure and cancel alike, so the early
            // return below cannot leave it behind.
            std::erase_if(self->m_regenerateServices,
                          [&clientID](const auto& client) { return client->id() == clientID; });
            // A cancelled redo leaves the slot untouched instead of marking it as failed.
            if (!urls && urls.error() && urls.error()->errorCase() == KOServicesError::Case::cancel)
                return;
            auto screen = self->view();
            // A success without addresses is treated like a failure. With one, the stored list is
            // updated even when no page is there to show it.
            if (urls && !urls->empty()) {
                self->replaceImageURL(urls->front(), index);
                if (screen)
                    screen->setResultURL(urls->front(), index);
            } else if (screen) {
                screen->setResultStatus(photos::ResultImageStatus::failed, index);
            }
        });
    // The list shares ownership of the client while it works and is how cancelRegenerations
    // reaches it.
    m_regenerateServices.push_back(std::move(client));
}

void AIAvatarResultPresent::handleGenerateResult(Job job, std::optional<std::vector<std::string>> imageURLs,
                                                 std::optional<std::string> originalImagePath,
                                                 std::optional<std::string> prompt,
                                                 std::optional<int> selectedIndex,
                                                 std::optional<KOServicesError> error) {
    // Only a success of the job on show changes the style: failures, empty outputs and outcomes of
    // cancelled or replaced jobs leave the sheet and the prompt as they were.
    const bool succeeded = job == currentJob() && !error && imageURLs && !imageURLs->empty();
    if (succeeded) {
        // The id is taken over first, then the event and the prompt button follow the new style,
        // so a style with a fixed prompt hides the editing.
        if (m_selectedAvatar) {
            m_avatarID = m_selectedAvatar->styleID;
            if (m_selectedAvatar->isHairStyle)
                foundation::EventAnalytics::track(foundation::HairMorePage{"HairMorePage"});
            else
                foundation::EventAnalytics::track(foundation::AvatarMorePage{"AvatarMorePage"});
            if (auto screen = view())
                screen->setPromptEditingHidden(!m_selectedAvatar->canEditPrompt);
        }
        // Needs the new m_avatarID from above, and the sheet is reloaded afterwards so that it
        // draws the fresh marks.
        refreshSelection();
        if (auto screen = avatarView())
            screen->reloadStyleList();
        if (auto screen = view())
            screen->setPromptText(prompt && !prompt->empty() ? *prompt : defaultPrompt());
    }
    // Comes last because it moves the addresses, the prompt and the error away, which the code
    // above still reads. It is called for every outcome, so the base class also hears of failures
    // and of older jobs.
    AIGenerateResultPresent::handleGenerateResult(job, std::move(imageURLs), std::move(originalImagePath),
                                                  std::move(prompt), selectedIndex, std::move(error));
}

void AIAvatarResultPresent::cancel() {
    AIGenerateResultPresent::cancel();
    // The base class has already cancelled by now; what remains is to revoke the client's task,
    // whose result is not used.
    m_service->revokeTask(std::nullopt, [](bool) {});
}

// Allows waiting picks to start and tries the one that is there. It returns no index paths because
// it changes no loading marks itself.
std::optional<std::vector<ui::IndexPath>> AIAvatarResultPresent::resumeRequest() {
    m_autoStartRequest = true;
    runPendingTask();
    return std::nullopt;
}

// Withdraws the waiting pick and returns its index path, whose loading mark was just cleared, so
// the caller can redraw that cell. The path is copied before the reset destroys the task.
std::optional<std::vector<ui::IndexPath>> AIAvatarResultPresent::takePendingTask() {
    if (!m_requestTask)
        return std::nullopt;
    const ui::IndexPath pending = m_requestTask->indexPath;
    setLoading(false, pending);
    m_requestTask.reset();
    return std::vector<ui::IndexPath>{pending};
}

// Offers a guide once for each combination of key and type. With an editable prompt the first call
// shows replace, prompt and moreStyle in that order, and a second call with the same key finds the
// flags set and shows nothing.
void AIAvatarResultPresent::showGuides(const std::string& key) {
    if (!m_selectedAvatar)
        return;
    auto& defaults = core::UserDefaults::standard();
    std::vector<AvatarGuideType> guides;
    auto offer = [&](AvatarGuideType type, bool condition) {
        const std::string flag = key + std::string(rawValue(type));
        // A guide whose condition fails returns before its flag is set. The prompt guide can
        // therefore still appear later, once a style with an editable prompt is on show.
        if (!condition || defaults.boolForKey(flag).value_or(false))
            return;
        defaults.setBool(flag, true);
        guides.push_back(type);
    };
    offer(AvatarGuideType::replace, true);
    offer(AvatarGuideType::prompt, m_selectedAvatar->canEditPrompt);
    offer(AvatarGuideType::moreStyle, true);
    if (guides.empty())
        return;
    if (auto screen = avatarView())
        screen->showAvatarGuides(std::move(guides));
}

void AIAvatarResultPresent::editPrompt(int index) {
    auto screen = avatarView();
    if (!screen)
        return;
    // The closure that stores the edited prompt holds the presenter strongly, while the one for
    // the results holds it weakly.
    std::shared_ptr<AIAvatarResultPresent> self =
        std::static_pointer_cast<AIAvatarResultPresent>(shared_from_this());
    std::weak_ptr<AIAvatarResultPresent> weak = self;
    // Read now as a fallback: if the presenter has gone when the results arrive, the event is
    // still sent with this value and nothing else happens.
    const bool hairStyle = isHairStyle();
    screen->showAvatarPromptEditor(
        originalImage(), originalImagePath(), prompt(), m_gender, m_avatarID, hairStyle, m_aspectRatioIndex,
        [self](std::optional<std::string> prompt) { self->updatePrompt(std::move(prompt)); },
        [weak, hairStyle, index](std::optional<std::vector<std::string>> urls) {
            auto present = weak.lock();
            const bool hair = present ? present->isHairStyle() : hairStyle;
            if (hair)
                foundation::EventAnalytics::track(foundation::HairMorePage{"HairMorePage"});
            else
                foundation::EventAnalytics::track(foundation::AvatarMorePage{"AvatarMorePage"});
            if (!present)
                return;
            // The result at the edited index moves to the front, and missing addresses end up as
            // an empty list. The presenter's own list is set before the page reloads, so both
            // agree.
            std::vector<std::string> list =
                moveItemToFront(std::move(urls), index).value_or(std::vector<std::string>{});
            present->setImageURLs(list);
            if (auto page = present->view())
                page->reloadResults(list, index);
        });
}

void AIAvatarResultPresent::replacePhoto(int index) {
    auto screen = avatarView();
    if (!screen)
        return;
    std::weak_ptr<AIAvatarResultPresent> weak =
        std::static_pointer_cast<AIAvatarResultPresent>(shared_from_this());
    // The page is told whether the current style needs a face; without a known style the answer is
    // false.
    screen->changePhoto(prompt(), m_selectedAvatar && m_selectedAvatar->needFace, isHairStyle(), m_avatarID,
                        [weak, index](std::optional<std::vector<std::string>> urls, Image photo,
                                      std::optional<std::string> originalImagePath, int aspectRatioIndex) {
                            auto present = weak.lock();
                            if (!present)
                                return;
                            // The new photo, its path and its aspect ratio replace the old ones
                            // together, so that later requests from generate and reloadResult use
                            // matching values. Here the addresses keep their order, unlike after
                            // editing a prompt.
                            present->updateOriginalImage(std::move(photo), std::move(originalImagePath));
                            present->m_aspectRatioIndex = aspectRatioIndex;
                            std::vector<std::string> list =
                                std::move(urls).value_or(std::vector<std::string>{});
                            present->setImageURLs(list);
                            if (auto page = present->view())
                                page->reloadResults(list, index);
                        });
}

void AIAvatarResultPresent::logSaveEvent() {
    foundation::EventAnalytics::track(foundation::SaveClick{isHairStyle() ? "Hair_Save" : "Avatar_Save"});
}

void AIAvatarResultPresent::logGenerateEvent() {
    // The button name is the same for both kinds; the last argument tells hairstyles from avatars.
    foundation::EventAnalytics::track(foundation::AvatarButtonClick(false, "Avatar_Generate", isHairStyle()));
}

void AIAvatarResultPresent::logPageEvent() {
    if (isHairStyle())
        foundation::EventAnalytics::track(foundation::HairPV{"HairPage"});
    else
        foundation::EventAnalytics::track(foundation::AvatarPV{"AvatarPage"});
}

foundation::OperationEntry AIAvatarResultPresent::pageFrom() const {
    return isHairStyle() ? foundation::OperationEntry::hairstyle : foundation::OperationEntry::avatar;
}

} // namespace avatar
