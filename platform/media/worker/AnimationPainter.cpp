#include "AnimationPainter.h"

#include <rlottie.h>

#include <atomic>
#include <cstring>
#include <string>

namespace media::animationdraw {

namespace {

// The renderer names each animation it holds; with its cache off the name only has to be new.
std::atomic<std::uint64_t> s_painted{0};

} // namespace

AnimationPainter::AnimationPainter(std::string_view json) {
    std::string key = "corvane-animation-draw-" + std::to_string(++s_painted);
    m_animation = rlottie::Animation::loadFromData(std::string(json), key, "", false);
    if (m_animation && m_animation->totalFrame() == 0)
        m_animation.reset();
}

AnimationPainter::~AnimationPainter() = default;

std::size_t AnimationPainter::frameCount() const {
    return m_animation ? m_animation->totalFrame() : 0;
}

double AnimationPainter::frameRate() const {
    return m_animation ? m_animation->frameRate() : 0;
}

std::size_t AnimationPainter::width() const {
    std::size_t width = 0, height = 0;
    if (m_animation)
        m_animation->size(width, height);
    return width;
}

std::size_t AnimationPainter::height() const {
    std::size_t width = 0, height = 0;
    if (m_animation)
        m_animation->size(width, height);
    return height;
}

bool AnimationPainter::paint(std::size_t index, int width, int height, std::span<std::uint8_t> pixels) const {
    if (!m_animation || index >= m_animation->totalFrame() || width <= 0 || height <= 0 ||
        pixels.size() != std::size_t(width) * std::size_t(height) * 4)
        return false;
    // The renderer draws over what the buffer holds: a buffer kept between frames is cleared first.
    std::memset(pixels.data(), 0, pixels.size());
    rlottie::Surface surface(reinterpret_cast<std::uint32_t*>(pixels.data()), std::size_t(width),
                             std::size_t(height), std::size_t(width) * 4);
    m_animation->renderSync(index, surface, true);
    return true;
}

} // namespace media::animationdraw
