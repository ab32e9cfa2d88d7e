#pragma once

#include <editor/EditRenderView.h>

#include <panels/BorderSettingDelegate.h>
#include <panels/FilterSettingDelegate.h>
#include <panels/OpacitySettingDelegate.h>
#include <panels/ShadowSettingDelegate.h>

#include <ui/ImageView.h>

namespace editor {

// The view of an image layer: its picture, outline, shadow and (for replaceable layers) the two dimming
// masks, each in an image view sized from the model's thumbnails; the one object through which the
// outline, shadow, opacity and filter panels change a layer. Main thread.
class EditImageRenderView : public EditRenderView,
                            public panels::BorderSettingDelegate,
                            public panels::ShadowSettingDelegate,
                            public panels::OpacitySettingDelegate,
                            public panels::FilterSettingDelegate {
public:
    using EditRenderView::EditRenderView;

    const std::shared_ptr<ui::ImageView>& imageView() const { return m_imageView; }
    const std::shared_ptr<ui::ImageView>& borderImageView() const { return m_borderImageView; }
    const std::shared_ptr<ui::ImageView>& shadowImageView() const { return m_shadowImageView; }
    const std::shared_ptr<ui::ImageView>& imageMaskView() const { return m_imageMaskView; }
    const std::shared_ptr<ui::ImageView>& borderMaskView() const { return m_borderMaskView; }

    // Stores the transform, writes it into the model and lays out.
    void setTrans(const gfx::AffineTransform& trans) override;
    double fitScale(double width, double height) const override;
    // Holds the model and renders its filter, outline and shadow anew.
    void setRenderModel(std::shared_ptr<EditRenderModel> model) override;
    // Mirrors the five pictures; the transform stays.
    void setIsFlip(bool isFlip);
    virtual void updateRenderFrame();
    void drawIn(gfx::Context& context) const override;

    // Outline panel.
    void setBorder(ui::View* panel, panels::BorderStyle style, const std::vector<gfx::Color>& colors,
                   double width) override;
    void setBorderWidth(ui::View* panel, double width) override;
    void setBorderColors(ui::View* panel, const std::vector<gfx::Color>& colors) override;
    double borderWidth(ui::View* panel) const override;
    panels::BorderStyle borderStyle(ui::View* panel) const override;
    std::vector<gfx::Color> borderColors(ui::View* panel) const override;
    void borderSettingCancelled(ui::View*) override {}
    void borderSettingConfirmed(ui::View*) override {}

    // Shadow panel.
    void setShadowColor(ui::View* panel, std::optional<gfx::Color> color) override;
    void setShadowDegree(ui::View* panel, double degree) override;
    void setShadowBlur(ui::View* panel, double blur) override;
    void moveShadow(ui::View* panel, double dx, double dy) override;
    void moveShadow3D(ui::View* panel, double dx, double dy) override;
    std::optional<gfx::Color> shadowColor(ui::View* panel) const override;
    double shadowDegree(ui::View* panel) const override;
    double shadowBlur(ui::View* panel) const override;
    void shadowSettingCancelled(ui::View*) override {}
    void shadowSettingConfirmed(ui::View*) override {}

    // Opacity panel.
    void setOpacity(ui::View* panel, double opacity) override;
    double opacity(ui::View* panel) const override;
    void opacitySettingCancelled(ui::View*) override {}
    void opacitySettingConfirmed(ui::View*) override {}

    // Filter panel.
    void setFilter(ui::View* panel, const std::optional<panels::EditFilter>& filter,
                   const std::optional<panels::AdjustParams>& adjust) override;
    FilterAndAdjust filterAndAdjust(ui::View* panel) const override;
    // From now on the panel's changes render from a copy of the filter input reduced to the layer's
    // size on screen in pixels (never larger than the picture); the model takes the settings at once.
    void beginFilterPreview(ui::View* panel) override;
    // The reduced copy while a preview runs, else the model's filter input.
    std::shared_ptr<gfx::Image> filterInputImage(ui::View* panel) const override;
    // Whether the picture shown is such a preview.
    bool showsFilterPreview() const { return bool(m_filterPreviewImage); }
    // Ends the preview; a layer that shows one renders its full picture once.
    void endFilterPreview();

protected:
    void initialize() override;
    void layoutSubviews() override;

    // The five pictures from the model (all empty without one).
    void showImages();
    void refreshBorder(bool rebuildShadow);
    void updateShadowTransform();
    // The pan rotated into the layer's own axes.
    gfx::Point layerStep(double dx, double dy) const;

    std::shared_ptr<ui::ImageView> m_imageView;
    std::shared_ptr<ui::ImageView> m_borderImageView;
    std::shared_ptr<ui::ImageView> m_shadowImageView;
    std::shared_ptr<ui::ImageView> m_imageMaskView;
    std::shared_ptr<ui::ImageView> m_borderMaskView;

private:
    // The reduced filter input while a preview runs, and the preview it gave (none before a change).
    std::shared_ptr<gfx::Image> m_filterPreviewSource;
    std::shared_ptr<gfx::Image> m_filterPreviewImage;
};

} // namespace editor
