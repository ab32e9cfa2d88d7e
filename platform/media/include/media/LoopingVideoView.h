#pragma once

#include <ui/View.h>

#include <gfx/Forward.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace media {

// The place of a looping video. Nothing on this platform plays video: the view shows its poster image,
// placed by the content mode (stretched to the bounds by default), and keeps the play and pause calls it
// receives in a log, in call order (each is also written to the program's log). Main thread only.
class LoopingVideoView : public ui::View {
public:
    enum class Call { Play, Pause };

    using ui::View::View;

    const std::shared_ptr<const gfx::Image>& poster() const { return m_poster; }
    void setPoster(std::shared_ptr<const gfx::Image> poster);
    // The video the view stands for, as named by its owner; kept, never opened.
    const std::optional<std::filesystem::path>& videoPath() const { return m_videoPath; }
    void setVideoPath(std::optional<std::filesystem::path> path) { m_videoPath = std::move(path); }

    void play();
    void pause();
    bool isPlaying() const { return m_playing; }
    const std::vector<Call>& callLog() const { return m_callLog; }

private:
    std::shared_ptr<const gfx::Image> m_poster;
    std::optional<std::filesystem::path> m_videoPath;
    std::vector<Call> m_callLog;
    bool m_playing{false};
};

} // namespace media
