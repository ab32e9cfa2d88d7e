/*
 * Shows the poster as the layer's contents and stands in for video playback: play() and pause()
 * set the playing flag and append to a call log, repeats included, and leave the layer untouched.
 */
#include <media/LoopingVideoView.h>

#include <core/Logger.h>
#include <ui/Layer.h>

namespace media {

void LoopingVideoView::setPoster(std::shared_ptr<const gfx::Image> poster) {
    m_poster = std::move(poster);
    layer()->setContents(m_poster);
}

void LoopingVideoView::play() {
    m_callLog.push_back(Call::Play);
    m_playing = true;
    core::Logger::info("looping video: play (" +
                       (m_videoPath ? m_videoPath->string() : std::string("no video")) +
                       "); video playback is not available, the poster stays");
}

void LoopingVideoView::pause() {
    m_callLog.push_back(Call::Pause);
    m_playing = false;
    core::Logger::info("looping video: pause");
}

} // namespace media
