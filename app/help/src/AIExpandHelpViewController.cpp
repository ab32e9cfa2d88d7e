/*
 * Fills the expand help page once its view is loaded: texts first, then the card shadows, then the
 * two demos. The label and card outlets are used unchecked, so the interface must have connected
 * them before viewDidLoad runs. The shadow colour depends on the light or dark appearance, so it
 * is set apart from the rest of the shadow and again after each trait change.
 */
#include <help/AIExpandHelpViewController.h>

#include <foundation/KOAnimationView.h>
#include <foundation/LanguageUtil.h>

#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/View.h>

#include <gfx/Color.h>
#include <gfx/Font.h>
#include <gfx/UserInterfaceStyle.h>

namespace help {

namespace {

constexpr double kCardRadius = 8;
constexpr double kShadowRadius = 8;
constexpr double kShadowGrey = 0.92;
constexpr double kShadowAlpha = 0.5;

void setLabel(ui::Label& label, std::string_view key, std::string_view font, double size) {
    label.setText(foundation::LanguageUtil::stringWithKey(key));
    label.setFont(gfx::Font::namedOrSystem(font, size));
}

} // namespace

void AIExpandHelpViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    setLabel(*titleLabel, "text_ai_expansion", "SFUIText-Semibold", 16);
    setLabel(*proportionTitle, "text_proportion", "SFUIText-Semibold", 14);
    setLabel(*proportionSubtitle, "expand_proportion_help_desc", "SFUIText-Regular", 14);
    setLabel(*customTitle, "custom", "SFUIText-Semibold", 14);
    setLabel(*customSubtitle, "expand_custom_help_desc", "SFUIText-Regular", 14);

    for (auto* card : {proportionView.get(), customView.get()}) {
        auto& layer = *card->layer();
        layer.setCornerRadius(kCardRadius);
        layer.setShadowOffset({0, 2});
        layer.setShadowOpacity(1);
        layer.setShadowRadius(kShadowRadius);
    }
    updateShadowColors();

    // The demos are held weakly, so each one is started only if its view still exists.
    if (auto demo = proportionAnimationView.lock())
        demo->play("Expand/Help", "animation_proportion");
    if (auto demo = customAnimationView.lock())
        demo->play("Expand/Help", "animation_custom");
}

void AIExpandHelpViewController::traitCollectionDidChange(const ui::TraitCollection& previous) {
    ViewController::traitCollectionDidChange(previous);
    // Traits may change before the view is loaded, while the card outlets are still empty;
    // viewDidLoad sets the colours then.
    if (isViewLoaded())
        updateShadowColors();
}

void AIExpandHelpViewController::updateShadowColors() {
    const bool dark = traitCollection().userInterfaceStyle == gfx::UserInterfaceStyle::Dark;
    // Dark mode hides the shadow through a clear colour, since the layer's opacity stays 1 in both
    // appearances.
    const gfx::Color shadow =
        dark ? gfx::Color::clear() : gfx::Color::rgb(kShadowGrey, kShadowGrey, kShadowGrey, kShadowAlpha);
    proportionView->layer()->setShadowColor(shadow);
    customView->layer()->setShadowColor(shadow);
}

void AIExpandHelpViewController::close() {
    dismiss(true);
}

} // namespace help
