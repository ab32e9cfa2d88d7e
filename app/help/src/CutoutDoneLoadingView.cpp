#include <help/CutoutDoneLoadingView.h>

#include <help/CutoutDoneLoadingAnimationView.h>

#include <foundation/ScreenMetrics.h>

namespace help {

namespace {

constexpr double kSpinnerSide = 50;

} // namespace

void CutoutDoneLoadingView::initialize() {
    View::initialize();
    setFrame({0, 0, foundation::screenWidth(), foundation::screenHeight()});
    setupUI();
}

void CutoutDoneLoadingView::setupUI() {
    double width = foundation::screenWidth();
    double height = foundation::screenHeight();
    double top = foundation::safeAreaTop();
    double bottom = foundation::safeAreaBottom();
    // Centred across the screen, and vertically inside the safe area rather than the whole screen.
    m_animationView = ui::make<CutoutDoneLoadingAnimationView>(
        gfx::Rect{(width - kSpinnerSide) / 2, top + (height - top - bottom - kSpinnerSide) / 2, kSpinnerSide,
                  kSpinnerSide});
    addSubview(m_animationView);
}

} // namespace help
