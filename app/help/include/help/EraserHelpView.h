#pragma once

#include <ui/View.h>

#include <memory>

namespace ui {
class ScrollView;
}
namespace foundation {
class AnimationView;
class BaseLabel;
} // namespace foundation

namespace help {

// The eraser's help: two cards in a vertical scroll view, the brush and the gestures, both with the same
// description; the second card stays white with dark text in either appearance. Laid out once, when it
// is made. Main thread only.
class EraserHelpView : public ui::View {
public:
    using ui::View::View;

    ui::ScrollView& scrollView() const { return *m_scrollView; }
    ui::View& ani1ContentView() const { return *m_ani1ContentView; }
    foundation::BaseLabel& ani1TitleLabel() const { return *m_ani1TitleLabel; }
    foundation::AnimationView& ani1View() const { return *m_ani1View; }
    ui::View& ani2ContentView() const { return *m_ani2ContentView; }
    foundation::BaseLabel& ani2TitleLabel() const { return *m_ani2TitleLabel; }
    foundation::AnimationView& ani2View() const { return *m_ani2View; }

protected:
    void initialize() override;

private:
    std::shared_ptr<ui::ScrollView> m_scrollView;
    std::shared_ptr<ui::View> m_ani1ContentView;
    std::shared_ptr<foundation::BaseLabel> m_ani1TitleLabel;
    std::shared_ptr<foundation::AnimationView> m_ani1View;
    std::shared_ptr<ui::View> m_ani2ContentView;
    std::shared_ptr<foundation::BaseLabel> m_ani2TitleLabel;
    std::shared_ptr<foundation::AnimationView> m_ani2View;
};

} // namespace help
