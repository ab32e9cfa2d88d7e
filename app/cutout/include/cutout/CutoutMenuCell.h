#pragma once

#include <cutout/CutoutMenuModel.h>

#include <foundation/BaseCell.h>

#include <memory>
#include <optional>

namespace help {
class BreatheAnimationView;
}

namespace cutout {

// One tool of the cutout strip: a 24-point icon drawn as a template above a short title, with a breathing
// dot over both that the strip shows only on the precise tool. Main thread only.
class CutoutMenuCell : public foundation::BaseCell {
public:
    using foundation::BaseCell::BaseCell;

    const std::optional<CutoutMenuModel>& data() const { return m_data; }
    // Ignored when `data` is empty.
    void setData(std::optional<CutoutMenuModel> data);

    help::BreatheAnimationView& animationView();

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    void layoutTitle();

    std::optional<CutoutMenuModel> m_data;
    std::shared_ptr<help::BreatheAnimationView> m_animationView;
};

} // namespace cutout
