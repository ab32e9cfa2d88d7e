#pragma once

#include <memory>

namespace media {

// Touch feedback: impacts, selection ticks and the system's short sounds. Implementations are safe to
// call from any thread.
class Haptics {
public:
    enum class ImpactStyle { Light, Medium, Heavy };

    // The system's short tap sound, the fallback where the hardware has no haptics.
    static constexpr int tapSoundID = 1519;

    virtual ~Haptics() = default;

    // Readies the feedback engine so that the next impact comes without delay.
    virtual void prepare() = 0;
    virtual void impactOccurred(ImpactStyle style) = 0;
    virtual void selectionChanged() = 0;
    // Whether the hardware gives haptic feedback (never on this platform's own back ends).
    virtual bool supportsHaptics() const = 0;
    // Plays the system sound with that numeric id; unknown ids play nothing.
    virtual void playSystemSound(int soundID) = 0;

    // The program's instance: a NullHaptics until replaced. Any thread.
    static std::shared_ptr<Haptics> shared();
    // Replaces the program's instance (an SdlHaptics in the app, a RecordingHaptics in tests); null
    // puts a NullHaptics back. Any thread.
    static void setShared(std::shared_ptr<Haptics> haptics);
};

} // namespace media
