#pragma once

#include <editor/LayerFilter.h>
#include <editor/LayerGeometry.h>
#include <editor/LayerPictures.h>

#include <panels/AdjustParams.h>
#include <panels/BorderStyle.h>
#include <panels/EditFilter.h>

#include <gfx/AffineTransform.h>
#include <gfx/Color.h>
#include <gfx/Forward.h>
#include <gfx/Size.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace editor {

// One layer of the editor canvas: its placement, mirror and opacity, its picture and the images derived
// from it, its outline, drop shadow, filter and adjustments. Shared by reference between the layer's
// view, the layer list and the export; undo snapshots hold copies.
//
// Every image is kept twice: the full picture (canvas and export) and a thumbnail whose long side is at
// most s × 240 pixels (s: editorScale()), from which the canvas's outline and shadow are made. Assigning
// a field never rebuilds anything: the owner calls the rebuild operations (setImage, makeBorderBuilder,
// resetBorder, updateBorder, updateShadow, setFilter, updateFilteredImage). Main thread.
//
// The model holds the settings, their copies and equality, and composes the export drawing; the
// pictures are built by LayerPictures, filtered by LayerFilter, and placed by LayerGeometry.
class EditRenderModel {
public:
    using ImagePtr = std::shared_ptr<gfx::Image>;

    EditRenderModel();
    virtual ~EditRenderModel();
    EditRenderModel(const EditRenderModel&) = delete;
    EditRenderModel& operator=(const EditRenderModel&) = delete;

    // Settings.
    std::string id;
    // Maps the layer's own points (origin at its centre, y down) to the canvas, origin at its centre.
    gfx::AffineTransform transform;
    bool isFlip{false};
    double opacity{1};
    panels::BorderStyle borderStyle{panels::BorderStyle::clear};
    // In units U.
    double borderWidth{0};
    std::vector<gfx::Color> borderColors;
    // None or clear: no shadow.
    std::optional<gfx::Color> shadowColor;
    // The blur radius is shadowBlur × maxShadowBlurPixel pixels.
    double shadowBlur{0.5};
    // The shadow's alpha.
    double shadowDegree{0.3};
    std::optional<panels::EditFilter> filter;
    std::optional<panels::AdjustParams> adjust;
    // The shadow's offset in the layer's own points, and its lean.
    gfx::AffineTransform translationTransform{gfx::AffineTransform::translation(14, 14)};
    gfx::AffineTransform bevelTransform;
    // The blur before contour tracing.
    double blurredRadius{8};
    double maxShadowBlurPixel{18};

    // The full-resolution source. Setting it runs setImage with it.
    const ImagePtr& originalImage() const { return m_pictures.originalImage(); }
    void setOriginalImage(ImagePtr image);

    // Derived images.
    const ImagePtr& thumbnailImageWithExtension() const { return m_pictures.thumbnailImageWithExtension(); }
    const ImagePtr& thumbnailImage() const { return m_pictures.thumbnailImage(); }
    // What the canvas shows: the picture with filter and adjustments.
    const ImagePtr& hdImage() const { return m_pictures.hdImage(); }
    // The filter input: the source as straight-alpha RGBA8.
    const ImagePtr& gpuImage() const { return m_pictures.gpuImage(); }
    double imageScale() const { return m_pictures.imageScale(); }
    const ImagePtr& borderImage() const { return m_pictures.borderImage(); }
    // The pictures with their outline, shadow and caches.
    const LayerPictures& pictures() const { return m_pictures; }
    // The placement, the shadow's offset and lean, and the mirror.
    LayerGeometry geometry() const { return {transform, isFlip, translationTransform, bevelTransform}; }

    // Overridable operations.
    virtual bool isReplaceable() const { return false; }
    // hdImage / borderImage (mirrored when flipped) tinted half-transparent black; none unless
    // replaceable.
    virtual ImagePtr imageMaskImage() const;
    virtual ImagePtr borderMaskImage() const;
    // shadowImage tinted with the shadow colour at alpha shadowDegree, mirrored when flipped.
    virtual ImagePtr shadowDisplayImage() const;
    // Back to the default shadow (blur 0.5, strength 0.3, offset (14, 14), no lean) when it has no colour.
    virtual void resetShadowIfNeeded();
    // Rebuilds imageScale, hdImage, thumbnailImage, gpuImage and thumbnailImageWithExtension; none (or
    // no pixels) clears those four and the border builder and changes nothing else.
    virtual void setImage(const ImagePtr& image);
    // Drops the path caches, the outline and the shadow, then makes the border builder again.
    virtual void resetBorder();
    // The model an undo snapshot keeps: snapshotCopy() then its writeSnapshotImages(). Layers with
    // pictures keep them in files, so the snapshot holds settings only.
    virtual std::shared_ptr<EditRenderModel> saveImageToLocal() const;
    // The first step of a snapshot: the settings, sharing the pictures (immutable) by reference; no file
    // I/O, no derived image. Main thread. Here the same as copy().
    virtual std::shared_ptr<EditRenderModel> snapshotCopy() const;
    // The second step, on the snapshot made by snapshotCopy(): writes the pictures whose files are
    // missing and drops every picture that is on disk; a picture that could not be written stays.
    // Answers the files written. Any thread, one call at a time per snapshot. Here nothing.
    virtual std::vector<std::filesystem::path> writeSnapshotImages();
    // A model of the same settings and id, without images.
    virtual std::shared_ptr<EditRenderModel> copy() const;
    // Takes everything of `other` but its id, the dash paths, the texture and the two blur constants.
    virtual void copyAppearance(const EditRenderModel& other);
    // Takes `other`'s settings (its id too), no image.
    virtual void copyProperties(const EditRenderModel& other);
    // Whether the two differ in anything undo records; images are not compared.
    virtual bool isEqual(const EditRenderModel& other) const;
    // The scale that fits the thumbnail (in points) into width × height; 1 without thumbnail.
    virtual double fitScale(double width, double height) const;
    // An empty model of this model's own class (for copyRenderModel).
    virtual std::shared_ptr<EditRenderModel> makeEmptyModel() const;

    // A copy the export draws from on another thread while this layer goes on being edited: the settings,
    // the id and the canvas's dash paths, sharing the pictures (immutable) by reference. Main thread.
    virtual std::shared_ptr<const EditRenderModel> exportCopy() const;
    // Draws the layer into an export bitmap showing a canvas of `canvas` points (top-left origin, one unit
    // a pixel, the bitmap as wide as the canvas's aspect asks). Any thread, on an exportCopy().
    virtual void drawOnCanvas(gfx::Context& context, gfx::Size canvas) const;
    // Draws the layer for export into a context whose unit is one canvas point, origin at the canvas
    // centre, y down: shadow, outline and filtered picture composited as one group at `opacity`. The
    // picture is drawn at full resolution; outline, shadow and their margin are made at the pixel size
    // the layer covers in the context (never above the picture's own). Nothing without a source.
    virtual void draw(gfx::Context& context) const;

    // Rebuild operations.
    void makeBorderBuilder();
    // The canvas's outline for the given style, colours and width (in units U).
    void updateBorder(panels::BorderStyle style, const std::vector<gfx::Color>& colors, double width);
    // The silhouette is redrawn when missing or forced; the blur always runs again.
    void updateShadow(bool force);
    // Stores both and re-filters unless they equal the stored ones; answers hdImage, mirrored when
    // flipped.
    ImagePtr setFilter(std::optional<panels::EditFilter> filter, std::optional<panels::AdjustParams> adjust);
    void updateFilteredImage();

    // How often the costly steps ran on this model.
    struct RebuildCounts {
        int imageBlurs{0};
        int silhouettes{0};
        int shadowBlurs{0};
        int filterRenders{0};
    };
    RebuildCounts rebuildCounts() const;

protected:
    LayerPictures m_pictures;
    // What hdImage was rendered with: the export reuses hdImage while it holds.
    LayerFilter m_filterState;
};

// Left operand's class decides.
inline bool operator==(const EditRenderModel& left, const EditRenderModel& right) {
    return left.isEqual(right);
}

// A model of the same class with `model`'s appearance and a new id.
std::shared_ptr<EditRenderModel> copyRenderModel(const EditRenderModel& model);

} // namespace editor
