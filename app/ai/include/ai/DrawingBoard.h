#pragma once

#include <ai/DrawingBoardDelegate.h>

#include <cutout/EraserModel.h>

#include <ui/GestureRecognizerDelegate.h>
#include <ui/View.h>

#include <gfx/Forward.h>
#include <gfx/Point.h>
#include <gfx/Rect.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ui {
class ImageView;
class PanGestureRecognizer;
class PinchGestureRecognizer;
class TapGestureRecognizer;
} // namespace ui

namespace cutout {
class EraserUtil;
}

namespace ai {

class DrawingBoardMagnifyView;
class StrokeMaskImages;

// The brush canvas of the remove-objects screen. It shows the photo fitted into the board (8 points
// of margin on the sides), lets two fingers zoom (pinch) and move it, a double tap put it back, and
// one finger paint a translucent red trace over what is to be removed. While a finger paints, a
// brush indicator follows it and a loupe in the top corner away from it shows what lies beneath.
//
// Each stroke paints into a fresh bitmap of the zoomed display's size (one pixel per zoomed screen
// point, so the brush keeps `strokeSize` screen points at any zoom). When the stroke ends, its mask,
// redrawn to the photo's pixel size, goes to the delegate, unless the stroke changed nothing on a
// bitmap of the same size as the last one; the trace stays on screen until the owner clears
// `maskImageView`. The board never adds strokes together: the owner combines the results.
//
// A stroke whose bitmap cannot be made (no memory, or more pixels than an image may have) paints
// and reports nothing and logs one line; the next stroke tries again. Main thread only.
class DrawingBoard : public ui::View, public ui::GestureRecognizerDelegate {
public:
    DrawingBoard();
    explicit DrawingBoard(const gfx::Rect& frame);
    ~DrawingBoard() override;

    std::weak_ptr<DrawingBoardDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<DrawingBoardDelegate> delegate) { m_delegate = std::move(delegate); }
    // The photo: the size of the masks handed out. Show it by also giving it to imageView() and
    // calling layoutImage().
    const std::shared_ptr<gfx::Image>& image() const { return m_image; }
    void setImage(std::shared_ptr<gfx::Image> image) { m_image = std::move(image); }

    double maximumZoomScale() const { return m_maximumZoomScale; }
    void setMaximumZoomScale(double scale) { m_maximumZoomScale = scale; }
    double minimumZoomScale() const { return m_minimumZoomScale; }
    void setMinimumZoomScale(double scale) { m_minimumZoomScale = scale; }
    // The zoom and the two-finger move, in board points; layoutImage() applies them.
    double scale() const { return m_scale; }
    void setScale(double scale) { m_scale = scale; }
    gfx::Point offset() const { return m_offset; }
    void setOffset(gfx::Point offset) { m_offset = offset; }
    // The brush diameter in screen points.
    double strokeSize() const { return m_strokeSize; }

    // Holds the photo, the trace and the brush indicator, and carries the zoom and the move.
    const std::shared_ptr<ui::View>& containerView() const { return m_containerView; }
    const std::shared_ptr<ui::ImageView>& imageView() const { return m_imageView; }
    // The red of the trace, shown through maskImageView()'s layer.
    const std::shared_ptr<ui::View>& maskContainerView() const { return m_maskContainerView; }
    // The current stroke's mask (white where painted); its layer is only ever a mask.
    const std::shared_ptr<ui::ImageView>& maskImageView() const { return m_maskImageView; }
    const std::shared_ptr<DrawingBoardMagnifyView>& magnifyView() const { return m_magnifyView; }
    const std::shared_ptr<ui::View>& touchIndicatorView() const { return m_touchIndicatorView; }
    // The stroke bitmap (null before the first stroke and after one whose bitmap failed).
    cutout::EraserUtil* eraserUtil() const { return m_eraserUtil.get(); }
    const cutout::EraserModel& eraserModel() const { return m_eraserModel; }
    const std::shared_ptr<ui::PanGestureRecognizer>& pan() const { return m_pan; }
    // The bitmap's bytes as they were when the current or last stroke began.
    const std::optional<std::vector<std::uint8_t>>& startData() const { return m_startData; }

    // Sets the brush size and shows the indicator at that size in the middle of the board.
    virtual void updateStrokeSize(double size);
    // Fits the photo into the board and applies the zoom and the move; also run by every layout.
    void layoutImage();
    // Blinks the trace twice over a second, then clears it and calls `completion`.
    void playMaskAnimation(std::function<void()> completion);

    static constexpr double horizontalMargin = 16;
    static constexpr double loupeSide = 100;
    // Where the loupe's centre goes: this far from the board's left or right edge, and from its top.
    static constexpr gfx::Point loupeCenter{66, 50};

protected:
    void initialize() override;
    void layoutSubviews() override;

    virtual void setupViews();
    virtual void setupGestures();
    virtual void handleDoubleTap(ui::TapGestureRecognizer& recognizer);
    virtual void transformViewHandlePinch(ui::PinchGestureRecognizer& recognizer);
    virtual void transformViewHandleMove(ui::PanGestureRecognizer& recognizer);
    virtual void handlePan(ui::PanGestureRecognizer& recognizer);

    bool gestureRecognizerShouldRecognizeSimultaneously(ui::GestureRecognizer& recognizer,
                                                        ui::GestureRecognizer& other) override;

private:
    bool beginStrokeBitmap();
    void finishStroke();
    void clearBitmap();

    std::weak_ptr<DrawingBoardDelegate> m_delegate;
    std::shared_ptr<gfx::Image> m_image;
    double m_maximumZoomScale{10};
    double m_minimumZoomScale{1};
    double m_scale{1};
    gfx::Point m_offset;
    double m_strokeSize{21};
    std::shared_ptr<ui::View> m_containerView;
    std::shared_ptr<ui::ImageView> m_imageView;
    std::shared_ptr<ui::View> m_maskContainerView;
    std::shared_ptr<ui::ImageView> m_maskImageView;
    std::shared_ptr<DrawingBoardMagnifyView> m_magnifyView;
    std::shared_ptr<ui::View> m_touchIndicatorView;
    std::unique_ptr<cutout::EraserUtil> m_eraserUtil;
    cutout::EraserModel m_eraserModel;
    std::shared_ptr<ui::PanGestureRecognizer> m_pan;
    std::optional<std::vector<std::uint8_t>> m_startData;

    // The images of the bitmap that the mask view shows in turn.
    std::unique_ptr<StrokeMaskImages> m_maskImages;
    // The current stroke's bitmap could not be made: it paints and reports nothing.
    bool m_strokeFailed{false};
};

} // namespace ai
