#pragma once

#include <media/Haptics.h>

namespace media {

// Feedback that does nothing: a machine without haptics or sound.
class NullHaptics final : public Haptics {
public:
    void prepare() override {}
    void impactOccurred(ImpactStyle) override {}
    void selectionChanged() override {}
    bool supportsHaptics() const override { return false; }
    void playSystemSound(int) override {}
};

} // namespace media
