#pragma once

#include <ui/View.h>

#include <memory>
#include <optional>
#include <string>

namespace foundation {
class NetworkImageView;
}

namespace materials {

class DownloadProgressView;

// The cover shown over the editor's canvas while a template's materials download: the template's picture,
// fitted and centred, with the progress bar right under it across the whole width. The owner sets the
// aspect and the cover's address and sizes the view. Main thread.
class TemplateDownloadView : public ui::View {
public:
    using ui::View::View;

    const std::shared_ptr<foundation::NetworkImageView>& imageView() const { return m_imageView; }
    const std::shared_ptr<DownloadProgressView>& progress() const { return m_progress; }

    const std::optional<std::string>& coverURL() const { return m_coverURL; }
    // Loads the cover.
    void setCoverURL(std::optional<std::string> url);
    // Width over height of the cover.
    double aspect() const { return m_aspect; }
    void setAspect(double aspect);

    static constexpr double barHeight = 4;

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    void loadCover();

    std::shared_ptr<foundation::NetworkImageView> m_imageView;
    std::shared_ptr<DownloadProgressView> m_progress;
    std::optional<std::string> m_coverURL;
    double m_aspect{1.0};
};

} // namespace materials
