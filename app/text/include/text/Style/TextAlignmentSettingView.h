#pragma once

#include <ui/View.h>

#include <functional>
#include <memory>
#include <optional>

namespace ui {
class ScrollView;
}

namespace foundation {
class SliderWithTypeView;
}

namespace text {

class TextAlignmentView;
class TextAttributeView;

// The alignment page of the style panel: the alignment buttons, the bold and italic toggles and two
// spacing sliders (0 to 20 points across their width). Each control reports through its own callback as
// soon as the user changes it. Create with ui::make<TextAlignmentSettingView>(...); main thread only.
class TextAlignmentSettingView : public ui::View {
public:
    // Centre, no attributes, no spacing.
    TextAlignmentSettingView();
    explicit TextAlignmentSettingView(const gfx::Rect& frame);
    // A missing alignment is centre, missing spacings 0.
    TextAlignmentSettingView(std::optional<int> alignment, bool bold, bool italic, bool underLine,
                             bool middleLine, std::optional<double> wordSpace,
                             std::optional<double> lineSpace);

    // 0 left, 1 centre, 2 right.
    std::function<void(int alignment)> textAlignmentChanged() const { return m_textAlignmentChanged; }
    // Also hands the closure to the alignment row.
    void setTextAlignmentChanged(std::function<void(int alignment)> changed);
    std::function<void(bool on)> textBoldChanged;
    std::function<void(bool on)> textItalicChanged;
    std::function<void(bool on)> textMiddleLineChanged;
    std::function<void(bool on)> textUnderLineChanged;
    // Points, 0 to 20.
    std::function<void(double points)> textWordSpaceChanged;
    std::function<void(double points)> textLineSpaceChanged;

    // Shows a state without reporting.
    void updateAlignment(int alignment, bool bold, bool italic, bool underLine, bool middleLine,
                         double wordSpace, double lineSpace);

    // The sliders' actions: each reports its position × 20 points.
    void handleWordSpaceChanged();
    void handleLineHeightChanged();

    static constexpr float maxWordSpace = 20;
    static constexpr float maxLineSpace = 20;

    const std::shared_ptr<ui::ScrollView>& scrollView() const { return m_scrollView; }
    const std::shared_ptr<TextAlignmentView>& textAlignmentView() const { return m_textAlignmentView; }
    const std::shared_ptr<TextAttributeView>& textAttributeView() const { return m_textAttributeView; }
    const std::shared_ptr<foundation::SliderWithTypeView>& wordSpaceSlider() const {
        return m_wordSpaceSlider;
    }
    const std::shared_ptr<foundation::SliderWithTypeView>& lineSpaceSlider() const {
        return m_lineSpaceSlider;
    }

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    struct State {
        int alignment{1};
        bool bold{false};
        bool italic{false};
        bool underLine{false};
        bool middleLine{false};
        double wordSpace{0};
        double lineSpace{0};
    };

    State m_initial;
    std::function<void(int)> m_textAlignmentChanged;
    std::shared_ptr<ui::ScrollView> m_scrollView;
    std::shared_ptr<TextAlignmentView> m_textAlignmentView;
    std::shared_ptr<TextAttributeView> m_textAttributeView;
    std::shared_ptr<foundation::SliderWithTypeView> m_wordSpaceSlider;
    std::shared_ptr<foundation::SliderWithTypeView> m_lineSpaceSlider;
};

} // namespace text
