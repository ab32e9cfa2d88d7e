/*
 * Shows a single overlay on the key window: a box with a spinner, ring, mark or image and optional
 * text, on a view that fills the window. The show calls share one path that reuses or creates the
 * HUD, cancels a pending dismissal, copies in the shared defaults and fades it in; marks and
 * images then schedule their own fade-out. A generation number raised by each show tells a
 * finished fade whether it may still remove the HUD. Only a weak reference is kept globally, so
 * the view tree decides how long the HUD lives.
 */
#include <ui/Application.h>
#include <ui/BasicAnimation.h>
#include <ui/Layer.h>
#include <ui/ProgressHUD.h>
#include <ui/ShapeLayer.h>
#include <ui/Transaction.h>
#include <ui/Window.h>

#include "Utf8.h"

#include <core/RunLoop.h>

#include <gfx/Context.h>
#include <gfx/Font.h>
#include <gfx/Image.h>
#include <gfx/Path.h>
#include <gfx/TextLayout.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ui {

namespace {

// Appearance settings are copied into the HUD on each show, so changing one leaves a visible HUD
// as it is until the next show.
struct Defaults {
    ProgressHUD::Style style{ProgressHUD::Style::Light};
    ProgressHUD::MaskType mask{ProgressHUD::MaskType::None};
    double minimumDismiss{5.0};
    // Infinity means no upper limit on how long a message stays.
    double maximumDismiss{std::numeric_limits<double>::infinity()};
    gfx::Point offset;
    bool imagesTinted{true};
};

Defaults& defaults() {
    static Defaults values;
    return values;
}

std::weak_ptr<ProgressHUD>& currentHUD() {
    static std::weak_ptr<ProgressHUD> hud;
    return hud;
}

constexpr double padding = 16;
constexpr double markSize = 28;
constexpr double ringSize = 36;
constexpr double textGap = 8;
constexpr double maximumTextWidth = 200;
constexpr double minimumBoxSide = 100;

gfx::Color foreground(ProgressHUD::Style style) {
    return style == ProgressHUD::Style::Dark ? gfx::Color::white() : gfx::Color::black();
}

gfx::Color boxColor(ProgressHUD::Style style) {
    return style == ProgressHUD::Style::Dark ? gfx::Color::grey(0, 0.8) : gfx::Color::grey(1, 0.95);
}

// Measuring and drawing both build their text here, so font and alignment cannot drift apart.
gfx::AttributedString statusText(std::string_view status, ProgressHUD::Style style) {
    gfx::TextAttributes attributes;
    attributes.font = gfx::Font::systemFont(15);
    attributes.foregroundColor = foreground(style);
    attributes.paragraphStyle.alignment = gfx::TextAlignment::Center;
    return gfx::AttributedString(std::string(status), attributes);
}

} // namespace

// The rounded box: draws the mark, image or ring and the text; the spinner
// is a rotating shape layer.
class ProgressHUD::Box : public View {
public:
    ProgressHUD::Content content{Content::Spinner};
    std::string status;
    std::shared_ptr<const gfx::Image> image;
    double progress{0};
    ProgressHUD::Style style{Style::Dark};
    bool tinted{true};

    gfx::Size textSize() const {
        if (status.empty())
            return {};
        // Only the width limits the layout; the height is large enough not to matter.
        gfx::Size size = gfx::TextLayout::measure(statusText(status, style), {maximumTextWidth, 1e6});
        // Rounding up keeps the drawing area no narrower than the measured text, which could
        // otherwise wrap differently when drawn.
        return {std::ceil(size.width), std::ceil(size.height)};
    }
    double iconSide() const {
        return content == Content::Spinner || content == Content::Progress ? ringSize : markSize;
    }
    // A spinner without text needs 36 + 32 = 68 each way and is raised to 100 by 100. With text of
    // 120 by 18 the box is 152 wide and 16 + 36 + 8 + 18 + 16 = 94 high, as the minimum height
    // applies only without text.
    gfx::Size fittingSize() const {
        gfx::Size text = textSize();
        double width = std::max(iconSide(), text.width) + 2 * padding;
        double height = padding + iconSide() + (status.empty() ? 0 : textGap + text.height) + padding;
        return {std::max(width, minimumBoxSide), std::max(height, status.empty() ? minimumBoxSide : 0.0)};
    }
    // Icon, gap and text are centred vertically as one block. In a box 100 high with a bare
    // spinner the icon starts 32 below the top.
    gfx::Rect iconRect() const {
        gfx::Rect b = bounds();
        double side = iconSide();
        double contentHeight = side + (status.empty() ? 0 : textGap + textSize().height);
        double top = b.minY() + (b.height() - contentHeight) / 2;
        return {b.midX() - side / 2, top, side, side};
    }

    // Brings the layers in line with the current fields, which must be set beforehand. The spinner
    // layer is created once and kept while the content stays a spinner, so repeated shows do not
    // restart its rotation.
    void refresh() {
        setBackgroundColor(boxColor(style));
        layer()->setCornerRadius(14);
        if (content == Content::Spinner) {
            if (!m_spinner) {
                m_spinner = make<ShapeLayer>();
                gfx::Path arc;
                // Three quarters of a circle. The radius of 16 plus half the line width of 3 stays
                // within the 18 available.
                arc.addArc({ringSize / 2, ringSize / 2}, ringSize / 2 - 2, 0, 1.5 * std::numbers::pi, true);
                m_spinner->setPath(arc);
                m_spinner->setFillColor(gfx::Color::clear());
                m_spinner->setLineWidth(3);
                m_spinner->setLineCap(gfx::LineCap::Round);
                layer()->addSublayer(m_spinner);
                BasicAnimation turn("transform.rotation.z");
                turn.setFromValue(0.0);
                // A whole turn ends where it began, so the endless repeat shows no jump.
                turn.setToValue(2 * std::numbers::pi);
                turn.setDuration(1);
                turn.setRepeatCount(std::numeric_limits<double>::infinity());
                m_spinner->addAnimation(turn, "spin");
            }
            m_spinner->setStrokeColor(foreground(style));
            m_spinner->setFrame(iconRect());
        } else if (m_spinner) {
            m_spinner->removeFromSuperlayer();
            m_spinner = nullptr;
        }
        setNeedsDisplay();
    }

protected:
    void layoutSubviews() override {
        // Without this the layer's frame change could animate and the spinner would lag behind the
        // box.
        if (m_spinner)
            Transaction::withoutActions([&] { m_spinner->setFrame(iconRect()); });
    }

    void draw(gfx::Context& context, const gfx::Rect&) override {
        gfx::Rect icon = iconRect();
        gfx::Color ink = foreground(style);
        context.setStrokeColor(ink);
        context.setFillColor(ink);
        context.setLineWidth(3);
        context.setLineCap(gfx::LineCap::Round);
        context.setLineJoin(gfx::LineJoin::Round);
        // Turns fractions of the icon square into points, so the marks scale with it: for an icon
        // 28 wide starting at 36, x = 0.5 gives 50.
        auto at = [&](double x, double y) {
            return gfx::Point{icon.minX() + x * icon.width(), icon.minY() + y * icon.height()};
        };
        switch (content) {
        case Content::Spinner:
            // The spinner has its own layer, so nothing is painted for it here.
            break;
        case Content::Progress: {
            gfx::Point c{icon.midX(), icon.midY()};
            // The same inset of 2 is used for the faint full circle, so the arc lies exactly on
            // it.
            double r = icon.width() / 2 - 2;
            context.setStrokeColor(ink.withAlphaComponent(0.25));
            context.strokeEllipse(icon.insetBy(2, 2));
            gfx::Path ring;
            // The arc starts at the top; progress 0.25 sweeps a quarter turn from there. Values
            // outside 0 to 1 are clamped to an empty or full ring.
            double start = -std::numbers::pi / 2;
            ring.addArc(c, r, start, start + 2 * std::numbers::pi * std::clamp(progress, 0.0, 1.0), true);
            context.setStrokeColor(ink);
            context.strokePath(ring);
            break;
        }
        case Content::Success: {
            gfx::Path check;
            check.moveTo(at(0.15, 0.52));
            check.lineTo(at(0.4, 0.78));
            check.lineTo(at(0.88, 0.24));
            context.strokePath(check);
            break;
        }
        case Content::Error: {
            gfx::Path cross;
            cross.moveTo(at(0.2, 0.2));
            cross.lineTo(at(0.8, 0.8));
            cross.moveTo(at(0.8, 0.2));
            cross.lineTo(at(0.2, 0.8));
            context.strokePath(cross);
            break;
        }
        case Content::Info: {
            context.setLineWidth(2);
            context.strokeEllipse(icon.insetBy(1, 1));
            context.fillEllipse({icon.midX() - 2, icon.minY() + 0.22 * icon.height() - 2, 4, 4});
            gfx::Path stem;
            stem.moveTo(at(0.5, 0.44));
            stem.lineTo(at(0.5, 0.76));
            context.setLineWidth(3);
            context.strokePath(stem);
            break;
        }
        case Content::Image:
            if (image) {
                if (tinted) {
                    // The image's alpha, filled with the ink.
                    context.beginTransparencyLayer();
                    context.drawImage(*image, icon);
                    // SourceIn keeps the ink only where the layer already has alpha. The separate
                    // layer matters, since otherwise the box painted behind would count as that
                    // alpha too.
                    context.setBlendMode(gfx::BlendMode::SourceIn);
                    context.fillRect(icon);
                    context.endTransparencyLayer();
                } else {
                    context.drawImage(*image, icon);
                }
            }
            break;
        }
        if (!status.empty()) {
            gfx::Size text = textSize();
            // The text hangs below the icon by the same gap that fittingSize() allowed for.
            gfx::Rect area{bounds().midX() - text.width / 2, icon.maxY() + textGap, text.width, text.height};
            gfx::TextLayout::draw(statusText(status, style), context, area);
        }
    }

private:
    std::shared_ptr<ShapeLayer> m_spinner;
};

// ---- Defaults ---------------------------------------------------------------------

void ProgressHUD::setDefaultStyle(Style style) {
    defaults().style = style;
}
ProgressHUD::Style ProgressHUD::defaultStyle() {
    return defaults().style;
}
void ProgressHUD::setDefaultMaskType(MaskType mask) {
    defaults().mask = mask;
}
ProgressHUD::MaskType ProgressHUD::defaultMaskType() {
    return defaults().mask;
}
void ProgressHUD::setMinimumDismissTimeInterval(double seconds) {
    // A negative interval is taken as 0.
    defaults().minimumDismiss = std::max(0.0, seconds);
}
double ProgressHUD::minimumDismissTimeInterval() {
    return defaults().minimumDismiss;
}
void ProgressHUD::setMaximumDismissTimeInterval(double seconds) {
    defaults().maximumDismiss = std::max(0.0, seconds);
}
double ProgressHUD::maximumDismissTimeInterval() {
    return defaults().maximumDismiss;
}
void ProgressHUD::setOffsetFromCenter(gfx::Point offset) {
    defaults().offset = offset;
}
gfx::Point ProgressHUD::offsetFromCenter() {
    return defaults().offset;
}
void ProgressHUD::setImagesTinted(bool tinted) {
    defaults().imagesTinted = tinted;
}
bool ProgressHUD::imagesTinted() {
    return defaults().imagesTinted;
}

// Reading time grows by 0.06 seconds per code point on top of half a second. With the initial
// minimum of 5, 20 code points give 1.7 and are raised to 5, while 100 give 6.5. The maximum is
// applied last, so it wins if it is below the minimum.
double ProgressHUD::displayDuration(std::string_view status) {
    double byLength = double(utf8::codePointCount(status)) * 0.06 + 0.5;
    return std::min(std::max(byLength, defaults().minimumDismiss), defaults().maximumDismiss);
}

// ---- Showing ------------------------------------------------------------------------

void ProgressHUD::initialize() {
    View::initialize();
    m_box = make<Box>();
    addSubview(m_box);
}

std::shared_ptr<ProgressHUD> ProgressHUD::current() {
    return currentHUD().lock();
}

bool ProgressHUD::isVisible() {
    auto hud = current();
    // A HUD can outlive its place in a window, for example while something else still holds it, so
    // both conditions are needed.
    return hud && hud->window();
}

gfx::Rect ProgressHUD::boxFrame() const {
    return m_box->frame();
}

// No dismissal is scheduled here or in showProgress(), so the HUD stays until dismiss() or a later
// timed show.
void ProgressHUD::show(std::string_view status) {
    showing(Content::Spinner, status, nullptr, 0);
}

void ProgressHUD::showProgress(double progress, std::string_view status) {
    showing(Content::Progress, status, nullptr, progress);
}

void ProgressHUD::showSuccess(std::string_view status) {
    // The result is null when there is no key window; then nothing is shown and no timer is
    // started.
    if (auto hud = showing(Content::Success, status, nullptr, 0))
        hud->scheduleDismiss(displayDuration(status), {});
}

void ProgressHUD::showError(std::string_view status) {
    if (auto hud = showing(Content::Error, status, nullptr, 0))
        hud->scheduleDismiss(displayDuration(status), {});
}

void ProgressHUD::showInfo(std::string_view status) {
    if (auto hud = showing(Content::Info, status, nullptr, 0))
        hud->scheduleDismiss(displayDuration(status), {});
}

void ProgressHUD::showImage(std::shared_ptr<const gfx::Image> image, std::string_view status) {
    if (auto hud = showing(Content::Image, status, std::move(image), 0))
        hud->scheduleDismiss(displayDuration(status), {});
}

// Common path of the show calls. It returns the HUD so that timed variants can schedule its
// dismissal, which has to come after the cancelTimer() call made here.
std::shared_ptr<ProgressHUD> ProgressHUD::showing(Content content, std::string_view status,
                                                  std::shared_ptr<const gfx::Image> image, double progress) {
    auto window = Application::shared().keyWindow();
    if (!window)
        return nullptr;
    auto hud = current();
    // When the key window has changed, the old HUD is taken down at once and a new one made for
    // the new window.
    if (hud && hud->window() != window.get()) {
        hud->removeFromSuperview();
        hud = nullptr;
    }
    if (!hud) {
        hud = make<ProgressHUD>();
        currentHUD() = hud;
        // Starting transparent without an animation gives the fade-in below a clean start from 0.
        Transaction::withoutActions([&] { hud->setAlpha(0); });
    }
    hud->cancelTimer();
    // A fade-out still running compares this number when it ends; raising it makes that fade leave
    // the HUD in place.
    ++hud->m_generation;
    hud->m_dismissing = false;
    if (hud->superview() != window.get())
        window->addSubview(hud);
    else
        window->bringSubviewToFront(*hud);
    // The HUD must be in the window by now, because applying the content reads the superview's
    // bounds and the keyboard's position.
    hud->apply(content, status, std::move(image), progress);
    // A new HUD starts at 0 and a fading one was set to 0, so both are brought back; a fully
    // visible one is not animated again.
    if (hud->alpha() < 1)
        View::animate(fadeDuration, [&] { hud->setAlpha(1); });
    return hud;
}

void ProgressHUD::apply(Content content, std::string_view status, std::shared_ptr<const gfx::Image> image,
                        double progress) {
    const Defaults& d = defaults();
    m_content = content;
    m_status = std::string(status);
    m_image = std::move(image);
    m_progress = progress;
    m_style = d.style;
    m_mask = d.mask;
    m_offset = d.offset;
    m_tinted = d.imagesTinted;

    // The HUD fills the window, so without a mask it must not take touches meant for the screens
    // below.
    setUserInteractionEnabled(m_mask != MaskType::None);
    setBackgroundColor(m_mask == MaskType::Black ? gfx::Color::grey(0, 0.4) : gfx::Color::clear());
    m_box->content = content;
    m_box->status = m_status;
    m_box->image = m_image;
    m_box->progress = progress;
    m_box->style = m_style;
    m_box->tinted = m_tinted;
    // Changes of size and position are applied directly, so new text does not make the box glide.
    // Layout runs before the refresh because the spinner is placed from the box's bounds, and
    // after the box's fields are set because they decide its size.
    Transaction::withoutActions([&] {
        if (superview())
            setFrame(superview()->bounds());
        layoutSubviews();
        m_box->refresh();
    });
}

void ProgressHUD::layoutSubviews() {
    // The frame is set only when it differs, so a layout pass that finds nothing changed does not
    // touch it.
    if (superview() && frame() != superview()->bounds())
        setFrame(superview()->bounds());
    gfx::Rect free = bounds();
    // The box is centred in the space above the keyboard: in a window 800 high with the keyboard
    // starting at 500, the centre is at 250 instead of 400, before the offset.
    if (auto* w = window(); w && w->isKeyboardVisible())
        free.size.height = std::max(0.0, w->keyboardFrame().minY() - free.minY());
    gfx::Size size = m_box->fittingSize();
    // Rounding the origin keeps the box on whole points.
    m_box->setFrame({std::round(free.midX() + m_offset.x - size.width / 2),
                     std::round(free.midY() + m_offset.y - size.height / 2), size.width, size.height});
}

void ProgressHUD::cancelTimer() {
    // Zero means no timer is pending, so calling this repeatedly is harmless.
    if (m_timer) {
        core::RunLoop::main().cancelScheduled(m_timer);
        m_timer = 0;
    }
}

void ProgressHUD::scheduleDismiss(double delay, std::function<void()> completion) {
    // At most one dismissal is pending; a new one replaces the last.
    cancelTimer();
    auto& loop = core::RunLoop::main();
    // The timer holds the HUD weakly, so a pending dismissal does not keep a removed HUD alive.
    std::weak_ptr<ProgressHUD> weak = sharedAs<ProgressHUD>();
    m_timer = loop.schedule(loop.now() + delay, [weak, completion = std::move(completion)]() mutable {
        if (auto hud = weak.lock()) {
            // The timer has fired, so its handle is cleared before anything could try to cancel
            // it.
            hud->m_timer = 0;
            hud->fadeOut(std::move(completion));
        }
    });
}

void ProgressHUD::fadeOut(std::function<void()> completion) {
    m_dismissing = true;
    // The number is taken at the start of the fade, so any show that follows makes it differ.
    auto generation = m_generation;
    // The completion's strong reference keeps the HUD alive while it is being removed from its
    // window.
    auto self = sharedAs<ProgressHUD>();
    View::animate(
        fadeDuration, [&] { setAlpha(0); },
        [self, generation, completion = std::move(completion)](bool) {
            // A show during the fade keeps the HUD; the dismissal's caller is
            // told all the same.
            if (self->m_generation == generation) {
                self->removeFromSuperview();
                // By now a show on another window may have stored a different HUD, which must not
                // be cleared.
                if (currentHUD().lock() == self)
                    currentHUD().reset();
            }
            if (completion)
                completion();
        });
}

void ProgressHUD::dismiss(std::function<void()> completion) {
    dismiss(0, std::move(completion));
}

void ProgressHUD::dismiss(double delay, std::function<void()> completion) {
    auto hud = current();
    // With nothing on screen the completion runs at once, before this call returns, and the delay
    // is ignored.
    if (!hud || !hud->window()) {
        if (completion)
            completion();
        return;
    }
    if (delay > 0)
        hud->scheduleDismiss(delay, std::move(completion));
    else {
        // Cancelling first stops an earlier timed dismissal from starting a second fade.
        hud->cancelTimer();
        hud->fadeOut(std::move(completion));
    }
}

} // namespace ui
