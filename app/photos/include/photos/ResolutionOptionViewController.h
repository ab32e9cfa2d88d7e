#pragma once

#include <photos/ResolutionMenuItem.h>

#include <foundation/BaseController.h>

#include <gfx/Point.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ui {
class GestureRecognizer;
class View;
} // namespace ui

namespace photos {

class ResolutionOptionItemView;

// The pop-up menu that picks the height of exported pictures (1080, 1920, 2664 or 4096 pixels). The
// choice is stored under "kDefaultResolutionKey", which the editor reads when it exports, and handed to
// `finished`. Presented over the current screen by show(); it grows out of its anchor and closes after
// a choice or a tap outside its box. Main thread only.
class ResolutionOptionViewController : public foundation::BaseController {
public:
    static constexpr const char* defaultResolutionKey = "kDefaultResolutionKey";
    static constexpr int fallbackResolution = 1920;
    static constexpr double boxWidth = 133;
    static constexpr double boxHeight = 164;
    static constexpr double rowHeight = 36;
    static constexpr double animationDuration = 0.1;

    // Presents a menu whose box ends 16 points left of `anchor`'s right edge, 10 points below it.
    static std::shared_ptr<ResolutionOptionViewController> show(const std::shared_ptr<ui::View>& anchor,
                                                                ui::ViewController& presenter,
                                                                std::function<void(double)> finished);

    explicit ResolutionOptionViewController(std::function<void(double)> finished = {});

    // The stored height, or 1920 when none below 1 is stored.
    static int currentValue();
    // The four rows for a current value.
    static std::vector<ResolutionMenuItem> menuItems(int current);

    std::function<void(double)> finished;
    std::optional<gfx::Point> targetPoint;

    const std::shared_ptr<ui::View>& contentView();
    const std::vector<std::shared_ptr<ResolutionOptionItemView>>& itemViews() const { return m_itemViews; }
    ResolutionOptionItemView* selectedMenu() const { return m_selectedMenu.get(); }
    const std::vector<ResolutionMenuItem>& dataArray() const { return m_dataArray; }

    // A row was chosen: stores its value, reports it and closes. Always true.
    bool chooseRow(ResolutionOptionItemView& row);
    // Shrinks the box and dismisses the menu.
    void closeMenu();
    void handleTap(ui::GestureRecognizer& recognizer);

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    std::shared_ptr<ui::View> m_contentView;
    std::shared_ptr<ResolutionOptionItemView> m_selectedMenu;
    std::vector<std::shared_ptr<ResolutionOptionItemView>> m_itemViews;
    std::vector<ResolutionMenuItem> m_dataArray;
    bool m_closing{false};
};

} // namespace photos
