#pragma once

#include <ui/View.h>

#include <memory>

namespace ai {

class MagnifyView;

// The frame of the drawing board's loupe: a white rounded card with a soft shadow holding the
// MagnifyView, inset by 2 points.
class DrawingBoardMagnifyView : public ui::View {
public:
    using ui::View::View;

    const std::shared_ptr<MagnifyView>& magnifyView() const { return m_magnifyView; }

    static constexpr double cornerRadius = 4;
    static constexpr double inset = 2;

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    std::shared_ptr<MagnifyView> m_magnifyView;
};

} // namespace ai
