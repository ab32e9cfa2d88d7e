/*
 * Shows a horizontal strip of prompt suggestions and reports the tapped one to a delegate.
 * loadData() picks the texts, from the remote configuration if it has a usable list and from the
 * built-in ones otherwise, and copies them into m_dataArray, which the data source and layout
 * callbacks then read by index. The strip keeps no selection of its own: the delegate is asked
 * about a chip whenever its cell is filled.
 */
#include <ai/AIAvatarPromptListView.h>

#include <ai/AIAvatarPromptListCell.h>
#include <ai/AIAvatarPromptListDelegate.h>

#include <foundation/AppConfig.h>
#include <foundation/LanguageUtil.h>
#include <foundation/ScreenFonts.h>

#include <ui/CollectionView.h>
#include <ui/CollectionViewFlowLayout.h>
#include <ui/IndexPath.h>
#include <ui/Label.h>

#include <gfx/Font.h>

#include <optional>

namespace ai {

namespace {

constexpr double kItemSpacing = 16;
constexpr double kSideInset = 16;
constexpr const char* kCellIdentifier = "cell";

using PromptHintMap = foundation::AppConfig::PromptHintMap;

// The list of `language` in a remote map: its own entry, else its alias's, else English; none for an
// empty map.
const std::vector<std::string>* remotePrompts(const PromptHintMap& map, const std::string& language) {
    if (map.empty())
        return nullptr;
    // The result points into `map`, so it is good only as long as the map is. An entry that exists
    // but holds no prompts still counts as found and gives an empty strip, not the built-in list.
    if (auto found = map.find(language); found != map.end())
        return &found->second;
    const auto& aliases = foundation::LanguageUtil::languageAliases();
    if (auto alias = aliases.find(language); alias != aliases.end()) {
        if (auto found = map.find(alias->second); found != map.end())
            return &found->second;
    }
    // For example, with only an "en" entry in the map, a language without an entry or a matching
    // alias ends up here and gets the English list.
    if (auto found = map.find("en"); found != map.end())
        return &found->second;
    return nullptr;
}

} // namespace

const std::vector<std::string>& AIAvatarPromptListView::builtInAvatarPrompts() {
    // Built on the first call and kept for the life of the program, so callers may hold on to the
    // reference or its address, as loadData() does.
    static const std::vector<std::string> prompts{
        "Cyberpunk",       "Wasteland Punk", "Synthwave",     "Graffiti Style", "Concept Art",
        "Realism",         "Surrealism",     "Pop Art",       "Gothic",         "Baroque",
        "Illustration",    "Oil Painting",   "Impressionism", "Watercolor",     "Ukiyo-e",
        "Art Nouveau",     "Pointillism",    "3D Render",     "Anime",          "Cartoon",
        "Mechanical style"};
    return prompts;
}

const std::vector<std::string>& AIAvatarPromptListView::builtInBackgroundPrompts() {
    // "Daicy" is the shipped spelling of the chip.
    static const std::vector<std::string> prompts{"Sunrise", "Sunset", "Desert",   "Seaside",
                                                  "Forest",  "Garden", "Mountain", "Valley",
                                                  "Spring",  "Sakura", "Daicy",    "Winter"};
    return prompts;
}

ui::Label& AIAvatarPromptListView::measuringLabel() {
    // One label serves all the strips, so each measurement must set its own text first. Its font
    // has to be the one AIAvatarPromptListCell uses, or the chips come out too narrow or too wide
    // for their text.
    static const std::shared_ptr<ui::Label> label = [] {
        auto made = ui::make<ui::Label>();
        made->setFont(foundation::ScreenFonts::medium(12));
        return made;
    }();
    return *label;
}

void AIAvatarPromptListView::initialize() {
    ui::View::initialize();
    setupViews();
}

void AIAvatarPromptListView::setupViews() {
    auto layout = ui::make<ui::CollectionViewFlowLayout>();
    layout->setScrollDirection(ui::CollectionViewFlowLayout::ScrollDirection::Horizontal);
    layout->setMinimumInteritemSpacing(kItemSpacing);

    m_collectionView = ui::make<ui::CollectionView>(bounds(), layout);
    m_collectionView->setBackgroundColor(gfx::Color::clear());
    // Handed over weakly: this view owns the collection view, and a strong reference back would
    // keep both alive for good.
    m_collectionView->setDelegate(weakAs<AIAvatarPromptListView>());
    m_collectionView->setDataSource(weakAs<AIAvatarPromptListView>());
    m_collectionView->setShowsHorizontalScrollIndicator(false);
    m_collectionView->setShowsVerticalScrollIndicator(false);
    m_collectionView->registerCellClass<AIAvatarPromptListCell>(kCellIdentifier);
    m_collectionView->setContentInset({0, kSideInset, 0, kSideInset});
    // The strip opens at its start, the first item clear of the edge.
    m_collectionView->setContentOffset({-kSideInset, 0});
    addSubview(m_collectionView);
    // Needs the collection view, which it reloads, so it runs last. A new strip starts with the
    // avatar prompts; a page that wants the background ones calls loadData(true) afterwards.
    loadData(false);
}

void AIAvatarPromptListView::loadData(bool isBackground) {
    const std::vector<std::string>* chosen = nullptr;
    if (auto language = foundation::LanguageUtil::currentLanguage()) {
        const auto& config = foundation::AppConfig::shared();
        const auto& map = isBackground ? config.aiBGPromptHintMap() : config.aiAvatarPromptHintMap();
        if (map)
            chosen = remotePrompts(*map, *language);
    }
    // Reached with nothing chosen when there is no current language, no remote map, an empty map,
    // or a map with neither a match nor English.
    if (!chosen)
        chosen = isBackground ? &builtInBackgroundPrompts() : &builtInAvatarPrompts();
    // Copied, so the strip no longer depends on the configuration's map; the reload must follow,
    // so that the cells and sizes match the new array.
    m_dataArray = *chosen;
    m_collectionView->reloadData();
}

void AIAvatarPromptListView::layoutSubviews() {
    ui::View::layoutSubviews();
    m_collectionView->setFrame(bounds());
}

int AIAvatarPromptListView::numberOfItemsInSection(ui::CollectionView&, int) {
    return static_cast<int>(m_dataArray.size());
}

std::shared_ptr<ui::CollectionViewCell>
AIAvatarPromptListView::cellForItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<AIAvatarPromptListCell>(
        collectionView.dequeueReusableCell(kCellIdentifier, indexPath));
    if (!cell || indexPath.item < 0 || indexPath.item >= static_cast<int>(m_dataArray.size()))
        return cell;
    const std::string& prompt = m_dataArray[indexPath.item];
    cell->textLabel()->setText(prompt);
    auto delegate = m_delegate.lock();
    // Set on every fill, to false as well, because a reused cell still has the state of the prompt
    // it showed before. Without a delegate no chip is selected.
    cell->setHasSelected(delegate && delegate->isPromptSelected(*this, prompt));
    return cell;
}

std::optional<gfx::Size> AIAvatarPromptListView::sizeForItem(ui::CollectionView&, ui::CollectionViewLayout&,
                                                             const ui::IndexPath& indexPath) {
    if (indexPath.item < 0 || indexPath.item >= static_cast<int>(m_dataArray.size()))
        return gfx::Size{};
    auto& label = measuringLabel();
    label.setText(m_dataArray[indexPath.item]);
    // From a zero frame, sizing to fit measures without a width limit.
    label.setFrame({});
    label.sizeToFit();
    // The cell insets its label by kTextInset on both sides, so kChipPadding must be at least 2 *
    // kTextInset for the measured text to fit.
    return gfx::Size{label.frame().width() + kChipPadding, kChipHeight};
}

void AIAvatarPromptListView::didSelectItem(ui::CollectionView& collectionView,
                                           const ui::IndexPath& indexPath) {
    if (indexPath.item < 0 || indexPath.item >= static_cast<int>(m_dataArray.size()))
        return;
    // A copy: the delegate may load other data.
    std::string prompt = m_dataArray[indexPath.item];
    collectionView.reloadData();
    if (auto delegate = m_delegate.lock())
        delegate->didSelectPrompt(*this, prompt);
}

} // namespace ai
