/*
 * Shows one cutout shape in a collection view: its picture, a download badge and a selection ring.
 * setData picks one of two paths. A shape already on disk is drawn from its file on a background
 * queue, while another is fetched, stored through ShapeStore and only then shown. Both paths
 * return to the cell through a weak reference and check that their result still belongs to it,
 * since a cell can be given another shape meanwhile. The subviews are made on first use, so
 * methods may ask for them in any order.
 */
#include <cutout/ShapeMenuCell.h>

#include <cutout/SVGDocument.h>
#include <cutout/ShapeStore.h>

#include <foundation/AppConfig.h>
#include <foundation/ColorUtilities.h>

#include <core/DispatchQueue.h>
#include <core/Logger.h>
#include <core/UserDefaults.h>

#include <net/ImageLoader.h>

#include <ui/ContentMode.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Layer.h>
#include <ui/TraitCollection.h>

#include <gfx/Image.h>

#include <atomic>
#include <iterator>

namespace cutout {

namespace {

constexpr int thumbnailPixels = 100;
constexpr double contentInset = 12;
constexpr double badgeSide = 10;
constexpr double cornerRadius = 8;

// Resolved to a fixed colour for the current style. It does not follow a later change of
// appearance by itself, which is why traitCollectionDidChange sets the border again.
gfx::Color innerRingColor(const ui::TraitCollection& traits) {
    return foundation::ColorUtilities::dynamic(gfx::Color::grey(0.1), gfx::Color::white())
        .resolved(traits.userInterfaceStyle);
}

std::shared_ptr<gfx::Image> asTemplate(const std::shared_ptr<gfx::Image>& image) {
    return image ? image->withRenderingMode(gfx::Image::RenderingMode::AlwaysTemplate) : nullptr;
}

} // namespace

void ShapeMenuCell::initialize() {
    ui::CollectionViewCell::initialize();
    auto& content = *contentView();
    content.setBackgroundColor(foundation::ColorUtilities::fromHex("#C6C5CA"));
    content.layer()->setCornerRadius(cornerRadius);
    // The order of adding is the stacking order: the ring comes last and lies over the picture and
    // the badge.
    content.addSubview(contenImageView().sharedAs<ui::View>());
    content.addSubview(downloadImageView().sharedAs<ui::View>());
    content.addSubview(seletedView().sharedAs<ui::View>());
}

ui::ImageView& ShapeMenuCell::contenImageView() {
    if (!m_contenImageView) {
        m_contenImageView = ui::make<ui::ImageView>(bounds().insetBy(contentInset, contentInset));
        m_contenImageView->setContentMode(ui::ContentMode::ScaleAspectFit);
        m_contenImageView->setTintColor(gfx::Color::white());
    }
    return *m_contenImageView;
}

ui::ImageView& ShapeMenuCell::downloadImageView() {
    if (!m_downloadImageView) {
        // 14 is the badge's side of 10 plus a gap of 4 to the right and bottom edges.
        // layoutSubviews repeats the same numbers, so change both together.
        const gfx::Size size = bounds().size;
        m_downloadImageView =
            ui::make<ui::ImageView>(gfx::Rect{size.width - 14, size.height - 14, badgeSide, badgeSide});
        m_downloadImageView->setImage(ui::ImageAssets::named("cutout_shape_download"));
        m_downloadImageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    }
    return *m_downloadImageView;
}

ui::View& ShapeMenuCell::selectedInnerView() {
    if (!m_selectedInnerView) {
        m_selectedInnerView = ui::make<ui::View>(bounds());
        m_selectedInnerView->layer()->setCornerRadius(cornerRadius);
        m_selectedInnerView->layer()->setBorderWidth(4);
        m_selectedInnerView->layer()->setBorderColor(innerRingColor(traitCollection()));
    }
    return *m_selectedInnerView;
}

ui::View& ShapeMenuCell::seletedView() {
    if (!m_seletedView) {
        m_seletedView = ui::make<ui::View>(bounds());
        m_seletedView->layer()->setCornerRadius(cornerRadius);
        m_seletedView->layer()->setBorderWidth(2);
        m_seletedView->layer()->setBorderColor(foundation::ColorUtilities::mainColor());
        // The inner ring is a child of the outer one, so hiding the outer view hides both.
        m_seletedView->addSubview(selectedInnerView().sharedAs<ui::View>());
        // The view may be made after the cell was selected, so it takes over the state at that
        // moment; setSelected handles later changes.
        m_seletedView->setHidden(!isSelected());
    }
    return *m_seletedView;
}

// A collection view makes its cells before it gives them their size: the parts follow the size here.
void ShapeMenuCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    const gfx::Rect area = bounds();
    contenImageView().setFrame(area.insetBy(contentInset, contentInset));
    downloadImageView().setFrame({area.size.width - 14, area.size.height - 14, badgeSide, badgeSide});
    seletedView().setFrame(area);
    // Must follow the line above, because it reads the bounds that the new frame has just set.
    selectedInnerView().setFrame(seletedView().bounds());
}

void ShapeMenuCell::setSelected(bool selected) {
    ui::CollectionViewCell::setSelected(selected);
    seletedView().setHidden(!selected);
}

void ShapeMenuCell::traitCollectionDidChange(const ui::TraitCollection& previous) {
    ui::CollectionViewCell::traitCollectionDidChange(previous);
    selectedInnerView().layer()->setBorderColor(innerRingColor(traitCollection()));
}

// Without data the cell keeps what it shows. Otherwise this starts a drawing or a fetch, and the
// picture arrives later.
void ShapeMenuCell::setData(std::optional<materials::CutoutShapeItemModel> data) {
    if (!data)
        return;
    // Compared before m_data is replaced on the next line; afterwards the old packageID is gone.
    const bool sameShape = m_data && m_data->packageID == data->packageID;
    m_data = std::move(data);
    // Counted up on both paths, so a fetch also outdates a drawing still under way. If drawings 5
    // and 6 are both running and 5 arrives last, the counter holds 6 and 5 is dropped.
    const std::uint64_t asked = ++m_picturesAsked;
    const auto path = m_data->localPicturePath();
    if (path && m_data->isDownloaded()) {
        // The same shape keeps its picture until the new one is drawn; another shows nothing meanwhile.
        if (!sameShape)
            contenImageView().setImage(nullptr);
        // Weak, so that waiting work does not keep a discarded cell alive.
        std::weak_ptr<ShapeMenuCell> weak = weakAs<ShapeMenuCell>();
        drawingQueue().async([weak = std::move(weak), path = *path, asked]() mutable {
            auto image = asTemplate(SVGDocument::iconAtNaturalSize(path));
            // Pictures drawn on two queues may arrive out of order: an earlier one asked is not shown.
            core::DispatchQueue::main().async([weak = std::move(weak), asked, image = std::move(image)] {
                auto self = weak.lock();
                if (self && self->m_picturesAsked == asked)
                    self->contenImageView().setImage(image);
            });
        });
    } else {
        contenImageView().setImage(nullptr);
        std::weak_ptr<ShapeMenuCell> weak = weakAs<ShapeMenuCell>();
        const std::string iconURL = m_data->iconURL;
        fetch(*m_data, [weak, iconURL](std::shared_ptr<gfx::Image> image) {
            auto self = weak.lock();
            // Matched by address and not by m_picturesAsked: a picture from an earlier request
            // still fills the cell if it shows a shape with the same address.
            if (!self || !self->m_data || self->m_data->iconURL != iconURL)
                return;
            self->contenImageView().setImage(asTemplate(image));
            // fetch reports a picture only once its shape is downloaded or stored, so the badge
            // decided at the end of setData may be out of date by now.
            self->updateBadge();
        });
    }
    updateBadge();
}

void ShapeMenuCell::updateBadge() {
    // A flag that was never written counts as not chosen. The badge disappears only when the flag
    // is set and the shape is downloaded; either one alone leaves it visible.
    const bool chosen =
        m_data &&
        core::UserDefaults::standard().boolForKey(ShapeStore::flagKey(m_data->packageID)).value_or(false);
    downloadImageView().setHidden(chosen && m_data->isDownloaded());
}

// Calls `shown` only on success. With no address, a failed load or a failed store it is never
// called, and the cell stays without a picture.
void ShapeMenuCell::fetch(const materials::CutoutShapeItemModel& item,
                          std::function<void(std::shared_ptr<gfx::Image>)> shown) {
    const auto address = ShapeStore::iconAddress(item, foundation::resourceHost());
    if (!address)
        return;
    net::ImageLoader::LoadOptions options;
    options.maxPixelSize = thumbnailPixels;
    // The icon address names the shape's SVG source.
    options.allowSvg = true;
    // The path alone: a change of resource host, or a query, keeps the cached picture.
    options.cacheKey = address->path();
    const std::string key = *options.cacheKey;
    net::ImageLoader::shared().load(
        address->absoluteString(), options, [item, key, shown](const net::ImageLoader::Result& result) {
            auto& loader = net::ImageLoader::shared();
            if (!result.image) {
                // With why: a refused drawing says what refused it.
                core::Logger::error("The picture of shape " + item.packageID + " could not be fetched" +
                                    (result.error ? ": " + result.error->message : std::string()));
                return;
            }
            // The shape already has its file, so the picture is shown at once and nothing is
            // stored again.
            if (item.isDownloaded()) {
                if (shown)
                    shown(result.image);
                return;
            }
            // Nothing of a picture that is not kept stays cached: the next try asks the host again.
            auto forget = [key] {
                auto& loader = net::ImageLoader::shared();
                loader.diskCache().remove(key);
                // The memory cache entry has the pixel limit in its key, here "#max=100" after the
                // path, while the disk entry uses the path alone. Both must go, or the next try
                // would be answered from the one left behind.
                loader.memoryCache().remove(key + "#max=" + std::to_string(thumbnailPixels));
            };
            // The loader's copy of the fetched bytes, which may not be on its disk yet.
            auto bytes = loader.diskCache().data(key);
            if (!bytes) {
                core::Logger::error("The picture of shape " + item.packageID + " is not in the cache");
                forget();
                return;
            }
            // Checking the picture before it is kept costs what drawing it does: not on the main queue.
            iconQueue().async([item, bytes = std::move(*bytes), image = result.image, shown, forget] {
                const bool stored = ShapeStore::storeSvg(item, bytes);
                // The outcome is handled back on the main queue, where views may be touched.
                // `shown` runs after the store has finished, so the badge update it triggers sees
                // the stored file.
                core::DispatchQueue::main().async([stored, image, shown, forget] {
                    if (!stored)
                        forget();
                    else if (shown)
                        shown(image);
                });
            });
        });
}

// The static makes one queue shared by all cells; callers get a copy of the handle.
core::DispatchQueue ShapeMenuCell::iconQueue() {
    static const core::DispatchQueue queue("com.Corvane.shape.icons");
    return queue;
}

core::DispatchQueue ShapeMenuCell::drawingQueue() {
    static const core::DispatchQueue queues[] = {core::DispatchQueue("com.Corvane.shape.icons.drawing.1"),
                                                 core::DispatchQueue("com.Corvane.shape.icons.drawing.2")};
    static std::atomic<unsigned> next{0};
    // Hands out the two queues in turn: counts 0, 1, 2, 3 give the first, second, first, second.
    // Cells may call this from different threads, hence the atomic. Relaxed order is enough,
    // because the count guards no other data.
    return queues[next.fetch_add(1, std::memory_order_relaxed) % std::size(queues)];
}

} // namespace cutout
