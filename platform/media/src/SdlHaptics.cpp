#include <media/SdlHaptics.h>

#include <core/Logger.h>

#include <SDL.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace media {

namespace {

// The tap: a 2 kHz tone that dies away within about 8 ms, loud enough to notice, soft enough not to startle.
std::vector<float> makeClick(int sampleRate) {
    constexpr double seconds = 0.008;
    constexpr double frequency = 2000;
    int count = std::max(1, int(std::lround(sampleRate * seconds)));
    std::vector<float> samples(size_t(count), 0.0f);
    for (int i = 0; i < count; ++i) {
        double t = double(i) / sampleRate;
        double envelope = std::exp(-t / (seconds / 4));
        samples[size_t(i)] = float(0.5 * envelope * std::sin(2 * std::numbers::pi * frequency * t));
    }
    return samples;
}

} // namespace

struct SdlHaptics::Device {
    SDL_AudioDeviceID id{0};
    std::vector<float> click;
};

SdlHaptics::SdlHaptics() = default;

SdlHaptics::~SdlHaptics() {
    std::lock_guard lock(m_mutex);
    if (m_device) {
        SDL_CloseAudioDevice(m_device->id);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void SdlHaptics::prepare() {
    std::lock_guard lock(m_mutex);
    openDevice();
}

void SdlHaptics::playSystemSound(int soundID) {
    if (soundID != tapSoundID)
        return;
    std::lock_guard lock(m_mutex);
    if (!openDevice())
        return;
    // Queued sound plays after what is still queued; a burst of taps must not pile up behind each other.
    SDL_ClearQueuedAudio(m_device->id);
    if (SDL_QueueAudio(m_device->id, m_device->click.data(),
                       Uint32(m_device->click.size() * sizeof(float))) != 0) {
        core::Logger::error(std::string("cannot queue the tap sound: ") + SDL_GetError());
        return;
    }
    ++m_soundsQueued;
}

int SdlHaptics::soundsQueued() const {
    std::lock_guard lock(m_mutex);
    return m_soundsQueued;
}

bool SdlHaptics::openDevice() {
    if (m_device)
        return true;
    if (m_failed)
        return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        core::Logger::error(std::string("no audio for the tap sound: ") + SDL_GetError());
        m_failed = true;
        return false;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = 48000;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 1;
    wanted.samples = 512;
    SDL_AudioSpec obtained{};
    // No allowed changes: SDL converts from this format to whatever the device wants.
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (id == 0) {
        core::Logger::error(std::string("cannot open the audio device for the tap sound: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_failed = true;
        return false;
    }
    m_device = std::make_unique<Device>();
    m_device->id = id;
    m_device->click = makeClick(obtained.freq);
    SDL_PauseAudioDevice(id, 0);
    return true;
}

} // namespace media
