/*
 * Shows the fonts as a grid and turns a tap into a selected font, downloading and registering its
 * file first when needed. The list comes from the configuration folder, or from the bundle when
 * that gives nothing, and is ordered by language. Downloads are followed by URL: m_indexPathMap
 * leads from a URL to its item and m_progressMap holds that item's fraction, which cellForItem
 * reads whenever a cell is made again. m_shouldSelectIndexPath remembers the last font tapped for
 * download, so only that one is selected when its file arrives.
 */
#include <text/Font/FontListView.h>

#include <text/Font/FontDisplayName.h>
#include <text/Font/FontListCell.h>

#include <materials/ListLimits.h>
#include <materials/Managers/MaterialDownloader.h>
#include <materials/Managers/MaterialDownloading.h>

#include <foundation/AppConfig.h>
#include <foundation/ColorUtilities.h>
#include <foundation/FilePath.h>
#include <foundation/ImageViewLoading.h>
#include <foundation/LanguageUtil.h>
#include <foundation/ToastUtil.h>

#include <ui/CollectionView.h>
#include <ui/CollectionViewFlowLayout.h>
#include <ui/ImageView.h>
#include <ui/Label.h>

#include <core/Bundle.h>
#include <core/FileManager.h>
#include <core/Json.h>
#include <core/Logger.h>

#include <gfx/Font.h>

#include <algorithm>
#include <cmath>

namespace text {

namespace {

using materials::FontModel;

// Must equal the name given to registerInterface in Interfaces.cpp.
constexpr const char* kCellInterface = "FontListCell";
constexpr const char* kBundledList = "ios_font_packs";

// Process-wide; touched on the main thread only.
std::map<std::string, std::string>& fontRegistry() {
    // Maps the name a font registered under to its package URL. selectDefaultFont uses it to find
    // a font whose list entry does not contain that name.
    static std::map<std::string, std::string> registry;
    return registry;
}

bool isBuiltIn(const FontModel& font) {
    return font.activeType == -1;
}

// The local copy of a font's file, when it has one.
std::optional<std::filesystem::path> localFile(const std::optional<std::string>& packageURL) {
    // Gives only the path; whether a file is there is checked by isDownloaded.
    if (!packageURL)
        return std::nullopt;
    return materials::MaterialDownloader::localFileURL(*packageURL);
}

bool isDownloaded(const FontModel& font) {
    // Looks at the disk on each call, so a file removed in the meantime counts as not downloaded
    // again.
    auto file = localFile(font.packageURL);
    return file && core::FileManager::fileExists(*file);
}

// Throws core::json::DecodeError.
std::vector<FontModel> decodeList(std::string_view text) {
    return core::json::decode<std::vector<FontModel>>(materials::ListLimits::parse(text));
}

// The fonts of a list file; nothing when it is missing or does not decode as a whole.
std::vector<FontModel> readList(const std::filesystem::path& file) {
    // An unreadable file, an undecodable one and a valid empty list all look the same to
    // loadFonts, which then turns to the bundled list.
    auto data = core::FileManager::readFile(file);
    if (!data)
        return {};
    try {
        return decodeList(*data);
    } catch (const core::json::DecodeError&) {
        return {};
    }
}

} // namespace

FontListView::FontListView() = default;

FontListView::FontListView(const gfx::Rect& frame) : ui::View(frame) {}

// A null downloader is accepted: downloader() creates one on first use.
FontListView::FontListView(const gfx::Rect& frame, std::shared_ptr<materials::MaterialDownloading> downloader)
    : ui::View(frame), m_downloader(std::move(downloader)) {}

FontListView::~FontListView() = default;

void FontListView::initialize() {
    ui::View::initialize();
    // The delegate is set before a tap can start a download, and the fonts are loaded before the
    // collection view gets its data source.
    downloader().setDelegate(weakAs<FontListView>());
    loadData();
    setupCollectionView();
}

materials::MaterialDownloading& FontListView::downloader() {
    if (!m_downloader)
        m_downloader = materials::MaterialDownloader::create();
    return *m_downloader;
}

// Appends to m_fonts, so a second call would list the fonts twice. Index paths kept in the maps
// and the selection are positions in this vector, and reordering it would make them point at other
// fonts.
void FontListView::loadData() {
    // The refreshed file is read by the next list made, not by this one.
    materials::MaterialDownloader::downloadFile(foundation::AppConfig::shared().fontPacksURL(),
                                                foundation::FilePath::configurePath() + kListFileName, {},
                                                [](const std::string& body) { return isFontList(body); });
    auto fonts = loadFonts();
    m_fonts.insert(m_fonts.end(), fonts.begin(), fonts.end());
}

std::vector<FontModel> FontListView::loadFonts() {
    auto fonts = readList(foundation::FilePath::configurePath() + kListFileName);
    if (fonts.empty()) {
        try {
            // A missing or unreadable file is thrown as a DecodeError too, so one handler logs all
            // three failures. The result is then an empty list, not an error for the caller.
            auto file = core::Bundle::main().path(kBundledList, "json");
            if (!file)
                throw core::json::DecodeError(std::string(kBundledList) + ".json is missing from the bundle");
            auto data = core::FileManager::readFile(*file);
            if (!data)
                throw core::json::DecodeError(std::string(kBundledList) + ".json cannot be read");
            fonts = decodeList(*data);
        } catch (const core::json::DecodeError& error) {
            core::Logger::log(core::LogLevel::Error, std::string("load font ") + error.what(), __FILE__,
                              "loadData()", __LINE__);
        }
    }
    return orderFonts(fonts, foundation::LanguageUtil::currentLanguage());
}

// Sorts into three groups and keeps the given order within each. For language "zh-Hans", fonts
// marked en, zh-Hant, zh-Hans come out as zh-Hans, zh-Hant, en. For a language outside Chinese
// there are only two groups: exact matches and the rest.
std::vector<FontModel> FontListView::orderFonts(const std::vector<FontModel>& fonts,
                                                const std::optional<std::string>& language) {
    const bool chinese = language && language->starts_with("zh");
    std::optional<std::string> listLanguage;
    if (language) {
        const auto& aliases = foundation::LanguageUtil::languageAliases();
        if (auto alias = aliases.find(*language); alias != aliases.end())
            listLanguage = alias->second;
    }
    std::vector<FontModel> first;
    std::vector<FontModel> chineseRest;
    std::vector<FontModel> rest;
    for (const auto& font : fonts) {
        // Both sides are optionals, so with no language set, the fonts without a locale count as
        // matches and come first.
        if (font.fontLocale == language || (chinese && font.fontLocale == listLanguage))
            first.push_back(font);
        else if (chinese && font.fontLocale && font.fontLocale->starts_with("zh"))
            chineseRest.push_back(font);
        else
            rest.push_back(font);
    }
    first.insert(first.end(), chineseRest.begin(), chineseRest.end());
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
}

// Given to downloadFile as the check on a fetched body. An empty list is refused as well, since
// loadFonts could not use it.
bool FontListView::isFontList(std::string_view body) {
    try {
        return !decodeList(body).empty();
    } catch (const core::json::DecodeError&) {
        return false;
    }
}

std::optional<std::string> FontListView::registerFont(const std::optional<std::string>& packageURL) {
    auto file = localFile(packageURL);
    if (!file)
        return std::nullopt;
    // Registration yields the name the font is used under, which need not be the fontName in the
    // list. A dereference of packageURL is valid here because localFile gives no path without one.
    auto name = gfx::Font::registerDownloadedFont(*file);
    if (name)
        fontRegistry()[*name] = *packageURL;
    return name;
}

const std::map<std::string, std::string>& FontListView::registeredFonts() {
    return fontRegistry();
}

void FontListView::setupCollectionView() {
    setBackgroundColor(foundation::ColorUtilities::background5());
    auto layout = ui::make<ui::CollectionViewFlowLayout>();
    layout->setScrollDirection(ui::CollectionViewFlowLayout::ScrollDirection::Vertical);
    layout->setMinimumLineSpacing(kLineSpacing);
    layout->setMinimumInteritemSpacing(kInteritemSpacing);
    m_collectionView = ui::make<ui::CollectionView>(bounds(), layout);
    m_collectionView->setBackgroundColor(foundation::ColorUtilities::background5());
    // sizeForItem subtracts this inset and the interitem spacing, so the layout and that sum must
    // use the same constants.
    m_collectionView->setContentInset(kContentInset);
    m_collectionView->registerCellInterface(kCellInterface, kCellIdentifier);
    // The cell interface is registered first because cellForItem dequeues by its identifier.
    m_collectionView->setDataSource(weakAs<FontListView>());
    m_collectionView->setDelegate(weakAs<FontListView>());
    addSubview(m_collectionView);
}

void FontListView::layoutSubviews() {
    ui::View::layoutSubviews();
    m_collectionView->setFrame(bounds());
}

int FontListView::numberOfItemsInSection(ui::CollectionView&, int) {
    return static_cast<int>(m_fonts.size());
}

std::shared_ptr<ui::CollectionViewCell> FontListView::cellForItem(ui::CollectionView& collectionView,
                                                                  const ui::IndexPath& indexPath) {
    // A dequeued cell may still show another font, so progress, icon, label and preview are all
    // set again below.
    auto cell = collectionView.dequeueReusableCell(kCellIdentifier, indexPath);
    auto* fontCell = dynamic_cast<FontListCell*>(cell.get());
    const FontModel* font = fontAt(indexPath);
    if (!fontCell || !font)
        return cell;

    // The selected font shows a full ring; otherwise the ring shows the download fraction, or
    // nothing when no download is known. An unset selection equals no index path.
    double progress = 0;
    if (indexPath == m_selectedIndexPath)
        progress = 1;
    else if (auto known = m_progressMap.find(indexPath); known != m_progressMap.end())
        progress = known->second;
    fontCell->setProgress(progress);

    // A download that has not moved yet still hides the icon: the font is on its way.
    const bool downloading = m_progressMap.contains(indexPath);
    const bool iconHidden = isBuiltIn(*font) || isDownloaded(*font) || progress > 0 || downloading;
    if (auto icon = fontCell->downloadImageView.lock())
        icon->setHidden(iconHidden);

    auto name = fontCell->nameLabel.lock();
    if (name) {
        name->setText(fontDisplayName(*font));
        // A reused cell may still have its label showing; it is hidden until the image load has
        // reported.
        name->setHidden(true);
    }
    if (auto preview = fontCell->imageView.lock()) {
        // The callback holds only weak references, as the load can finish after the cell is gone.
        // It asks the view whether it has an image instead of reading the result, so the name
        // appears whenever the tile would be empty.
        auto url = font->fullEditTabURL();
        // Without a preview the tile would be blank: the font's name takes its place.
        std::weak_ptr<ui::ImageView> weakPreview = preview;
        std::weak_ptr<ui::Label> weakName = name;
        foundation::setImage(*preview, url ? std::optional<std::string_view>(*url) : std::nullopt, nullptr,
                             [weakPreview, weakName](const net::ImageLoader::Result&) {
                                 auto shown = weakPreview.lock();
                                 if (auto label = weakName.lock())
                                     label->setHidden(shown && shown->image());
                             });
    }
    return cell;
}

std::optional<gfx::Size> FontListView::sizeForItem(ui::CollectionView& collectionView,
                                                   ui::CollectionViewLayout&, const ui::IndexPath&) {
    // With, say, 3 columns, a width of 375, insets of 20 in all and a spacing of 10, the room is
    // 375 - 20 - 20 = 335 and each tile is floor(111.67) = 111 wide. Rounding up could make a row
    // too wide for its last column.
    const double room =
        collectionView.bounds().size.width - kContentInset.horizontal() - kInteritemSpacing * (kColumns - 1);
    const double width = std::floor(room / kColumns);
    return gfx::Size{width, width * kPreviewAspect};
}

bool FontListView::shouldSelectItem(ui::CollectionView&, const ui::IndexPath&) {
    // Without a canSelected callback, every tap is allowed.
    return !canSelected || canSelected();
}

// Has three outcomes: a built-in font is reported and selected, a downloaded one is registered
// first, and any other starts a download that didFinishDownload completes.
void FontListView::didSelectItem(ui::CollectionView&, const ui::IndexPath& indexPath) {
    const FontModel* found = fontAt(indexPath);
    if (!found)
        return;
    // Copied because `found` points into m_fonts and the callback below runs outside this class.
    const FontModel font = *found;
    if (isBuiltIn(font)) {
        // A font chosen at once replaces any choice still waiting for its download.
        m_shouldSelectIndexPath.reset();
        // Built-in fonts report their packageID, the same name displayName looks them up by.
        if (hasSelectedFont && font.packageID)
            hasSelectedFont(*font.packageID);
        select(indexPath);
        return;
    }
    if (font.packageURL && isDownloaded(font)) {
        m_shouldSelectIndexPath.reset();
        // A file that does not register reports nothing, and the font is selected all the same.
        auto name = registerDownloadedFont(indexPath);
        if (name && hasSelectedFont)
            hasSelectedFont(*name);
        select(indexPath);
        return;
    }
    // Neither built in nor downloadable: the tap is ignored, and a choice already waiting stays as
    // it was.
    if (!font.packageURL)
        return;

    // A later tap overwrites this. After tapping A and then B, A's arrival only reloads its tile,
    // while B's selects it.
    m_shouldSelectIndexPath = indexPath;
    if (!foundation::AppConfig::shared().isReachable()) {
        foundation::ToastUtil::showNetworkUnavailable();
        return;
    }
    auto url = downloader().download(*font.packageURL);
    if (!url)
        return;
    // Must come before didAddDownload, which finds the item through this map and returns early for
    // an unknown URL.
    m_indexPathMap[url->absoluteString()] = indexPath;
    didAddDownload(*url);
}

// The 0 stored here is more than a start value: the presence of an entry is what tells cellForItem
// to keep the icon hidden.
void FontListView::didAddDownload(const core::URL& url) {
    auto indexPath = itemOf(url);
    if (!indexPath)
        return;
    m_progressMap[*indexPath] = 0;
    if (auto* cell = visibleCell(*indexPath)) {
        cell->setProgress(0);
        if (auto icon = cell->downloadImageView.lock())
            icon->setHidden(true);
    }
}

void FontListView::didUpdateDownloadProgress(const core::URL& url, const net::HttpProgress& progress,
                                             std::size_t) {
    auto indexPath = itemOf(url);
    if (!indexPath)
        return;
    const double fraction = progress.fractionCompleted();
    // Stored even when the cell is off screen, so the ring is right once the item scrolls back in.
    m_progressMap[*indexPath] = fraction;
    if (auto* cell = visibleCell(*indexPath)) {
        cell->setProgress(fraction);
        if (auto icon = cell->downloadImageView.lock())
            icon->setHidden(true);
    }
}

void FontListView::didFailDownload(const core::URL& url) {
    auto indexPath = itemOf(url);
    if (!indexPath)
        return;
    // Both entries go before the cell changes, so a later reload finds no trace of the download
    // and shows the icon again.
    m_indexPathMap.erase(url.absoluteString());
    m_progressMap.erase(*indexPath);
    if (auto* cell = visibleCell(*indexPath)) {
        cell->setProgress(0);
        if (auto icon = cell->downloadImageView.lock())
            icon->setHidden(false);
    }
    // The icon coming back is easy to miss: the tap was for this font.
    foundation::ToastUtil::showDownloadFailed();
}

void FontListView::didFinishDownload(const core::URL& url, const std::filesystem::path&, std::size_t) {
    auto indexPath = itemOf(url);
    if (!indexPath)
        return;
    // Cleared before any reload, because cellForItem would otherwise draw the old fraction on a
    // font that has already arrived.
    m_indexPathMap.erase(url.absoluteString());
    m_progressMap.erase(*indexPath);
    // Not the font waited for, so the selection stays; the reload hides its icon because the file
    // now exists.
    if (indexPath != m_shouldSelectIndexPath) {
        reload({*indexPath});
        return;
    }
    m_shouldSelectIndexPath.reset();
    auto name = registerDownloadedFont(*indexPath);
    // Selected even if registration failed; hasSelectedFont is called only with a name.
    select(*indexPath);
    if (name && hasSelectedFont)
        hasSelectedFont(*name);
}

// Marks and scrolls to the font named by defaultFontName without calling hasSelectedFont. Without
// a name or a match, nothing changes.
void FontListView::selectDefaultFont() {
    if (!defaultFontName)
        return;
    const std::string& name = *defaultFontName;
    std::optional<std::string> registeredPath;
    if (auto known = fontRegistry().find(name); known != fontRegistry().end())
        registeredPath = known->second;
    auto match = std::find_if(m_fonts.begin(), m_fonts.end(), [&](const FontModel& font) {
        // A substring match: "Arial" also finds "Arial-BoldMT". The first match in list order
        // wins, whether by name or by package.
        if (font.fontName && font.fontName->find(name) != std::string::npos)
            return true;
        // A name never registered has no package to match.
        return registeredPath && font.packageURL == registeredPath;
    });
    if (match == m_fonts.end())
        return;
    const ui::IndexPath indexPath{0, static_cast<int>(match - m_fonts.begin())};
    select(indexPath);
    // The layout is brought up to date first so that the item has a position to scroll to.
    m_collectionView->reloadData();
    layoutIfNeeded();
    m_collectionView->layoutIfNeeded();
    m_collectionView->selectItem(indexPath, false, ui::CollectionView::CenteredVertically);
}

// An unknown URL gives nothing, which makes the download callbacks ignore downloads this list did
// not start or has already finished.
std::optional<ui::IndexPath> FontListView::itemOf(const core::URL& url) const {
    auto found = m_indexPathMap.find(url.absoluteString());
    if (found == m_indexPathMap.end())
        return std::nullopt;
    return found->second;
}

const FontModel* FontListView::fontAt(const ui::IndexPath& indexPath) const {
    // There is a single section, 0. The returned pointer is valid only until m_fonts changes.
    if (indexPath.section != 0 || indexPath.item < 0 || indexPath.item >= static_cast<int>(m_fonts.size()))
        return nullptr;
    return &m_fonts[static_cast<std::size_t>(indexPath.item)];
}

// Callers must expect null. They update their maps regardless, and cellForItem applies the state
// when the cell next appears.
FontListCell* FontListView::visibleCell(const ui::IndexPath& indexPath) const {
    return dynamic_cast<FontListCell*>(m_collectionView->cellForItem(indexPath));
}

void FontListView::select(const ui::IndexPath& indexPath) {
    // The former selection is reloaded too so that it loses its full ring; tapping the same item
    // again reloads it once.
    std::vector<ui::IndexPath> changed{indexPath};
    if (m_selectedIndexPath && *m_selectedIndexPath != indexPath)
        changed.push_back(*m_selectedIndexPath);
    // Set before the reload, since cellForItem compares against it.
    m_selectedIndexPath = indexPath;
    reload(std::move(changed));
}

void FontListView::reload(std::vector<ui::IndexPath> indexPaths) {
    m_collectionView->reloadItems(indexPaths);
}

// Adds a log entry to registerFont for a font that fails. Callers treat an empty result as no name
// to report.
std::optional<std::string> FontListView::registerDownloadedFont(const ui::IndexPath& indexPath) {
    const FontModel* font = fontAt(indexPath);
    if (!font)
        return std::nullopt;
    auto name = registerFont(font->packageURL);
    // A file the check refused is removed by it, so that the next tap fetches it again (a broken download
    // may come whole then); one it kept (a font without a PostScript name) stays, and is not registered.
    if (!name)
        core::Logger::error("font " + font->packageURL.value_or("") + " is not registered");
    return name;
}

} // namespace text
