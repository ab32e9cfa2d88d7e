#pragma once

#include <ui/View.h>

#include <memory>
#include <string_view>

namespace foundation {
class AnimationView;
class BaseLabel;
} // namespace foundation

namespace help {

// A help view with one card: a short description over a looping demo of the tool, laid out once, when
// it is made, from the screen width. Subclasses name the description and make the animation. Main
// thread only.
class SingleCardHelpView : public ui::View {
public:
    using ui::View::View;

    ui::View& ani1ContentView() const { return *m_ani1ContentView; }
    foundation::BaseLabel& ani1TitleLabel() const { return *m_ani1TitleLabel; }
    foundation::AnimationView& ani1View() const { return *m_ani1View; }

protected:
    void initialize() override;
    // The strings key of the description.
    virtual std::string_view descriptionKey() const = 0;
    // The demo, loaded but not started.
    virtual std::shared_ptr<foundation::AnimationView> makeAnimationView(const gfx::Rect& frame) const = 0;

private:
    std::shared_ptr<ui::View> m_ani1ContentView;
    std::shared_ptr<foundation::BaseLabel> m_ani1TitleLabel;
    std::shared_ptr<foundation::AnimationView> m_ani1View;
};

} // namespace help
