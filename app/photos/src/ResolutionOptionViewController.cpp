/*
 * Shows a small pop-up menu of export resolutions below an anchor view and reports the chosen one.
 * `show` places and presents the menu, `viewDidLoad` builds the rows inside a shrunken, faint box,
 * and `viewDidAppear` grows that box to full size. A chosen row or a tap outside the box ends in
 * `closeMenu`, which shrinks the box again and then dismisses the controller. The choice is kept
 * in the user defaults, where `currentValue` finds it when the next menu marks its checked row.
 */
#include <photos/ResolutionOptionViewController.h>

#include <photos/ResolutionOptionItemView.h>

#include <foundation/ColorUtilities.h>

#include <ui/Layer.h>
#include <ui/ModalPresentationStyle.h>
#include <ui/TapGestureRecognizer.h>
#include <ui/View.h>

#include <core/UserDefaults.h>

#include <gfx/AffineTransform.h>
#include <gfx/Color.h>

namespace photos {

namespace {

constexpr double kRightInset = 16;
constexpr double kGapBelowAnchor = 10;
constexpr double kRowsTop = 10;
constexpr double kCollapsedScale = 0.2;
constexpr double kCollapsedAlpha = 0.2;
constexpr double kBackdropAlpha = 0.3;
constexpr double kCornerRadius = 8;

} // namespace

// The box hangs below the anchor, its right edge 16 points inside the anchor's. With an anchor
// that ends at x 359 and y 88, the box ends at x 343 and starts at y 98. The menu is presented
// without animation because `viewDidAppear` plays its own.
std::shared_ptr<ResolutionOptionViewController>
ResolutionOptionViewController::show(const std::shared_ptr<ui::View>& anchor, ui::ViewController& presenter,
                                     std::function<void(double)> finished) {
    gfx::Rect rect;
    if (anchor && anchor->superview())
        rect = anchor->superview()->convert(anchor->frame(), presenter.view().get());
    auto menu = ui::make<ResolutionOptionViewController>(std::move(finished));
    menu->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
    menu->targetPoint = gfx::Point{rect.maxX() - boxWidth - kRightInset, rect.maxY() + kGapBelowAnchor};
    presenter.present(menu, false);
    return menu;
}

ResolutionOptionViewController::ResolutionOptionViewController(std::function<void(double)> finished)
    : finished(std::move(finished)) {}

// A missing key counts as 0, so an absent, zero or negative entry gives `fallbackResolution`.
int ResolutionOptionViewController::currentValue() {
    const auto stored = core::UserDefaults::standard().integerForKey(defaultResolutionKey).value_or(0);
    return stored < 1 ? fallbackResolution : int(stored);
}

// A `current` that is not among the four values leaves every row unchecked, and `m_selectedMenu`
// then stays empty until a row is chosen.
std::vector<ResolutionMenuItem> ResolutionOptionViewController::menuItems(int current) {
    std::vector<ResolutionMenuItem> items;
    for (int value : {1080, 1920, 2664, 4096})
        items.push_back({std::to_string(value) + "P", value, value == current});
    return items;
}

const std::shared_ptr<ui::View>& ResolutionOptionViewController::contentView() {
    if (!m_contentView) {
        m_contentView = ui::make<ui::View>();
        m_contentView->setBackgroundColor(foundation::ColorUtilities::background1());
        m_contentView->layer()->setCornerRadius(kCornerRadius);
    }
    return m_contentView;
}

void ResolutionOptionViewController::viewDidLoad() {
    BaseController::viewDidLoad();
    m_dataArray = menuItems(currentValue());
    auto& box = contentView();
    for (std::size_t i = 0; i < m_dataArray.size(); ++i) {
        auto row = ui::make<ResolutionOptionItemView>();
        row->setItem(m_dataArray[i]);
        row->setFrame({0, double(i) * rowHeight + kRowsTop, boxWidth, rowHeight});
        // The controller owns the rows, so a strong pointer in this callback would keep both alive
        // in a cycle. A row that outlives the controller gets false.
        row->hasSelected = [weak =
                                weakAs<ResolutionOptionViewController>()](ResolutionOptionItemView& chosen) {
            auto self = weak.lock();
            return self ? self->chooseRow(chosen) : false;
        };
        m_itemViews.push_back(row);
        box->addSubview(row);
        if (m_dataArray[i].isChecked)
            m_selectedMenu = row;
    }
    // The box grows from its top edge near the anchor's side.
    box->layer()->setAnchorPoint({0.9, 0});
    const gfx::Point origin = targetPoint.value_or(gfx::Point{0, 0});
    box->setFrame({origin.x, origin.y, boxWidth, boxHeight});
    view()->addSubview(box);
    // The scale comes after the frame, so the frame's numbers describe the box at full size.
    box->setTransform(gfx::AffineTransform::scale(kCollapsedScale, kCollapsedScale));
    box->setAlpha(kCollapsedAlpha);
    auto tap = ui::make<ui::TapGestureRecognizer>(
        [weak = weakAs<ResolutionOptionViewController>()](ui::GestureRecognizer& recognizer) {
            if (auto self = weak.lock())
                self->handleTap(recognizer);
        });
    // The rows' buttons still get their taps.
    tap->setCancelsTouchesInView(false);
    view()->addGestureRecognizer(tap);
}

void ResolutionOptionViewController::viewDidAppear(bool animated) {
    BaseController::viewDidAppear(animated);
    auto weak = weakAs<ResolutionOptionViewController>();
    ui::View::animate(animationDuration, 0, {ui::View::AnimationCurve::EaseIn}, [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        self->view()->setBackgroundColor(gfx::Color::black().withAlphaComponent(kBackdropAlpha));
        self->contentView()->setTransform(gfx::AffineTransform::identity());
        self->contentView()->setAlpha(1);
    });
}

void ResolutionOptionViewController::closeMenu() {
    // A second close (a tap outside while the first one runs) would dismiss the presenter's own screen.
    if (m_closing)
        return;
    // The flag is not cleared afterwards, since closing ends in the dismissal of this menu.
    m_closing = true;
    auto weak = weakAs<ResolutionOptionViewController>();
    ui::View::animate(
        animationDuration, 0, {ui::View::AnimationCurve::EaseIn},
        [weak] {
            auto self = weak.lock();
            if (!self)
                return;
            self->view()->setBackgroundColor(gfx::Color::clear());
            self->contentView()->setTransform(gfx::AffineTransform::scale(kCollapsedScale, kCollapsedScale));
            self->contentView()->setAlpha(kCollapsedAlpha);
        },
        [weak](bool) {
            // The dismissal waits for the end of the animation; an earlier one would cut the
            // shrinking short.
            if (auto self = weak.lock())
                self->dismiss(false);
        });
}

void ResolutionOptionViewController::handleTap(ui::GestureRecognizer& recognizer) {
    // The box is a direct subview of this view, so the point and the box's frame share one
    // coordinate system.
    const gfx::Point point = recognizer.location(view().get());
    if (!contentView()->frame().contains(point))
        closeMenu();
}

// Moves the selection to the tapped row, stores its value, reports it and closes the menu.
// Choosing the row that is already selected goes the same way.
bool ResolutionOptionViewController::chooseRow(ResolutionOptionItemView& row) {
    if (m_selectedMenu) {
        m_selectedMenu->setIsChecked(false);
        m_selectedMenu->updateStatus();
    }
    // The row arrives as a reference, so its shared pointer is looked up by address among the
    // rows.
    for (const auto& itemView : m_itemViews)
        if (itemView.get() == &row)
            m_selectedMenu = itemView;
    // Without a callback or an item nothing is stored, yet the menu still closes.
    if (finished && row.item()) {
        const int value = row.item()->value;
        auto& defaults = core::UserDefaults::standard();
        // The value is stored before the callback runs, so a callback that reads `currentValue`
        // gets the new resolution.
        defaults.setInteger(defaultResolutionKey, value);
        defaults.synchronize();
        finished(double(value));
    }
    closeMenu();
    return true;
}

} // namespace photos
