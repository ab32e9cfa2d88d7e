#pragma once

#include <photos/SharePlatformType.h>

#include <ui/View.h>

#include <functional>
#include <memory>
#include <vector>

namespace ui {
class Button;
class Control;
class ScrollView;
} // namespace ui

namespace photos {

// A compact row of eight tinted icon buttons, one per share target, for the save page. It only reports
// the target tapped. Made in code or from an interface file (both run the same set-up). Main thread
// only.
class ShareToolsView : public ui::View {
public:
    using ui::View::View;

    // The targets in button order.
    static const std::vector<SharePlatformType>& shareTypes();
    // The distance between button origins for a width and a button count: the gap shared out when it is
    // at least 4, else 45.
    static double pitch(double width, std::size_t count);

    void setShare(std::function<void(SharePlatformType)> share) { m_share = std::move(share); }
    const std::shared_ptr<ui::ScrollView>& scrollView() const { return m_scrollView; }
    const std::vector<std::shared_ptr<ui::Button>>& buttons() const { return m_buttons; }

    void handleButtonClick(ui::Control& sender);

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    std::function<void(SharePlatformType)> m_share;
    std::shared_ptr<ui::ScrollView> m_scrollView;
    std::vector<std::shared_ptr<ui::Button>> m_buttons;
};

} // namespace photos
