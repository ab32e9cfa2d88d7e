#pragma once

#include <ui/Forward.h>

#include <gfx/Color.h>
#include <gfx/Rect.h>

#include <core/Forward.h>

#include <memory>

namespace ui {

// The insertion point of a text input: a thin layer that is lit after every
// change and then blinks on the run loop's clock until stopped.
class Caret {
public:
    explicit Caret(double blinkInterval);
    ~Caret();
    Caret(const Caret&) = delete;
    Caret& operator=(const Caret&) = delete;

    // Adds the caret's layer (hidden) to `parent`.
    void install(Layer& parent);
    void setColor(gfx::Color color);
    void setFrame(const gfx::Rect& frame);

    // Lit now and blinking from here on; hidden and still when `shown` is false.
    void restart(bool shown);
    // Hidden and still.
    void stop();
    bool isVisible() const;

private:
    double m_interval;
    std::shared_ptr<Layer> m_layer;
    std::shared_ptr<core::Timer> m_blink;
};

} // namespace ui
