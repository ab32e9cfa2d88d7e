#pragma once

#include <cutout/Tool.h>

#include <gfx/Point.h>

#include <memory>
#include <optional>

namespace gfx {
class Image;
}

namespace cutout {

class MagicHandler;
class MaskCanvas;

// The magic brush: while the finger moves, each working point grows a region of similar colour in the
// cut-out around it and removes the region from the mask. A stroke that removed something is kept as a
// step. Made with std::make_shared (the region finder is built on a later turn of the main queue).
class MagicTool final : public Tool, public std::enable_shared_from_this<MagicTool> {
public:
    // `canvas` must outlive the tool.
    explicit MagicTool(MaskCanvas& canvas);
    ~MagicTool() override;

    void pan(ui::PanGestureRecognizer& pan, ToolScreen& screen) override;

    // The mask side, in photo pixels. prepare() builds the region finder from `photo` masked by `mask`
    // (the cut-out as the stroke found it); begin() starts a stroke; eraseAt() removes the region grown
    // from `point` within `radius` and answers the new mask (none when no region was found: nothing
    // changed); end() saves the mask as a step when the stroke removed something and tells whether it did.
    void prepare(const std::shared_ptr<gfx::Image>& photo, const std::shared_ptr<gfx::Image>& mask);
    void begin();
    std::optional<std::shared_ptr<gfx::Image>> eraseAt(gfx::Point point, int radius);
    bool end();

    // The region finder of the current stroke; none before the first prepare().
    const MagicHandler* magicMaskBuilder() const { return m_magicMaskBuilder.get(); }

private:
    MaskCanvas* m_canvas;
    std::unique_ptr<MagicHandler> m_magicMaskBuilder;
    bool m_shouldSaveStepForMagic{false};
    std::shared_ptr<gfx::Image> m_mask;
};

} // namespace cutout
