#pragma once

#include <editor/BorderBuilder.h>

#include <panels/BorderStyle.h>

#include <gfx/Color.h>
#include <gfx/Forward.h>
#include <gfx/Path.h>

#include <memory>
#include <optional>
#include <vector>

namespace editor {

// A layer's pictures: the full-resolution source, the images derived from it, and the outline and the
// shadow built from its thumbnail (the canvas) or from the full picture (the export). Only what it is
// asked to rebuild changes. Main thread, except the export's builders, which read nothing it holds but
// the dash paths.
class LayerPictures {
public:
    using ImagePtr = std::shared_ptr<gfx::Image>;
    using Paths = std::vector<gfx::Path>;

    // The stroke unit U: a border width w strokes w × U thumbnail pixels (28.8 points).
    static double strokeUnit();

    const ImagePtr& originalImage() const { return m_originalImage; }
    const ImagePtr& thumbnailImageWithExtension() const { return m_thumbnailImageWithExtension; }
    const ImagePtr& thumbnailImage() const { return m_thumbnailImage; }
    const ImagePtr& hdImage() const { return m_hdImage; }
    const ImagePtr& gpuImage() const { return m_gpuImage; }
    double imageScale() const { return m_imageScale; }
    const std::shared_ptr<BorderBuilder>& borderBuilder() const { return m_borderBuilder; }
    const std::optional<Paths>& basePaths() const { return m_basePaths; }
    const std::optional<Paths>& polygonsPaths() const { return m_polygonsPaths; }
    const std::optional<Paths>& dashPaths() const { return m_dashPaths; }
    const ImagePtr& borderImage() const { return m_borderImage; }
    const ImagePtr& texture() const { return m_texture; }
    const ImagePtr& shadowImage() const { return m_shadowImage; }

    void setOriginalImage(ImagePtr image) { m_originalImage = std::move(image); }
    // What the canvas shows (the filtered picture).
    void setHDImage(ImagePtr image) { m_hdImage = std::move(image); }
    // A picture drawn elsewhere (a text layer's rendering).
    void setThumbnailImage(ImagePtr image) { m_thumbnailImage = std::move(image); }
    void takeImageScale(const LayerPictures& other) { m_imageScale = other.m_imageScale; }
    void takeDashPaths(const LayerPictures& other) { m_dashPaths = other.m_dashPaths; }
    // Takes `other`'s pictures, outline and shadow, its builder and its base and polygon paths (not its
    // dash paths, its silhouette or its counts).
    void takeAppearance(const LayerPictures& other);

    // Rebuilds imageScale, hdImage, thumbnailImage, gpuImage and thumbnailImageWithExtension (padded by
    // `margin` pixels); none (or no pixels) clears those four and the border builder and changes nothing
    // else.
    void setImage(const ImagePtr& image, double margin);
    // Traces the padded thumbnail, blurred by `blurredRadius` first unless the source is tiny.
    void makeBorderBuilder(double blurredRadius);
    // Drops the path caches, the outline and the shadow, then makes the border builder again.
    void resetBorder(double blurredRadius);
    // The canvas's outline for the given style, colours and width (in units U).
    void updateBorder(panels::BorderStyle style, const std::vector<gfx::Color>& colors, double width,
                      double blurredRadius);
    // No colour (or a clear one) drops silhouette and shadow; else the silhouette is redrawn when missing
    // or forced, and the blur by `blurRadius` pixels always runs again.
    void updateShadow(const std::optional<gfx::Color>& color, double blurRadius, bool force);

    // The export outline over `builder`'s image with the canvas's parameters scaled by `pixelScale` (the
    // source pixels per thumbnail pixel of `builder`'s image).
    ImagePtr makeHDBorderImage(const BorderBuilder& builder, panels::BorderStyle style,
                               const std::vector<gfx::Color>& colors, double width, double pixelScale) const;
    // dashPaths scaled by `pixelScale`; empty without dash paths.
    Paths scaledDashPaths(double pixelScale) const;
    // `color` wherever the blurred silhouette (border over image) has alpha; none without a colour (or a
    // clear one); the image itself when it has no pixels.
    static ImagePtr makeShadowImage(const ImagePtr& image, const ImagePtr& border,
                                    const std::optional<gfx::Color>& color, double radius);
    // Only the image's alpha, filled with `color`.
    static ImagePtr tinted(const gfx::Image& image, const gfx::Color& color);
    // Whether a shadow colour draws no shadow.
    static bool isNoShadow(const std::optional<gfx::Color>& color);

    // How often the costly steps ran.
    int imageBlurs() const { return m_imageBlurs; }
    int silhouettes() const { return m_silhouettes; }
    int shadowBlurs() const { return m_shadowBlurs; }

private:
    ImagePtr m_originalImage;
    ImagePtr m_thumbnailImageWithExtension;
    ImagePtr m_thumbnailImage;
    ImagePtr m_hdImage;
    ImagePtr m_gpuImage;
    double m_imageScale{1};
    std::shared_ptr<BorderBuilder> m_borderBuilder;
    std::optional<Paths> m_basePaths;
    std::optional<Paths> m_polygonsPaths;
    std::optional<Paths> m_dashPaths;
    ImagePtr m_borderImage;
    ImagePtr m_texture;
    ImagePtr m_shadowImage;
    int m_imageBlurs{0};
    int m_silhouettes{0};
    int m_shadowBlurs{0};
};

} // namespace editor
