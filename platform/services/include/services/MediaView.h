#pragma once

#include <services/NativeAdAssets.h>

#include <ui/ImageView.h>

#include <optional>

namespace services {

// Shows the media content of a native ad (its main image, aspect-fit). Create with ui::make<MediaView>().
class MediaView : public ui::ImageView {
public:
    using ui::ImageView::ImageView;

    const std::optional<MediaContent>& mediaContent() const { return m_mediaContent; }
    void setMediaContent(std::optional<MediaContent> content);

protected:
    void initialize() override;

private:
    std::optional<MediaContent> m_mediaContent;
};

} // namespace services
