/*
 * Turns touch handling on or off for a result view that is also a view controller; other
 * implementers are left unchanged.
 */
#include <ai/shared/AIGenerateResultView.h>

#include <ui/View.h>
#include <ui/ViewController.h>

namespace ai {

void AIGenerateResultView::setUserInteractionEnabled(bool enabled) {
    if (auto* screen = dynamic_cast<ui::ViewController*>(this))
        screen->view()->setUserInteractionEnabled(enabled);
}

} // namespace ai
