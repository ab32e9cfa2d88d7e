#pragma once

#include <ui/View.h>

#include <gfx/Forward.h>

#include <memory>
#include <vector>

namespace ui {

// Shows an image placed by the view's content mode (scale to fill by
// default). A template image (rendering mode AlwaysTemplate) shows only its
// alpha, filled with the view's tint colour. An image of an asset folder
// that has a dark variant shows the variant of the view's appearance, and
// changes with it (image() stays what was set). While highlighted, the
// highlighted image replaces the image when there is one.
//
// Animation images play in turn over animationDuration seconds on the run
// loop's clock after startAnimating(), animationRepeatCount times (0: until
// stopped), then the view shows its image again. Image views ignore touches
// by default. Create with make<ImageView>().
class ImageView : public View {
public:
    using View::View;
    explicit ImageView(std::shared_ptr<gfx::Image> image, std::shared_ptr<gfx::Image> highlightedImage = {});
    ~ImageView() override;

    const std::shared_ptr<gfx::Image>& image() const { return m_image; }
    void setImage(std::shared_ptr<gfx::Image> image);
    const std::shared_ptr<gfx::Image>& highlightedImage() const { return m_highlightedImage; }
    void setHighlightedImage(std::shared_ptr<gfx::Image> image);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);

    const std::vector<std::shared_ptr<gfx::Image>>& animationImages() const { return m_animationImages; }
    void setAnimationImages(std::vector<std::shared_ptr<gfx::Image>> images);
    // Seconds for one pass through the images; 0 means a thirtieth of a
    // second per image.
    double animationDuration() const { return m_animationDuration; }
    void setAnimationDuration(double seconds) { m_animationDuration = seconds; }
    int animationRepeatCount() const { return m_animationRepeatCount; }
    void setAnimationRepeatCount(int count) { m_animationRepeatCount = count; }
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const;

    // The image on screen now (an animation frame, the highlighted image or
    // the image), as given (before tinting).
    std::shared_ptr<gfx::Image> displayedImage() const;

    // The image's size in points (zero without an image).
    gfx::Size sizeThatFits(gfx::Size size) const override;
    gfx::Size intrinsicContentSize() const override;

protected:
    void initialize() override;
    void tintColorDidChange() override;
    void traitCollectionDidChange(const TraitCollection& previous) override;
    void didMoveToSuperview() override;
    // After every setImage(), also one that keeps the image.
    virtual void didSetImage() {}

private:
    void updateContents();
    void animationTick();

    std::shared_ptr<gfx::Image> m_image;
    std::shared_ptr<gfx::Image> m_highlightedImage;
    bool m_highlighted{false};

    std::vector<std::shared_ptr<gfx::Image>> m_animationImages;
    double m_animationDuration{0};
    int m_animationRepeatCount{0};
    std::shared_ptr<DisplayLink> m_animationLink;
    double m_animationStart{0};
    std::size_t m_animationFrame{0};

    // The tinted copy of the last template image shown, with its inputs.
    std::shared_ptr<gfx::Image> m_tintedSource;
    gfx::Color m_tintedColor;
    std::shared_ptr<gfx::Image> m_tinted;
};

} // namespace ui
