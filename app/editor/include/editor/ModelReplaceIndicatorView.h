#pragma once

#include <ui/View.h>

#include <functional>
#include <memory>

namespace ui {
class Button;
class Label;
} // namespace ui

namespace editor {

class CutoutImageRenderView;

// The replace bubble over a template's subject: an image button with a caption under it. A tap hands the
// layer it belongs to (none once that layer has gone) to `shouldReplaceModel`. Main thread.
class ModelReplaceIndicatorView : public ui::View {
public:
    using ui::View::View;

    static constexpr double buttonWidth = 73;
    static constexpr double buttonHeight = 76;
    // The caption overlaps the button's bottom edge by 3 points.
    static constexpr double labelTop = 73;

    std::weak_ptr<CutoutImageRenderView> targetView;
    std::function<void(std::shared_ptr<CutoutImageRenderView> view)> shouldReplaceModel;
    const std::shared_ptr<ui::Button>& button() const { return m_button; }
    const std::shared_ptr<ui::Label>& label() const { return m_label; }

    void handleButtonClick();

protected:
    void initialize() override;
    void layoutSubviews() override;
    virtual void setupUI();

private:
    std::shared_ptr<ui::Button> m_button;
    std::shared_ptr<ui::Label> m_label;
};

} // namespace editor
