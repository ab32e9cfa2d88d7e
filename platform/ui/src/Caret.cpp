/*
 * Drives a blinking layer: restart lights it and starts a repeating timer that flips its hidden
 * flag, and each change to the layer's look runs without implicit actions.
 */
#include "Caret.h"

#include <ui/Layer.h>
#include <ui/Transaction.h>

#include <core/Timer.h>

namespace ui {

Caret::Caret(double blinkInterval) : m_interval(blinkInterval), m_layer(make<Layer>()) {
    m_layer->setHidden(true);
}

Caret::~Caret() {
    if (m_blink)
        m_blink->invalidate();
}

void Caret::install(Layer& parent) {
    parent.addSublayer(m_layer);
}

void Caret::setColor(gfx::Color color) {
    Transaction::withoutActions([&] { m_layer->setBackgroundColor(color); });
}

void Caret::setFrame(const gfx::Rect& frame) {
    Transaction::withoutActions([&] { m_layer->setFrame(frame); });
}

void Caret::restart(bool shown) {
    // Dropping the old timer first keeps two from toggling the same layer.
    stop();
    if (!shown)
        return;
    Transaction::withoutActions([&] { m_layer->setHidden(false); });
    // Weak, so the timer's callback does not keep the layer alive once the caret is gone.
    std::weak_ptr<Layer> weak = m_layer;
    m_blink = core::Timer::scheduled(m_interval, true, [weak](core::Timer&) {
        if (auto layer = weak.lock())
            Transaction::withoutActions([&] { layer->setHidden(!layer->isHidden()); });
    });
}

void Caret::stop() {
    if (m_blink) {
        m_blink->invalidate();
        m_blink = nullptr;
    }
    Transaction::withoutActions([&] { m_layer->setHidden(true); });
}

bool Caret::isVisible() const {
    return !m_layer->isHidden();
}

} // namespace ui
