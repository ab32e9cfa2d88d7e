#pragma once

#include <components/HelpTipsItem.h>

#include <ui/ViewController.h>

#include <gfx/Font.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// A dimmed overlay laid over a screen that shows a list of tips one at a time: each tip points a curved
// arrow at a view, shows a short white text beside it and can lift copies of views above the dimming.
// Any touch on the overlay moves to the next tip; the touch after the last one fades the overlay out,
// removes it and calls `finished`. The overlay lives as a child of the screen it covers until then.
// Main thread only.
class HelpTipsViewController : public ui::ViewController {
public:
    using Finished = std::function<void(bool finished)>;

    // Lays an overlay over `rootVC`'s view showing `items`; the first tip is laid out at once, while the
    // overlay's view loads (with the screen's size), before the overlay takes `rootVC`'s bounds. An
    // empty list fades out at once and calls `finished`. Nothing is presented modally.
    static std::shared_ptr<HelpTipsViewController> show(std::vector<HelpTipsItem> items,
                                                        ui::ViewController& rootVC, Finished finished);

    // Font of the tip text; none: the system font of 12 points, medium weight.
    virtual const std::optional<gfx::Font>& font() const { return m_font; }
    virtual void setFont(std::optional<gfx::Font> font) { m_font = std::move(font); }

    // Shows the next tip, or dismisses the overlay after the last one.
    virtual void shouldShowNext();
    // Fades the overlay out, removes it and its controller, then calls `finished`.
    virtual void dismiss();
    using ui::ViewController::dismiss;

    // State, for those that look at the overlay.
    const std::shared_ptr<ui::ImageView>& arrowImageView();
    const std::shared_ptr<ui::Label>& tipLabel();
    // Index of the next tip to show.
    size_t showIndex() const { return m_showIndex; }
    // The highlight copies added so far (including the ones already removed from the overlay).
    const std::vector<std::shared_ptr<ui::View>>& highlightViews() const { return m_highlightViews; }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;

    static constexpr double fadeDuration = 0.1;

private:
    void layoutTip(const HelpTipsItem& item);
    void showHighlights(const HelpTipsItem& item);

    std::optional<gfx::Font> m_font;
    Finished m_finished;
    std::optional<std::vector<HelpTipsItem>> m_items;
    std::shared_ptr<ui::ImageView> m_arrowImageView;
    std::shared_ptr<ui::Label> m_tipLabel;
    size_t m_showIndex{0};
    std::vector<std::shared_ptr<ui::View>> m_highlightViews;
};
