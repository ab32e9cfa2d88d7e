#pragma once

#include <ui/View.h>

#include <memory>

namespace foundation {
class BaseLabel;
class KOAnimationView;
} // namespace foundation

namespace help {

// The remove-objects help: one card whose description takes as many lines as it needs, over a square
// demo; the card grows with the text. Laid out once, when it is made. Main thread only.
class RemoveObjectsHelpView : public ui::View {
public:
    using ui::View::View;

    ui::View& ani1ContentView() const { return *m_ani1ContentView; }
    foundation::BaseLabel& ani1TitleLabel() const { return *m_ani1TitleLabel; }
    foundation::KOAnimationView& ani1View() const { return *m_ani1View; }

protected:
    void initialize() override;

private:
    std::shared_ptr<ui::View> m_ani1ContentView;
    std::shared_ptr<foundation::BaseLabel> m_ani1TitleLabel;
    std::shared_ptr<foundation::KOAnimationView> m_ani1View;
};

} // namespace help
