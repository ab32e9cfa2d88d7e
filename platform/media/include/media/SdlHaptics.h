#pragma once

#include <media/Haptics.h>

#include <memory>
#include <mutex>

namespace media {

// Feedback through SDL audio: the tap sound is a short generated click (about 8 ms) on the default
// output; impacts and selection ticks have no hardware to drive and do nothing. The audio device is
// opened on the first sound; when it cannot be opened the failure is logged once and sounds stay
// silent. Any thread.
class SdlHaptics final : public Haptics {
public:
    SdlHaptics();
    ~SdlHaptics() override;
    SdlHaptics(const SdlHaptics&) = delete;
    SdlHaptics& operator=(const SdlHaptics&) = delete;

    void prepare() override;
    void impactOccurred(ImpactStyle) override {}
    void selectionChanged() override {}
    bool supportsHaptics() const override { return false; }
    void playSystemSound(int soundID) override;

    // Sounds handed to the audio device so far (for tests and diagnostics).
    int soundsQueued() const;

private:
    struct Device;
    bool openDevice();

    mutable std::mutex m_mutex;
    std::unique_ptr<Device> m_device;
    bool m_failed{false};
    int m_soundsQueued{0};
};

} // namespace media
