#pragma once

#include <text/Style/InnerTextStyleModel.h>
#include <text/Style/TextStyleModel.h>
#include <text/Style/TextStyleType.h>

#include <panels/ColorModel.h>

#include <ui/View.h>

#include <gfx/Size.h>

#include <functional>
#include <memory>
#include <optional>

namespace text {

class BackgroundColorSettingView;
class InnerTextStyleView;
class TextAlignmentSettingView;
class TextColorSettingView;
class TextOutlineSettingView;
class TextShadowSettingView;
class TextStyleTypeView;

// The style page of the text editing screen: the preset strip, the tab bar and one settings page at a
// time (text colour, outline, background, shadow, alignment). It is given the starting style once and
// reports every change through the callback of its kind; a preset is applied to every page that exists
// and then reported whole. Pages other than the text colour page are built the first time their tab is
// chosen, connected to the callbacks set at that moment. Create with ui::make<TextStyleView>(style);
// main thread only.
class TextStyleView : public ui::View {
public:
    using ColorChanged = std::function<void(const std::optional<panels::ColorModel>& color, double value)>;
    using ShadowChanged = std::function<void(const std::optional<panels::ColorModel>& color, double alpha,
                                             double blur, gfx::Size offset)>;

    TextStyleView();
    explicit TextStyleView(const gfx::Rect& frame);
    explicit TextStyleView(std::optional<TextStyleModel> textStyle);

    // Asked by the swatch rows and the preset strip before a choice; handed on at once to the strip and
    // to every page with swatches that exists, and to those built later.
    const std::function<bool()>& canSelected() const { return m_canSelected; }
    void setCanSelected(std::function<bool()> canSelected);
    // The text colour page reports here from the moment it is assigned.
    const ColorChanged& textColorChanged() const { return m_textColorChanged; }
    void setTextColorChanged(ColorChanged changed);

    // A preset was applied (after the reports of its parts).
    std::function<void(const TextStyleModel&)> textStyleChanged;
    // Colour (nothing for none) and opacity.
    ColorChanged backgroundColorChanged;
    // Colour (nothing for none) and width.
    ColorChanged outLineChanged;
    ShadowChanged shadowChanged;
    // 0 left, 1 centre, 2 right.
    std::function<void(int alignment)> textAlignmentChanged;
    std::function<void(bool on)> textBoldChanged;
    std::function<void(bool on)> textItalicChanged;
    std::function<void(bool on)> textMiddleLineChanged;
    std::function<void(bool on)> textUnderLineChanged;
    std::function<void(double points)> textWordSpaceChanged;
    std::function<void(double points)> textLineSpaceChanged;

    // The starting style; replaced by a preset.
    const std::optional<TextStyleModel>& textStyle() const { return m_textStyle; }

    // Builds the strip, the tab bar and the text colour page (once, on creation).
    virtual void setupUI();
    // Shows the page of a tab, building it on first use (the tab bar's report).
    void switchStyleType(TextStyleType type);
    // Build the page when missing and give it the text colour page's frame.
    void showOutlineSetting();
    void showBackgroundSetting();
    void showShadowSetting();
    void showAlignmentSetting();
    // A preset from the strip: the pages that exist show it and report in the order text colour, outline,
    // background, shadow; then textStyleChanged reports the new style.
    void applyInnerTextStyle(const InnerTextStyleModel& preset);

    const std::shared_ptr<InnerTextStyleView>& innerTextStyleView() const { return m_innerTextStyleView; }
    const std::shared_ptr<TextStyleTypeView>& textStyleTypeView() const { return m_textStyleTypeView; }
    const std::shared_ptr<TextColorSettingView>& textColorSettingView() const {
        return m_textColorSettingView;
    }
    const std::shared_ptr<TextOutlineSettingView>& outlineSettingView() const { return m_outlineSettingView; }
    const std::shared_ptr<BackgroundColorSettingView>& backgroundColorSettingView() const {
        return m_backgroundColorSettingView;
    }
    const std::shared_ptr<TextShadowSettingView>& shadowSettingView() const { return m_shadowSettingView; }
    const std::shared_ptr<TextAlignmentSettingView>& textAlignmentSettingView() const {
        return m_textAlignmentSettingView;
    }

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    std::optional<TextStyleModel> m_textStyle;
    std::function<bool()> m_canSelected;
    ColorChanged m_textColorChanged;
    std::shared_ptr<InnerTextStyleView> m_innerTextStyleView;
    std::shared_ptr<TextStyleTypeView> m_textStyleTypeView;
    std::shared_ptr<TextColorSettingView> m_textColorSettingView;
    std::shared_ptr<TextOutlineSettingView> m_outlineSettingView;
    std::shared_ptr<BackgroundColorSettingView> m_backgroundColorSettingView;
    std::shared_ptr<TextShadowSettingView> m_shadowSettingView;
    std::shared_ptr<TextAlignmentSettingView> m_textAlignmentSettingView;
};

} // namespace text
