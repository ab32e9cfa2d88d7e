#include "BubbleMessageViewInterface.h"

#include <foundation/BubbleMessageView.h>
#include <foundation/ColorUtilities.h>

#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/View.h>

#include <gfx/AffineTransform.h>
#include <gfx/Font.h>
#include <gfx/TextAttributes.h>

#include <numbers>

namespace foundation {

namespace {

constexpr double kPointerSide = 10;
constexpr double kCornerRadius = 8;
constexpr double kPadding = 10;
// The hint is placed 12 points in from the screen's left edge and runs to its right edge; the bubble
// keeps the same gap on its right.
constexpr double kTrailingGap = 12;

// Lays the bubble out in whatever size the hint is given: the body above, the pointer peeking out below.
class BubbleView : public ui::View {
public:
    using ui::View::View;

    std::shared_ptr<ui::View> body;
    std::shared_ptr<ui::View> pointer;
    std::shared_ptr<ui::Label> label;

protected:
    void layoutSubviews() override {
        View::layoutSubviews();
        gfx::Size size = bounds().size;
        double bodyHeight = std::max(0.0, size.height - kPointerSide / 2);
        double bodyWidth = std::max(0.0, size.width - kTrailingGap);
        body->setFrame({0, 0, bodyWidth, bodyHeight});
        label->setFrame({kPadding, 0, std::max(0.0, bodyWidth - 2 * kPadding), bodyHeight});
        pointer->setBounds({0, 0, kPointerSide, kPointerSide});
        pointer->setCenter({bodyWidth / 2, bodyHeight});
    }
};

} // namespace

std::vector<std::shared_ptr<ui::Object>> bubbleMessageViewInterface(ui::Object* owner) {
    auto root = ui::make<BubbleView>(gfx::Rect{0, 0, 200, 44});
    root->pointer = ui::make<ui::View>();
    root->pointer->setBackgroundColor(ColorUtilities::mainColor());
    root->pointer->setTransform(gfx::AffineTransform::rotation(std::numbers::pi / 4));
    root->addSubview(root->pointer);
    root->body = ui::make<ui::View>();
    root->body->setBackgroundColor(ColorUtilities::mainColor());
    root->body->layer()->setCornerRadius(kCornerRadius);
    root->addSubview(root->body);
    root->label = ui::make<ui::Label>();
    root->label->setFont(gfx::Font::systemFont(13, gfx::Font::Weight::Medium));
    root->label->setTextColor(gfx::Color::white());
    root->label->setTextAlignment(gfx::TextAlignment::Center);
    root->label->setNumberOfLines(2);
    root->addSubview(root->label);
    if (auto* bubble = dynamic_cast<BubbleMessageView*>(owner))
        bubble->messageLabel = root->label;
    return {root};
}

} // namespace foundation
