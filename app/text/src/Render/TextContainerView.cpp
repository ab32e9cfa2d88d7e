/*
 * An editor that lays an invisible text view exactly over a drawn rendering of the same text. The
 * text view supplies typing, caret and measurements, while TextKitRender, inside a scroll view
 * that cannot be scrolled by hand, supplies what is seen. A new model or an edit passes through
 * followData, which rebuilds the render data, and then updateLayout, which sizes the text view and
 * fits the placeholder and the drawing around it. A changed frame goes straight to updateLayout.
 * The three views must share attributes, size and offset, or the caret drifts from the glyphs.
 */
#include <text/Render/TextContainerView.h>

#include <text/Render/TextKitRender.h>

#include <foundation/BaseLabel.h>
#include <foundation/ColorUtilities.h>
#include <foundation/LanguageUtil.h>

#include <ui/ScrollView.h>
#include <ui/TextView.h>
#include <ui/Transaction.h>

#include <gfx/AttributedString.h>

#include <core/Logger.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

namespace text {

namespace {

constexpr double kInitialFontSize = 28;
constexpr const char* kInitialFontName = "SFUIText-Regular";
constexpr const char* kPlaceholderKey = "type_something";
constexpr const char* kPlaceholderColor = "#C0C0C0";
// Placeholder's distance from the side it is aligned to, as a share of the point size.
constexpr double kPlaceholderMarginDivisor = 1.6;
constexpr double kPlaceholderMeasureHeight = 1'000'000;

gfx::Color placeholderColor() {
    return foundation::ColorUtilities::fromHex(kPlaceholderColor);
}

} // namespace

TextContainerView::TextContainerView() = default;

// Starting m_preFrame at the given frame means the first layout pass does nothing unless the frame
// has changed by then.
TextContainerView::TextContainerView(const gfx::Rect& frame) : ui::View(frame), m_preFrame(frame) {}

TextContainerView::~TextContainerView() = default;

void TextContainerView::initialize() {
    ui::View::initialize();

    const gfx::Font initialFont = gfx::Font::namedOrSystem(kInitialFontName, kInitialFontSize);

    m_placeholderView = ui::make<foundation::BaseLabel>();
    m_placeholderView->setText(foundation::LanguageUtil::stringWithKey(kPlaceholderKey));
    m_placeholderView->setFont(initialFont);
    m_placeholderView->setTextColor(placeholderColor());
    m_placeholderView->setNumberOfLines(0);
    m_placeholderView->setTextAlignment(gfx::TextAlignment::Center);
    m_placeholderView->setFrame(bounds());
    m_placeholderView->setCenter({bounds().midX(), bounds().midY()});

    m_scrollView = ui::make<ui::ScrollView>();
    // Moved only by scrollViewDidScroll, in step with the text view.
    m_scrollView->setScrollEnabled(false);
    m_scrollView->setShowsVerticalScrollIndicator(false);
    m_scrollView->setShowsHorizontalScrollIndicator(false);

    m_renderView = ui::make<TextKitRender>(gfx::Rect{});
    m_scrollView->addSubview(m_renderView);

    m_textView = ui::make<ui::TextView>(gfx::Rect{0, 0, 100, 50});
    m_textView->setFont(initialFont);
    m_textView->setTextContainerInset({});
    m_textView->setLineFragmentPadding(0);
    m_textView->setTextAlignment(gfx::TextAlignment::Center);
    m_textView->setDelegate(weakAs<TextContainerView>());
    // The background and the text are both clear so that the drawing beneath shows; the tint still
    // colours the caret.
    m_textView->setBackgroundColor(gfx::Color::clear());
    m_textView->setTextColor(gfx::Color::clear());
    m_textView->setTintColor(foundation::ColorUtilities::mainColor());
    m_textView->becomeFirstResponder();

    // The order sets the stacking: the text view goes on top, where it takes the touches.
    addSubview(m_placeholderView);
    addSubview(m_scrollView);
    addSubview(m_textView);
}

void TextContainerView::setData(std::optional<TextModel> data) {
    m_data = std::move(data);
    followData();
}

void TextContainerView::refresh() {
    followData();
}

void TextContainerView::followData() {
    // m_isRefresh is false while updateLayout writes its measurement back, which keeps that write
    // from starting another layout.
    if (!m_data || !m_isRefresh)
        return;
    // The model's title fills only an empty text view, so a refresh does not overwrite what has
    // been typed.
    if (!m_data->title.empty() && m_textView->text().empty()) {
        m_textView->setText(m_data->title);
        m_placeholderView->setHidden(true);
    }
    m_renderData.emplace(*m_data);
    updateLayout();
}

void TextContainerView::updateLayout() {
    if (!m_renderData)
        return;
    auto& render = *m_renderData;
    const double width = bounds().width();
    const double height = bounds().height();
    const double padding = render.padding;

    // The typed text carries the drawing's attributes so it lays out exactly like the drawn text, but
    // stays invisible: the drawing shows through.
    const auto selection = m_textView->selectedRange();
    m_textView->setAttributedText(gfx::AttributedString(m_textView->text(), render.attributes));
    m_textView->setSelectedRange(selection);
    // A copy, because render.attributes must keep its visible colour for the drawing and the
    // placeholder.
    auto typing = render.attributes;
    typing.foregroundColor = gfx::Color::clear();
    m_textView->setTypingAttributes(typing);
    m_textView->setTextColor(gfx::Color::clear());
    if (m_textView->text().empty())
        m_textView->setFont(render.font); // the caret takes the styled text's height

    // Measured centred while the container itself is laid out, so the fitted width does not depend on
    // the side the lines hug.
    const gfx::TextAlignment alignment = render.attributes.paragraphStyle.alignment;
    if (m_isLayouting)
        m_textView->setTextAlignment(gfx::TextAlignment::Center);
    else if (m_textView->textAlignment() != alignment)
        m_textView->setTextAlignment(alignment);

    m_textView->setTextContainerInset({padding, padding, padding, padding});

    // Measured twice: with unlimited height for the whole drawing, then within the container for
    // the visible part. If the text is 260.2 high in a container of 200, contentHeight is 261 and
    // visibleHeight at most 200; the rest is reached by scrolling.
    const double fitHeight = m_textView->sizeThatFits({width, std::numeric_limits<double>::max()}).height;
    const gfx::Size fit = m_textView->sizeThatFits({width, height});
    const double contentWidth = std::min(width, std::ceil(fit.width));
    const double contentHeight = std::ceil(fitHeight);
    const double visibleHeight = std::min(height, std::ceil(fit.height));

    // Puts back the real alignment after the centred measurement above.
    if (m_isLayouting)
        m_textView->setTextAlignment(alignment);

    {
        std::ostringstream message;
        message << "--- width = " << contentWidth << " height = " << visibleHeight << " textSize = ("
                << contentWidth << ", " << contentHeight << ") font = " << m_textView->font().pointSize()
                << " self= " << description();
        core::Logger::debug(message.str());
    }

    if (m_textView->bounds().size != gfx::Size{contentWidth, visibleHeight})
        m_textView->setBounds({0, 0, contentWidth, visibleHeight});

    // Places the box against the side the text is aligned to: 0 is left, 2 is right, anything else
    // centred. For a width of 300 and content 121 wide, the centres are 60.5, 239.5 and 150.
    double centerX = width / 2;
    if (render.alignment == 0)
        centerX = contentWidth / 2;
    else if (render.alignment == 2)
        centerX = width - contentWidth / 2;
    m_textView->setCenter({centerX, height / 2});

    m_placeholderView->setAttributedText(
        gfx::AttributedString(foundation::LanguageUtil::stringWithKey(kPlaceholderKey), render.attributes));
    // Set after the attributed text, whose attributes bring the drawing's own colour.
    m_placeholderView->setTextColor(placeholderColor());
    const gfx::Size placeholderFit =
        m_placeholderView->sizeThatFits({width - 2 * padding, kPlaceholderMeasureHeight});
    const double placeholderWidth = std::ceil(placeholderFit.width);
    const double placeholderHeight = std::ceil(placeholderFit.height);
    // At 28 points the margin is 28 / 1.6 = 17.5.
    const double margin = render.font.pointSize() / kPlaceholderMarginDivisor;
    double placeholderX = (width - placeholderWidth) / 2;
    if (render.alignment == 0)
        placeholderX = margin;
    else if (render.alignment == 2)
        placeholderX = width - margin - placeholderWidth;
    // A placeholder taller than the container starts at the top instead of above it.
    m_placeholderView->setFrame(
        {placeholderX, std::max(0.0, (height - placeholderHeight) / 2), placeholderWidth, placeholderHeight});

    // The scroll view takes the text view's bounds and centre so that the drawing lies exactly
    // under the typed text; the content size is the full height, so it can scroll as far.
    m_scrollView->setBounds(m_textView->bounds());
    m_scrollView->setCenter(m_textView->center());
    m_scrollView->setContentSize({contentWidth, contentHeight});

    const gfx::Rect content{0, 0, contentWidth, contentHeight};
    m_renderView->setFrame(content);
    render.bounds = content;

    // Stored without going through setData: the width is a measurement, not a new model to lay out.
    m_isRefresh = false;
    if (m_data)
        m_data->editTextMaxWidth = std::ceil(m_textView->textContainerWidth());
    m_isRefresh = true;

    // Comes last because the drawing needs the bounds set just above.
    m_renderView->setData(render);
}

void TextContainerView::layoutSubviews() {
    ui::View::layoutSubviews();
    // Layout passes that leave the frame unchanged skip the costly measuring. Edits do not depend
    // on this path, as followData calls updateLayout itself.
    if (frame() == m_preFrame)
        return;
    ui::Transaction::withoutActions([this] {
        m_preFrame = frame();
        // True only during this call; it makes updateLayout measure the text centred.
        m_isLayouting = true;
        updateLayout();
        m_isLayouting = false;
    });
}

bool TextContainerView::becomeFirstResponder() {
    return m_textView->becomeFirstResponder();
}

bool TextContainerView::resignFirstResponder() {
    return m_textView->resignFirstResponder();
}

void TextContainerView::textViewDidChange(ui::TextView& textView) {
    // The order matters: the model takes the new text first, followData rebuilds the render data
    // from it, and the listener is told only after the layout is done. Without a model, only the
    // placeholder and any render data are updated.
    const std::string text = textView.text();
    m_placeholderView->setHidden(!text.empty());
    if (m_renderData)
        m_renderData->title = text;
    if (m_data) {
        m_data->title = text;
        followData();
    }
    if (m_textDidChange)
        m_textDidChange(text);
}

void TextContainerView::scrollViewDidScroll(ui::ScrollView& scrollView) {
    // Copies the text view's offset to the drawing so that both move together.
    m_scrollView->setContentOffset(scrollView.contentOffset());
}

std::string TextContainerView::description() const {
    const gfx::Rect f = frame();
    std::ostringstream out;
    out << "<TextContainerView frame = (" << f.x() << " " << f.y() << "; " << f.width() << " " << f.height()
        << ")>";
    return out.str();
}

} // namespace text
