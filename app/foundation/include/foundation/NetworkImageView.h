#pragma once

#include <foundation/NetworkImagePlaceholder.h>

#include <ui/ImageView.h>

#include <memory>
#include <optional>
#include <string>

namespace foundation {

// An image view for a remote picture: assigning imageURL loads it (through setImage() of
// ImageViewLoading.h), and the placeholder covers the view exactly while it has no image, from the first
// image assignment on (a load empties the view at its start). It moves while a load runs and stands still
// once a load has ended without a picture. Made with ui::make<T>(), with a frame or without. Main thread
// only.
class NetworkImageView : public ui::ImageView {
public:
    using ui::ImageView::ImageView;
    // A network image view starts without a picture.
    explicit NetworkImageView(std::shared_ptr<gfx::Image> image,
                              std::shared_ptr<gfx::Image> highlighted = {}) = delete;

    const std::shared_ptr<NetworkImagePlaceholder>& placeholderView() const { return m_placeholderView; }

    const std::optional<std::string>& imageURL() const { return m_imageURL; }
    // Starts a load, also for the address already set.
    void setImageURL(std::optional<std::string> url);

    double cornerRadius() const { return m_cornerRadius; }
    // The radius of the view's layer and of the placeholder's player; it does not clip.
    void setCornerRadius(double radius);

protected:
    void initialize() override;
    virtual void setupPlaceholder();
    void layoutSubviews() override;
    void didSetImage() override;
    // Shows the placeholder, still, when the load ended without a picture.
    void loadCompletion();

private:
    std::shared_ptr<NetworkImagePlaceholder> m_placeholderView;
    std::optional<std::string> m_imageURL;
    double m_cornerRadius{0};
};

} // namespace foundation
