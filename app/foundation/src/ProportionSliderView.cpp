/*
 * Lets the user pick an enlargement from 100% to 200% in quarter steps, with captions under the
 * slider and a mark beside the recommended one. The inner slider works in positions from 0 to 1,
 * while this view takes and reports factors from 1 to 2, so values shift by 1 at the border. A
 * change of position first recolours the captions and then reaches the owner's callback.
 */
#include <foundation/ProportionSliderView.h>

#include <foundation/ColorUtilities.h>
#include <foundation/ScreenFonts.h>
#include <foundation/SegmentSliderView.h>

#include <ui/AssetImage.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/Transaction.h>

#include <gfx/Font.h>

#include <array>
#include <string>
#include <string_view>

namespace foundation {

namespace {

// Caption i stands for factor 1 + 0.25 * i. updateLabels() compares these texts literally, so
// their format has to match the one it builds.
constexpr std::array<std::string_view, 5> kStepTexts{"100%", "125%", "150%", "175%", "200%"};
constexpr std::string_view kRecommendedText = "125%";
constexpr double kSideInset = 33;
constexpr double kTrackTop = 41;
constexpr double kTrackHeight = 22;
constexpr double kLabelGap = 4;
constexpr double kLabelHeight = 14;
constexpr double kMarkSize = 10;
constexpr double kMarkGap = 2;

gfx::Font highlightedFont() {
    return ScreenFonts::bold(12);
}

gfx::Font plainFont() {
    return ScreenFonts::medium(12);
}

} // namespace

void ProportionSliderView::initialize() {
    ui::View::initialize();
    setupUI();
}

void ProportionSliderView::setupUI() {
    m_sliderView = ui::make<SegmentSliderView>();
    addSubview(m_sliderView);

    for (size_t i = 0; i < kStepTexts.size(); ++i) {
        auto label = ui::make<ui::Label>();
        label->setTag(int(i));
        label->setText(std::string(kStepTexts[i]));
        const bool recommended = kStepTexts[i] == kRecommendedText;
        label->setFont(recommended ? highlightedFont() : plainFont());
        label->setTextColor(recommended ? ColorUtilities::mainColor() : ColorUtilities::text1());
        addSubview(label);
        // layoutSubviews() reads the width found here to centre the caption under its step.
        label->sizeToFit();
        m_valueLabels.push_back(std::move(label));
    }

    m_recommendImageView = ui::make<ui::ImageView>();
    // As a template the mark takes its colour from the tint that updateLabels() sets.
    if (auto mark = ui::ImageAssets::named("proportion_recommend"))
        m_recommendImageView->setImage(
            ui::AssetImage::withRenderingMode(*mark, ui::ImageRenderingMode::AlwaysTemplate));
    addSubview(m_recommendImageView);

    // This view owns the slider, which keeps the callback; a strong capture would form a cycle and
    // neither would be freed.
    m_sliderView->setValueChanged([weak = weakAs<ProportionSliderView>()](double position) {
        auto self = weak.lock();
        if (!self)
            return;
        self->updateLabels(position + 1);
        if (self->m_valueChanged)
            self->m_valueChanged(position + 1);
    });
}

void ProportionSliderView::setDefaultValue(double value) {
    m_defaultValue = value;
    // A factor of 1.5 becomes position 0.5. The refresh that follows runs without implicit
    // animations, so the thumb jumps there instead of sliding.
    m_sliderView->setProgressValue(SegmentSliderView::snap(value - 1));
    ui::Transaction::withoutActions([this] { m_sliderView->refreshProgress(); });
    updateLabels(value);
}

void ProportionSliderView::updateLabels(double factor) {
    // The cast truncates, which loses nothing for quarter steps because they are exact in binary:
    // 1.25 gives 125 and the text "125%".
    const std::string text = std::to_string(static_cast<long long>(factor * 100)) + "%";
    for (const auto& label : m_valueLabels) {
        const bool chosen = label->text() == text;
        label->setTextColor(chosen ? ColorUtilities::mainColor() : ColorUtilities::text1());
        label->setFont(chosen ? highlightedFont() : plainFont());
        label->sizeToFit();
    }
    m_recommendImageView->setTintColor(text == kRecommendedText ? ColorUtilities::mainColor()
                                                                : ColorUtilities::text1());
}

void ProportionSliderView::layoutSubviews() {
    ui::View::layoutSubviews();
    const double width = bounds().size.width;
    m_sliderView->setFrame({kSideInset, kTrackTop, width - 2 * kSideInset, kTrackHeight});
    const gfx::Rect track = m_sliderView->frame();
    for (size_t i = 0; i < m_valueLabels.size(); ++i) {
        auto& label = *m_valueLabels[i];
        const double labelWidth = label.frame().size.width;
        // Centres caption i under its step. In a view 366 wide the track is 300 wide, so caption 2
        // is centred at 300 * 2 * 0.25 + 33 = 183.
        label.setFrame({track.size.width * double(i) * 0.25 + kSideInset - labelWidth / 2,
                        track.maxY() + kLabelGap, labelWidth, kLabelHeight});
        // Index 1 is the position of kRecommendedText in kStepTexts; if the recommendation moves,
        // this index has to move with it.
        if (i == 1) {
            const gfx::Rect frame = label.frame();
            m_recommendImageView->setFrame(
                {frame.minX() - kMarkSize - kMarkGap, frame.midY() - kMarkSize / 2, kMarkSize, kMarkSize});
        }
    }
}

} // namespace foundation
