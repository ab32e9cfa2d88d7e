#pragma once

#include <ui/View.h>

#include <memory>

namespace help {

class CutoutDoneLoadingAnimationView;

// A transparent cover of the whole main screen, whatever frame it is made with, with a small spinner in
// the middle of the safe area. While it is on screen it takes every touch aimed at what lies beneath.
// Main thread only.
class CutoutDoneLoadingView : public ui::View {
public:
    using ui::View::View;

    const std::shared_ptr<CutoutDoneLoadingAnimationView>& animationView() const { return m_animationView; }

protected:
    void initialize() override;
    virtual void setupUI();

private:
    std::shared_ptr<CutoutDoneLoadingAnimationView> m_animationView;
};

} // namespace help
