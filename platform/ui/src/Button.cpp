/*
 * Keeps titles, colours and images per control state and shows the ones that fit the current state
 * in a label and up to two image views. The content setters, state changes and tint changes run
 * updateContent, which looks the values up and writes them into the subviews. The size and layout
 * methods then measure what those subviews hold, not the tables, so a change counts once
 * updateContent has run. Inset setters skip that step and just ask for a new size or layout.
 */
#include <ui/Button.h>

#include <ui/ImageView.h>
#include <ui/Label.h>

#include <gfx/Context.h>
#include <gfx/Font.h>
#include <gfx/Image.h>
#include <gfx/ImageRenderer.h>

#include <algorithm>

namespace ui {

namespace {

// How much a highlighted system button fades and a custom button's image darkens.
constexpr double highlightedSystemAlpha = 0.2;
constexpr double highlightDarkening = 1.0 / 3.0;

// The black fill is blended source-atop, so it lands where the image has already drawn and
// transparent parts stay clear. An opaque channel of 0.9 ends at 0.9 * (1 - 1/3) = 0.6. The
// drawing is a new image, so the rendering mode has to be carried over.
std::shared_ptr<gfx::Image> darkened(const gfx::Image& image) {
    gfx::Size size = image.size();
    auto result = gfx::ImageRenderer(size, image.scale()).image([&](gfx::Context& context) {
        gfx::Rect rect{{0, 0}, size};
        context.drawImage(image, rect);
        context.setBlendMode(gfx::BlendMode::SourceAtop);
        context.setFillColor(gfx::Color::black().withAlphaComponent(highlightDarkening));
        context.fillRect(rect);
    });
    if (result)
        result = result->withRenderingMode(image.renderingMode());
    return result;
}

// `size` shrunk to fit `limit` with its aspect kept (never grown).
gfx::Size fitted(gfx::Size size, gfx::Size limit) {
    if (size.width <= 0 || size.height <= 0)
        return {0, 0};
    // The tighter axis sets the scale: 100 x 50 into 40 x 40 gives min(1, 0.4, 0.8) = 0.4, so 40 x
    // 20. A negative limit, left by large insets, counts as zero.
    double s =
        std::min({1.0, std::max(0.0, limit.width) / size.width, std::max(0.0, limit.height) / size.height});
    return {size.width * s, size.height * s};
}

} // namespace

Button::~Button() = default;

void Button::constructParts() {
    Control::constructParts();
    m_imageView = make<ImageView>();
    m_imageView->setHidden(true);
    addSubview(m_imageView);
    m_titleLabel = make<Label>();
    m_titleLabel->setFont(gfx::Font::systemFont(15));
    m_titleLabel->setLineBreakMode(gfx::LineBreakMode::TruncateMiddle);
    m_titleLabel->setHidden(true);
    addSubview(m_titleLabel);
    // Comes last because it uses both the image view and the label.
    updateContent();
}

// An exact match wins, then the Normal entry; no other state is tried. The pointer leads into the
// table, so the getters copy the value out before returning.
template <class T> const T* Button::lookup(const PerState<T>& values, ControlState state) {
    if (auto it = values.find(state); it != values.end())
        return &it->second;
    if (auto it = values.find(ControlState::Normal); it != values.end())
        return &it->second;
    return nullptr;
}

// Passing no title removes the entry, and the state falls back to Normal again. An empty string is
// kept as a value: with "Save" for Normal and "" for another state, that state shows no title.
void Button::setTitle(std::optional<std::string> title, ControlState state) {
    if (title)
        m_titles[state] = std::move(*title);
    else
        m_titles.erase(state);
    updateContent();
}

std::optional<std::string> Button::title(ControlState state) const {
    const std::string* title = lookup(m_titles, state);
    return title ? std::optional(*title) : std::nullopt;
}

void Button::setAttributedTitle(std::optional<gfx::AttributedString> title, ControlState state) {
    if (title)
        m_attributedTitles[state] = std::move(*title);
    else
        m_attributedTitles.erase(state);
    updateContent();
}

std::optional<gfx::AttributedString> Button::attributedTitle(ControlState state) const {
    const gfx::AttributedString* title = lookup(m_attributedTitles, state);
    return title ? std::optional(*title) : std::nullopt;
}

void Button::setTitleColor(std::optional<gfx::Color> color, ControlState state) {
    if (color)
        m_titleColors[state] = std::move(*color);
    else
        m_titleColors.erase(state);
    updateContent();
}

gfx::Color Button::titleColor(ControlState state) const {
    if (const gfx::Color* color = lookup(m_titleColors, state))
        return *color;
    return m_type == Type::System ? tintColor() : gfx::Color::white();
}

void Button::setImage(std::shared_ptr<gfx::Image> image, ControlState state) {
    if (image)
        m_images[state] = std::move(image);
    else
        m_images.erase(state);
    updateContent();
}

std::shared_ptr<gfx::Image> Button::image(ControlState state) const {
    const auto* image = lookup(m_images, state);
    return image ? *image : nullptr;
}

void Button::setBackgroundImage(std::shared_ptr<gfx::Image> image, ControlState state) {
    if (image)
        m_backgroundImages[state] = std::move(image);
    else
        m_backgroundImages.erase(state);
    updateContent();
}

std::shared_ptr<gfx::Image> Button::backgroundImage(ControlState state) const {
    const auto* image = lookup(m_backgroundImages, state);
    return image ? *image : nullptr;
}

void Button::setContentEdgeInsets(const gfx::EdgeInsets& insets) {
    m_contentInsets = insets;
    invalidateIntrinsicContentSize();
}

void Button::setImageEdgeInsets(const gfx::EdgeInsets& insets) {
    m_imageInsets = insets;
    setNeedsLayout();
}

void Button::setTitleEdgeInsets(const gfx::EdgeInsets& insets) {
    m_titleInsets = insets;
    setNeedsLayout();
}

void Button::setAdjustsImageWhenHighlighted(bool adjusts) {
    m_adjustsImageWhenHighlighted = adjusts;
    updateContent();
}

void Button::stateDidChange() {
    Control::stateDidChange();
    updateContent();
}

void Button::tintColorDidChange() {
    Control::tintColorDidChange();
    updateContent();
}

void Button::updateContent() {
    const ControlState current = state();

    // An attributed title wins even when it comes from the Normal fallback and the current state
    // has a plain title of its own. The title colour is applied to plain titles alone.
    if (auto attributed = attributedTitle(current)) {
        m_titleLabel->setAttributedText(std::move(*attributed));
    } else {
        m_titleLabel->setText(title(current).value_or(std::string()));
        m_titleLabel->setTextColor(titleColor(current));
    }
    m_titleLabel->setHidden(m_titleLabel->text().empty());

    auto shown = image(current);
    if (shown && m_type == Type::System && shown->renderingMode() == gfx::Image::RenderingMode::Automatic)
        shown = shown->withRenderingMode(gfx::Image::RenderingMode::AlwaysTemplate);
    // A custom button darkens its image while pressed unless an image of its
    // own was given for the highlighted state.
    const bool darken = shown && m_type == Type::Custom && m_adjustsImageWhenHighlighted && isHighlighted() &&
                        !m_images.contains(current);
    if (darken) {
        // The darkened copy is cached for one source image, so repeated presses do not draw again.
        // Comparing pointers works because the template conversion above applies to system buttons
        // and darkening to custom ones.
        if (m_darkenedSource != shown) {
            m_darkenedSource = shown;
            m_darkened = darkened(*shown);
        }
        shown = m_darkened;
    }
    m_imageView->setImage(shown);
    m_imageView->setHidden(!shown);

    const double contentAlpha = m_type == Type::System && isHighlighted() ? highlightedSystemAlpha : 1.0;
    m_titleLabel->setAlpha(contentAlpha);
    m_imageView->setAlpha(contentAlpha);

    auto background = backgroundImage(current);
    // Made on first need and kept from then on, hidden while a state has no background. Index 0
    // puts it behind the image and the title.
    if (background && !m_backgroundView) {
        m_backgroundView = make<ImageView>();
        insertSubview(m_backgroundView, 0);
    }
    if (m_backgroundView) {
        m_backgroundView->setImage(background);
        m_backgroundView->setHidden(!background);
    }
    invalidateIntrinsicContentSize();
}

// ---- Geometry ------------------------------------------------------------------

gfx::Size Button::titleSize() const {
    return m_titleLabel->text().empty() ? gfx::Size{0, 0} : m_titleLabel->sizeThatFits({0, 0});
}

gfx::Size Button::imageSize() const {
    auto shown = m_imageView->image();
    return shown ? shown->size() : gfx::Size{0, 0};
}

gfx::Rect Button::backgroundRect(const gfx::Rect& bounds) const {
    return bounds;
}

gfx::Rect Button::contentRect(const gfx::Rect& bounds) const {
    return bounds.inset(m_contentInsets);
}

// Lays image and title side by side as one group, image first. In an area 200 wide, a 20 wide
// image and a 60 wide title make a group of 80, so the image starts at 100 - 40 = 60 and the title
// at 80. Each part is centred in its own inset area, so a left title inset of 10 moves the title
// by 5.
gfx::Rect Button::defaultRect(const gfx::Rect& content, bool forImage) const {
    const gfx::Rect imageArea = content.inset(m_imageInsets);
    const gfx::Rect titleArea = content.inset(m_titleInsets);
    const gfx::Size image = fitted(imageSize(), imageArea.size);
    gfx::Size title = titleSize();
    title.width = std::max(0.0, std::min(title.width, titleArea.size.width - image.width));
    title.height = std::min(title.height, std::max(0.0, titleArea.size.height));
    const double groupWidth = image.width + title.width;
    if (forImage)
        return {imageArea.midX() - groupWidth / 2, imageArea.midY() - image.height / 2, image.width,
                image.height};
    return {titleArea.midX() - groupWidth / 2 + image.width, titleArea.midY() - title.height / 2, title.width,
            title.height};
}

gfx::Rect Button::titleRect(const gfx::Rect& content) const {
    return defaultRect(content, false);
}

gfx::Rect Button::imageRect(const gfx::Rect& content) const {
    return defaultRect(content, true);
}

void Button::layoutSubviews() {
    Control::layoutSubviews();
    const gfx::Rect b = bounds();
    const gfx::Rect content = contentRect(b);
    if (m_backgroundView)
        m_backgroundView->setFrame(backgroundRect(b));
    m_imageView->setFrame(imageRect(content));
    m_titleLabel->setFrame(titleRect(content));
}

// The proposed size is ignored, and image and title insets are not counted. A 20 x 20 image and a
// 60 x 18 title with content insets of 10 on each side need 100 x 40; a 120 x 30 background raises
// that to 120 x 40.
gfx::Size Button::sizeThatFits(gfx::Size) const {
    const gfx::Size image = imageSize();
    const gfx::Size title = titleSize();
    gfx::Size size{image.width + title.width + m_contentInsets.horizontal(),
                   std::max(image.height, title.height) + m_contentInsets.vertical()};
    if (m_backgroundView && m_backgroundView->image()) {
        gfx::Size background = m_backgroundView->image()->size();
        size = {std::max(size.width, background.width), std::max(size.height, background.height)};
    }
    return size;
}

gfx::Size Button::intrinsicContentSize() const {
    return sizeThatFits({0, 0});
}

} // namespace ui
