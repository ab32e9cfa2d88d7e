#pragma once

#include <photos/ResultImageStatus.h>

#include <components/XibView.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace gfx {
class Image;
}

namespace ui {
class ImageView;
}

namespace help {
class DoubleBallLoadingView;
}

namespace photos {

// The picture of one result tile: loads its URL, retrying every 3 seconds while attempts are left, and
// shows a loading animation while loading and a reload mark once failed. Main thread only.
class PreviewResultImageView : public XibView {
public:
    using XibView::XibView;

    static constexpr double kRetryDelay = 3.0;
    static constexpr double kMarkSide = 24;

    // Told each real change of the status.
    std::function<void(ResultImageStatus)> statusDidChanged;
    ResultImageStatus status() const { return m_status; }
    void setStatus(ResultImageStatus status);

    std::shared_ptr<gfx::Image> placeholder;
    std::optional<std::string> url;
    // The last loaded picture.
    std::shared_ptr<gfx::Image> image;
    // Loads still allowed.
    int tryCount{20};

    const std::shared_ptr<ui::ImageView>& imageView() const { return m_imageView; }
    const std::shared_ptr<ui::ImageView>& tryImageView() const { return m_tryImageView; }
    const std::shared_ptr<help::DoubleBallLoadingView>& loadingAnimationView() const {
        return m_loadingAnimationView;
    }

    virtual void setup();
    virtual void updateUI();
    virtual void updateImage();
    // Starts a new series of attempts; retries still pending from an earlier series are dropped.
    virtual void loadImage();
    // A failed attempt is waiting for its retry.
    bool isWaitingToRetry() const { return m_waitingToRetry; }

protected:
    void setupUI() override;
    void layoutSubviews() override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

private:
    void attempt(std::uint64_t series);

    ResultImageStatus m_status{ResultImageStatus::loading};
    std::shared_ptr<ui::ImageView> m_imageView;
    std::shared_ptr<ui::ImageView> m_tryImageView;
    std::shared_ptr<help::DoubleBallLoadingView> m_loadingAnimationView;
    std::uint64_t m_series{0};
    bool m_waitingToRetry{false};
};

} // namespace photos
