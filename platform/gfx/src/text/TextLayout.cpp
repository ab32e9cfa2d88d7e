/*
 * Lays attributed text out with Pango and draws it through Cairo. build() turns the text and its
 * limits into a PangoLayout plus the rectangles and baselines of the lines that fit; a TextLayout
 * keeps that result, and its measuring, hit-testing and drawing methods read it. Pango is reached
 * with the font library's lock held, which build() leaves to its callers. Drawing splits the kept
 * lines into pieces, one per shaped item, and paints backgrounds, then pieces without a shadow of
 * their own, then those with one.
 */
#include <gfx/Context.h>
#include <gfx/TextLayout.h>

#include "ContextImpl.h"
#include "FontLibrary.h"
#include "GlyphLimits.h"
#include "GlyphOutlineCache.h"

#include <hb-ot.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace gfx {

namespace {

constexpr double kDefaultPointSize = 17;

double fromPango(int v) {
    return double(v) / PANGO_SCALE;
}
// Pango counts in units of 1/1024, so 12.5 becomes 12800. The value must be finite, which is why
// the layout limits are tested with isfinite before they come here.
int toPango(double v) {
    return int(std::lround(v * PANGO_SCALE));
}

Font fontOf(const TextAttributes& attributes) {
    return attributes.font ? *attributes.font : Font::systemFont(kDefaultPointSize);
}

// Whether the font draws glyphs in colours of its own (emoji), which no coverage mask can carry.
bool hasColourGlyphs(PangoFont* font) {
    hb_font_t* shaping = pango_font_get_hb_font(font);
    // Without a shaping font nothing is known about the glyphs, so the answer is the one that
    // sends the caller to the ordinary drawing path.
    if (!shaping)
        return true;
    hb_face_t* face = hb_font_get_face(shaping);
    return hb_ot_color_has_png(face) || hb_ot_color_has_layers(face) || hb_ot_color_has_svg(face);
}

// Fills a run's glyphs with the current source through one coverage mask of them all. For a source
// other than a colour (a pattern), Cairo would composite the source once per glyph, each time through
// the compositor's general path, which costs several times the mask. False, having drawn nothing,
// where the target is not an image, the run is too large or its font has colour glyphs.
bool showThroughMask(cairo_t* cr, const char* text, PangoGlyphItem* item) {
    if (cairo_surface_get_type(cairo_get_group_target(cr)) != CAIRO_SURFACE_TYPE_IMAGE ||
        hasColourGlyphs(item->item->analysis.font))
        return false;
    PangoRectangle ink;
    pango_glyph_string_extents(item->glyphs, item->item->analysis.font, &ink, nullptr);
    // A run without ink, such as spaces, counts as drawn: true keeps the caller from drawing it
    // again the slower way.
    if (ink.width <= 0 || ink.height <= 0)
        return true;
    // The bounds start inverted so that the first corner replaces them. All four corners are
    // mapped, because under a rotation or shear any of them may be the outermost.
    double minX = std::numeric_limits<double>::max(), minY = minX, maxX = -minX, maxY = -minX;
    for (const int y : {ink.y, ink.y + ink.height})
        for (const int x : {ink.x, ink.x + ink.width}) {
            double dx = fromPango(x), dy = fromPango(y);
            cairo_user_to_device(cr, &dx, &dy);
            minX = std::min(minX, dx), maxX = std::max(maxX, dx);
            minY = std::min(minY, dy), maxY = std::max(maxY, dy);
        }
    if (!(std::isfinite(minX) && std::isfinite(minY) && std::isfinite(maxX) && std::isfinite(maxY)))
        return false;
    // Antialiased edges reach into the next pixels.
    const double x0 = std::floor(minX) - 2, y0 = std::floor(minY) - 2;
    const double x1 = std::ceil(maxX) + 2, y1 = std::ceil(maxY) + 2;
    // Bounds the mask's memory and also keeps the casts to int below in range.
    if (x1 - x0 > 16384 || y1 - y0 > 16384)
        return false;
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, int(x1 - x0), int(y1 - y0));
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(mask);
        return false;
    }
    cairo_t* m = cairo_create(mask);
    cairo_matrix_t toMask;
    // The mask uses the target's own matrix, moved by a whole number of pixels, so the glyphs fall
    // on the same fractions of a pixel as they would on the target.
    cairo_get_matrix(cr, &toMask);
    toMask.x0 -= x0;
    toMask.y0 -= y0;
    cairo_set_matrix(m, &toMask);
    cairo_set_antialias(m, cairo_get_antialias(cr));
    cairo_move_to(m, 0, 0);
    pango_cairo_show_glyph_item(m, text, item);
    cairo_destroy(m);
    cairo_save(cr);
    // The mask is already in device pixels, so it is placed without a transform. The source does
    // not move with this change: Cairo fixed its position when it was set.
    cairo_identity_matrix(cr);
    cairo_mask_surface(cr, mask, x0, y0);
    cairo_restore(cr);
    cairo_surface_destroy(mask);
    return true;
}

// lines and baselines run in parallel, entry i describing line i of the layout, and may stop
// before the layout does. The struct does not release layout by itself: whoever holds a Built must
// unreference it.
struct Built {
    PangoLayout* layout{nullptr};
    std::vector<Rect> lines;
    std::vector<double> baselines;
    bool truncated{false};
};

// Lays the text out. Call with the library lock held.
Built build(const AttributedString& text, Size limit, int maximumLines, bool allowTruncation) {
    auto& library = FontLibrary::shared();
    Built built;
    // Made even for empty text, so that caret and glyph queries have a layout to ask; lines then
    // stays empty.
    built.layout = pango_layout_new(library.contextFor(text));
    if (text.empty())
        return built;
    pango_layout_set_text(built.layout, text.string().data(), int(text.string().size()));

    PangoAttrList* attributes = pango_attr_list_new();
    // Covers the whole text, as a new attribute does by default. Without it Pango may add a hyphen
    // where it breaks inside a word.
    PangoAttribute* noHyphens = pango_attr_insert_hyphens_new(FALSE);
    pango_attr_list_insert(attributes, noHyphens);
    const auto& runs = text.runs();
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const auto& run = runs[i];
        const auto start = guint(run.start);
        // The last run reaches past the text, so that the empty line after a final line break
        // gets its font (Pango would otherwise measure that line in its default font).
        const auto end =
            i + 1 == runs.size() ? guint(PANGO_ATTR_INDEX_TO_TEXT_END) : guint(run.start + run.length);
        // Pango reads the two indices as byte offsets into the UTF-8 text. The list takes
        // ownership of the attribute, so it is not freed here.
        auto add = [&](PangoAttribute* a) {
            a->start_index = start;
            a->end_index = end;
            pango_attr_list_insert(attributes, a);
        };
        PangoFontDescription* d = FontLibrary::description(fontOf(run.attributes));
        add(pango_attr_font_desc_new(d));
        pango_font_description_free(d);
        if (run.attributes.kern != 0)
            add(pango_attr_letter_spacing_new(toPango(run.attributes.kern)));
        // A distinct value per run keeps every shaped item inside one run, so drawing can look
        // its colours and decorations up by the item's offset.
        add(pango_attr_foreground_new(guint16(i & 0xFFFF), 0, 0));
    }

    // Pango's alignment, wrapping and spacing are set for the layout as a whole, so the style at
    // the first character governs all paragraphs.
    const TextAttributes first = text.attributesAt(0);
    const ParagraphStyle& paragraph = first.paragraphStyle;
    switch (paragraph.alignment) {
    case TextAlignment::Center:
        pango_layout_set_alignment(built.layout, PANGO_ALIGN_CENTER);
        break;
    case TextAlignment::Right:
        pango_layout_set_alignment(built.layout, PANGO_ALIGN_RIGHT);
        break;
    // Falls through to left alignment, which places the lines that justification does not stretch,
    // such as a paragraph's last.
    case TextAlignment::Justified:
        pango_layout_set_justify(built.layout, TRUE);
        [[fallthrough]];
    case TextAlignment::Left:
    case TextAlignment::Natural:
        pango_layout_set_alignment(built.layout, PANGO_ALIGN_LEFT);
        break;
    }
    // The default breaks between words and splits a word that is too long for a line by itself;
    // the truncating modes wrap this way too.
    pango_layout_set_wrap(built.layout, paragraph.lineBreakMode == LineBreakMode::CharWrap
                                            ? PANGO_WRAP_CHAR
                                            : PANGO_WRAP_WORD_CHAR);
    // An infinite width leaves the layout without one, so lines end at line breaks alone. A
    // negative limit becomes 0, because Pango takes a width of -1 as no width.
    if (std::isfinite(limit.width))
        pango_layout_set_width(built.layout, toPango(std::max(0.0, limit.width)));
    pango_layout_set_spacing(built.layout, toPango(paragraph.lineSpacing));

    double baselineShift = 0;
    if (paragraph.minimumLineHeight > 0 || paragraph.maximumLineHeight > 0) {
        const Font font = fontOf(first);
        const double natural = font.ascender() - font.descender();
        double height = natural;
        if (paragraph.minimumLineHeight > 0)
            height = std::max(height, paragraph.minimumLineHeight);
        // Applied after the minimum, so the maximum wins when the two conflict. A natural height
        // of 20 with a minimum of 24 gives 24 and a baseline shift of 2.
        if (paragraph.maximumLineHeight > 0)
            height = std::min(height, paragraph.maximumLineHeight);
        PangoAttribute* lineHeight = pango_attr_line_height_new_absolute(toPango(height));
        pango_attr_list_insert(attributes, lineHeight);
        // A fixed line height moves the baseline with the bottom of the line (the extra or missing
        // height goes above the text); Pango splits it evenly.
        baselineShift = (height - natural) / 2;
    }

    const bool limited = maximumLines > 0 || std::isfinite(limit.height);
    if (allowTruncation && limited) {
        PangoEllipsizeMode mode = PANGO_ELLIPSIZE_NONE;
        if (paragraph.lineBreakMode == LineBreakMode::TruncateHead)
            mode = PANGO_ELLIPSIZE_START;
        else if (paragraph.lineBreakMode == LineBreakMode::TruncateMiddle)
            mode = PANGO_ELLIPSIZE_MIDDLE;
        else if (paragraph.lineBreakMode == LineBreakMode::TruncateTail)
            mode = PANGO_ELLIPSIZE_END;
        // Pango needs a width to shorten a line. In the other cases nothing is ellipsized, and
        // lines past the limits are left out by the loop below.
        if (mode != PANGO_ELLIPSIZE_NONE && std::isfinite(limit.width)) {
            pango_layout_set_ellipsize(built.layout, mode);
            // Pango takes a negative height as a number of lines per paragraph and a positive one
            // as a height. The loop below still counts lines, since several paragraphs may
            // together exceed maximumLines.
            pango_layout_set_height(built.layout,
                                    maximumLines > 0 ? -maximumLines : toPango(std::max(0.0, limit.height)));
        }
    }
    pango_layout_set_attributes(built.layout, attributes);
    // The layout holds its own reference to the list, so this one is given up.
    pango_attr_list_unref(attributes);

    PangoLayoutIter* iter = pango_layout_get_iter(built.layout);
    int total = 0;
    do {
        ++total;
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        Rect line{fromPango(logical.x), fromPango(logical.y), fromPango(logical.width),
                  fromPango(logical.height)};
        const bool withinLines = maximumLines <= 0 || int(built.lines.size()) < maximumLines;
        const bool withinHeight = !std::isfinite(limit.height) || line.maxY() <= limit.height + 1e-6;
        if (withinLines && withinHeight && built.lines.size() + 1 == std::size_t(total)) {
            built.lines.push_back(line);
            built.baselines.push_back(fromPango(pango_layout_iter_get_baseline(iter)) + baselineShift);
        }
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    // True when a line was left out or when Pango shortened one to fit; the second can hold with
    // no line missing.
    built.truncated = int(built.lines.size()) < total || pango_layout_is_ellipsized(built.layout);
    return built;
}

} // namespace

// Owns the layout's reference. The destructor takes the library lock itself, so a TextLayout
// should not be destroyed by code that already holds it.
struct TextLayout::Impl {
    Built built;
    ~Impl() {
        std::lock_guard lock(FontLibrary::shared().mutex());
        g_object_unref(built.layout);
    }
};

// A negative line count becomes 0, which stands for no limit here and in shrinkToFitScale.
TextLayout::TextLayout(AttributedString text, Size limit, int maximumLines)
    : m_text(std::move(text)), m_limit(limit), m_maximumLines(std::max(0, maximumLines)),
      m_impl(std::make_unique<Impl>()) {
    std::lock_guard lock(FontLibrary::shared().mutex());
    m_impl->built = build(m_text, m_limit, m_maximumLines, true);
}

// Defined here, where Impl is a complete type. A layout that was moved from has no Impl left, so
// it may be destroyed or assigned to but not queried.
TextLayout::~TextLayout() = default;
TextLayout::TextLayout(TextLayout&&) noexcept = default;
TextLayout& TextLayout::operator=(TextLayout&&) noexcept = default;

Size TextLayout::size() const {
    const auto& lines = m_impl->built.lines;
    if (lines.empty())
        return {};
    double width = 0;
    for (const Rect& r : lines)
        width = std::max(width, r.width());
    return {width, lines.back().maxY() - lines.front().minY()};
}

std::vector<Rect> TextLayout::lineRects() const {
    return m_impl->built.lines;
}

double TextLayout::firstBaseline() const {
    return m_impl->built.baselines.empty() ? 0 : m_impl->built.baselines.front();
}

bool TextLayout::isTruncated() const {
    return m_impl->built.truncated;
}

// Asks the whole layout, so characters on lines that did not fit are counted too.
int TextLayout::unknownGlyphCount() const {
    std::lock_guard lock(FontLibrary::shared().mutex());
    return pango_layout_get_unknown_glyphs_count(m_impl->built.layout);
}

Rect TextLayout::caretRect(std::size_t index) const {
    std::lock_guard lock(FontLibrary::shared().mutex());
    PangoRectangle strong;
    // The index is a byte offset, cut back to the end of the text, where the caret stands after
    // the last character. The rectangle has no width; its height is that of the cursor.
    pango_layout_get_cursor_pos(m_impl->built.layout, int(std::min(index, m_text.length())), &strong,
                                nullptr);
    return {fromPango(strong.x), fromPango(strong.y), 0, fromPango(strong.height)};
}

std::size_t TextLayout::characterIndex(Point point) const {
    if (m_text.empty())
        return 0;
    std::lock_guard lock(FontLibrary::shared().mutex());
    int index = 0, trailing = 0;
    pango_layout_xy_to_index(m_impl->built.layout, toPango(point.x), toPango(point.y), &index, &trailing);
    const char* text = m_text.string().c_str();
    const char* p = text + index;
    // Pango gives the start of the character hit and how many characters to step past it. A hit on
    // the far half of a two-byte character at byte 3 gives index 3 and trailing 1, so the result
    // is 5. The test of *p stops at the end of the text.
    for (; trailing > 0 && *p; --trailing)
        p = g_utf8_next_char(p);
    return std::min(std::size_t(p - text), m_text.length());
}

// Changes font sizes alone: letter spacing, line heights and the limits stay as they are. A run
// without a font gets the default one, scaled.
TextLayout TextLayout::scaled(double factor) const {
    AttributedString text = m_text;
    text.modifyAttributes(0, text.length(), [&](TextAttributes& a) {
        a.font = fontOf(a).withSize(fontOf(a).pointSize() * factor);
    });
    return TextLayout(std::move(text), m_limit, m_maximumLines);
}

double TextLayout::shrinkToFitScale(double minimumScale) const {
    minimumScale = std::clamp(minimumScale, 0.0, 1.0);
    // Lays out a scaled copy with the same width but neither a height limit nor truncation, so
    // that the lines and the height are those the text really needs. Each try takes the lock for
    // itself and releases its own layout.
    auto fits = [&](double factor) {
        AttributedString text = m_text;
        text.modifyAttributes(0, text.length(), [&](TextAttributes& a) {
            a.font = fontOf(a).withSize(fontOf(a).pointSize() * factor);
        });
        std::lock_guard lock(FontLibrary::shared().mutex());
        Built b = build(text, {m_limit.width, unlimited}, 0, false);
        double height = b.lines.empty() ? 0 : b.lines.back().maxY();
        const bool ok = (m_maximumLines == 0 || int(b.lines.size()) <= m_maximumLines) &&
                        (!std::isfinite(m_limit.height) || height <= m_limit.height + 1e-6);
        g_object_unref(b.layout);
        return ok;
    };
    if (fits(1))
        return 1;
    // The minimum is returned even though the text does not fit at that size; the caller then
    // relies on truncation.
    if (!fits(minimumScale))
        return minimumScale;
    // Bisection in which low is known to fit and high is known not to. Twenty halvings of a range
    // of 0.5 leave less than 0.000001, and returning low gives a scale that was tried and fitted.
    double low = minimumScale, high = 1;
    for (int i = 0; i < 20; ++i) {
        const double mid = (low + high) / 2;
        (fits(mid) ? low : high) = mid;
    }
    return low;
}

void TextLayout::draw(const AttributedString& text, Context& context, const Rect& rect, int maximumLines) {
    const Rect r = rect.standardized();
    TextLayout(text, r.size, maximumLines).draw(context, r.origin);
}

void TextLayout::draw(Context& context, Point origin) const {
    drawLines(context, origin, nullptr);
}

void TextLayout::draw(Context& context, Point origin, const Color& foreground) const {
    drawLines(context, origin, &foreground);
}

void TextLayout::drawLines(Context& context, Point origin, const Color* foreground) const {
    const Built& built = m_impl->built;
    if (built.lines.empty())
        return;
    auto& impl = context.impl();
    // Held until the drawing ends, because the pieces point to glyph items inside the layout and
    // their fonts are used throughout.
    std::lock_guard lock(FontLibrary::shared().mutex());

    // One shaped item with its place relative to the layout's origin. The item still belongs to
    // the layout; the attributes are a copy.
    struct Piece {
        PangoGlyphItem* item;
        double x;
        double baseline;
        double width;
        Rect line;
        TextAttributes attributes;
    };
    std::vector<Piece> pieces;
    for (std::size_t i = 0; i < built.lines.size(); ++i) {
        PangoLayoutLine* line = pango_layout_get_line_readonly(built.layout, int(i));
        // Starts at the line's aligned left edge and moves on by each run's advance: a line at 10
        // with runs 30 and 20 wide puts its pieces at 10 and 40.
        double x = built.lines[i].x();
        for (GSList* l = line->runs; l; l = l->next) {
            auto* item = static_cast<PangoGlyphItem*>(l->data);
            const double width = fromPango(pango_glyph_string_get_width(item->glyphs));
            pieces.push_back({item, x, built.baselines[i], width, built.lines[i],
                              m_text.attributesAt(std::size_t(item->item->offset))});
            x += width;
        }
    }

    // A glyph FreeType cannot rasterise would leave the font and this context in error for good, and
    // nothing drawn after this text would show: such a text draws nothing.
    cairo_matrix_t userToDevice;
    cairo_get_matrix(impl.cr, &userToDevice);
    for (const Piece& p : pieces) {
        cairo_matrix_t toDevice = userToDevice;
        const double skew = fontOf(p.attributes).skew();
        if (skew != 0) {
            cairo_matrix_t shear;
            // Maps x to x - skew * y. With y pointing down, a point 10 above the baseline and a
            // skew of 0.2 moves 2 to the right. The check must see this shear because drawPiece
            // applies the same one.
            cairo_matrix_init(&shear, 1, 0, -skew, 1, 0, 0);
            cairo_matrix_multiply(&toDevice, &shear, &userToDevice);
        }
        // Tested for all pieces before anything is painted or any state changed, so returning here
        // needs no clean-up and leaves no half-drawn text.
        if (!GlyphLimits::rasterizable(p.item->item->analysis.font, p.item->glyphs, toDevice))
            return;
    }

    const char* text = pango_layout_get_text(built.layout);
    auto drawPiece = [&](cairo_t* cr, double alpha, const Piece& p) {
        const Font font = fontOf(p.attributes);
        const Color color = foreground ? *foreground : p.attributes.foregroundColor.value_or(Color::black());
        bool fill = impl.state.textMode != TextDrawingMode::Stroke;
        bool stroke = impl.state.textMode != TextDrawingMode::Fill;
        double lineWidth = cairo_get_line_width(cr);
        // A run's own stroke width overrides the context's text mode. It is a percentage of the
        // point size, and a negative one fills as well: -3 at 20 points fills the glyphs and
        // strokes them 0.6 wide.
        if (p.attributes.strokeWidth != 0) {
            stroke = true;
            fill = p.attributes.strokeWidth < 0;
            lineWidth = std::abs(p.attributes.strokeWidth) / 100 * font.pointSize();
        }
        cairo_save(cr);
        // A pattern tile starts at the layout's origin, unsheared, so it runs on unbroken across runs
        // and lines instead of restarting at each run's baseline.
        cairo_matrix_t atOrigin;
        cairo_get_matrix(cr, &atOrigin);
        cairo_matrix_translate(&atOrigin, origin.x, origin.y);
        // Cairo ties a pattern to the matrix in force when it becomes the source, so the matrix is
        // swapped for that one call and then put back for the glyphs.
        const auto setSource = [&](const Color& c) {
            cairo_matrix_t here;
            cairo_get_matrix(cr, &here);
            cairo_set_matrix(cr, &atOrigin);
            impl.setSource(c, alpha);
            cairo_set_matrix(cr, &here);
        };
        // From here the piece's baseline start is (0, 0). Underlines and strikethroughs are drawn
        // under the same matrix and so are sheared with the glyphs.
        cairo_translate(cr, origin.x + p.x, origin.y + p.baseline);
        if (font.skew() != 0) {
            cairo_matrix_t shear;
            cairo_matrix_init(&shear, 1, 0, -font.skew(), 1, 0, 0);
            cairo_transform(cr, &shear);
        }
        if (fill) {
            setSource(color);
            // Patterns try the single mask first. When it reports false it has drawn nothing, so
            // the ordinary call can follow without painting the run twice.
            if (!(color.kind() == Color::Kind::Pattern && showThroughMask(cr, text, p.item))) {
                cairo_move_to(cr, 0, 0);
                pango_cairo_show_glyph_item(cr, text, p.item);
            }
        }
        if (stroke && lineWidth > 0) {
            // A foreground passed to draw() replaces the stroke colour too; otherwise a run
            // without a stroke colour is stroked in its text colour.
            setSource(foreground ? color : p.attributes.strokeColor.value_or(color));
            cairo_set_line_width(cr, lineWidth);
            PangoFont* pangoFont = p.item->item->analysis.font;
            // Outlines too intricate to stroke are filled in the stroke's colour instead, where the
            // glyphs are not filled anyway.
            const auto split = GlyphLimits::splitForStroke(pangoFont, p.item->glyphs);
            // Without a split, the run's own glyph string is stroked whole.
            PangoGlyphString* stroked = split.stroked ? split.stroked.get() : p.item->glyphs;
            if (!GlyphOutlineCache::shared().stroke(cr, pangoFont, stroked)) {
                // Reached when the cache did not stroke the glyphs. The old path is cleared first,
                // since Pango adds the outlines to the current one and leftovers would be stroked
                // with them.
                cairo_new_path(cr);
                cairo_move_to(cr, 0, 0);
                pango_cairo_glyph_string_path(cr, pangoFont, stroked);
                cairo_stroke(cr);
            }
            if (split.filled && !fill) {
                cairo_move_to(cr, 0, 0);
                pango_cairo_show_glyph_string(cr, pangoFont, split.filled.get());
            }
        }
        if (p.attributes.underline || p.attributes.strikethrough) {
            PangoFontMetrics* m = pango_font_get_metrics(p.item->item->analysis.font, nullptr);
            const double thickness = fromPango(pango_font_metrics_get_underline_thickness(m));
            setSource(color);
            // Pango measures the position upward from the baseline and Cairo's y points down,
            // hence the minus sign: a position of -2 puts the bar's top 2 below the baseline.
            if (p.attributes.underline)
                cairo_rectangle(cr, 0, -fromPango(pango_font_metrics_get_underline_position(m)), p.width,
                                thickness);
            if (p.attributes.strikethrough)
                cairo_rectangle(cr, 0, -fromPango(pango_font_metrics_get_strikethrough_position(m)), p.width,
                                fromPango(pango_font_metrics_get_strikethrough_thickness(m)));
            cairo_fill(cr);
            pango_font_metrics_unref(m);
        }
        cairo_restore(cr);
    };

    // The device pixels a piece's glyphs, outline and lines may touch, so that a shadow's group
    // covers the ink rather than the whole clip.
    cairo_matrix_t toDevice;
    cairo_get_matrix(impl.cr, &toDevice);
    // Grown by addInk in device pixels. Its contents count while anyInk is true; clearing that
    // flag starts a new box, because the next corner then overwrites the old one.
    Context::Impl::PixelBox ink{0, 0, 0, 0};
    bool anyInk = false;
    auto addInk = [&](const Piece& p) {
        PangoRectangle glyphs;
        pango_glyph_string_extents(p.item->glyphs, p.item->item->analysis.font, &glyphs, nullptr);
        // Spans the advance as well as the ink, since underlines run from 0 to the piece's width.
        double x0 = std::min(0.0, fromPango(glyphs.x)),
               x1 = std::max(p.width, fromPango(glyphs.x + glyphs.width));
        double y0 = fromPango(glyphs.y), y1 = fromPango(glyphs.y + glyphs.height);
        const Font font = fontOf(p.attributes);
        if (p.attributes.underline || p.attributes.strikethrough) {
            PangoFontMetrics* m = pango_font_get_metrics(p.item->item->analysis.font, nullptr);
            const auto bar = [&](int position, int thickness) {
                y0 = std::min(y0, -fromPango(position));
                y1 = std::max(y1, -fromPango(position) + fromPango(thickness));
            };
            if (p.attributes.underline)
                bar(pango_font_metrics_get_underline_position(m),
                    pango_font_metrics_get_underline_thickness(m));
            if (p.attributes.strikethrough)
                bar(pango_font_metrics_get_strikethrough_position(m),
                    pango_font_metrics_get_strikethrough_thickness(m));
            pango_font_metrics_unref(m);
        }
        // An outline's half width (when the glyphs are stroked), as far as a miter reaches (square
        // ends at most √2 of it), and a point for the outlines' curves.
        const double lineWidth =
            impl.state.textMode != TextDrawingMode::Fill ? cairo_get_line_width(impl.cr) : 0;
        // Takes the wider of the context's line and the run's own stroke, so the box covers
        // whichever drawPiece uses.
        const double stroke =
            std::max({lineWidth, std::abs(p.attributes.strokeWidth) / 100 * font.pointSize(), 0.0});
        const double reach = cairo_get_line_join(impl.cr) == CAIRO_LINE_JOIN_MITER
                                 ? std::max(cairo_get_miter_limit(impl.cr), std::sqrt(2.0))
                                 : std::sqrt(2.0);
        const double grow = stroke / 2 * reach + 1;
        x0 -= grow, y0 -= grow, x1 += grow, y1 += grow;
        for (const double y : {y0, y1})
            for (const double x : {x0, x1}) {
                // toDevice lacks the piece's shear and offset, so both are applied by hand here,
                // with the same sign as in drawPiece. A change to one must be made in the other.
                double dx = origin.x + p.x + x - font.skew() * y, dy = origin.y + p.baseline + y;
                cairo_matrix_transform_point(&toDevice, &dx, &dy);
                if (!anyInk)
                    ink = {dx, dy, dx, dy};
                anyInk = true;
                ink = {std::min(ink.x0, dx), std::min(ink.y0, dy), std::max(ink.x1, dx),
                       std::max(ink.y1, dy)};
            }
    };
    // Antialiased edges reach into the next pixel.
    auto inkBox = [&] {
        return Context::Impl::PixelBox{std::floor(ink.x0) - 2, std::floor(ink.y0) - 2, std::ceil(ink.x1) + 2,
                                       std::ceil(ink.y1) + 2};
    };

    // Backgrounds first, under every glyph.
    if (std::any_of(pieces.begin(), pieces.end(),
                    [](const Piece& p) { return bool(p.attributes.backgroundColor); }))
        impl.render([&](cairo_t* cr, double alpha) {
            // A pass of its own over all pieces: painted together with the glyphs, a piece's
            // background could cover ink that reaches over from its neighbour. The rectangle takes
            // the full height of the line.
            for (const Piece& p : pieces) {
                if (!p.attributes.backgroundColor)
                    continue;
                impl.setSource(*p.attributes.backgroundColor, alpha);
                cairo_rectangle(cr, origin.x + p.x, origin.y + p.line.minY(), p.width, p.line.height());
                cairo_fill(cr);
            }
        });
    // The shadow in the context's state is replaced while pieces are measured and drawn, and put
    // back from this copy before the function ends.
    const auto saved = impl.state.shadow;
    // A run's own shadow takes the place of the context's; the two are not combined.
    const auto castBy = [&](const Piece& p) {
        return p.attributes.shadow
                   ? Context::Impl::Shadow{p.attributes.shadow->offset, p.attributes.shadow->blur,
                                           p.attributes.shadow->color}
                   : saved;
    };
    // Under a clip by a path that lets the whole of the ink (and the shadows) through, the drawing clips
    // to a box around them instead: the pixels of the text drawn unclipped, without Cairo's work for a
    // path clip (which also antialiases a cut stroke's edges a few levels differently).
    bool boxed = false;
    if (impl.state.clips) {
        std::optional<Context::Impl::PixelBox> reach;
        for (const Piece& p : pieces) {
            // shadowReach is handed just the ink box, so the piece's shadow has to be in the state
            // before the call.
            impl.state.shadow = castBy(p);
            anyInk = false;
            addInk(p);
            const auto r = impl.shadowReach(inkBox());
            reach = reach ? Context::Impl::PixelBox{std::min(reach->x0, r.x0), std::min(reach->y0, r.y0),
                                                    std::max(reach->x1, r.x1), std::max(reach->y1, r.y1)}
                          : r;
        }
        // Both are reset so that the passes below begin with the context's shadow and an empty
        // box, not with those of the last piece measured.
        impl.state.shadow = saved;
        anyInk = false;
        boxed = reach && impl.clipPassesWhole(*reach);
        if (boxed) {
            // Paired with the restore at the end of the function, so the box clip holds for all
            // the passes in between.
            cairo_save(impl.cr);
            impl.clipToBox(*reach);
        }
    }
    // Pieces without a shadow of their own cast the context's shadow together, from one render
    // call, so the box has to hold the ink of them all.
    if (impl.state.shadow.active())
        for (const Piece& p : pieces)
            if (!p.attributes.shadow)
                addInk(p);
    // Reached when the clip may cut some of the text. Pieces are then judged one by one, so those
    // wholly inside still get the plain box, and a cut one is drawn under the path clip.
    if (impl.state.clips && !boxed && !impl.state.shadow.active()) {
        // Without a shadow every piece is drawn straight onto the target, one after the other: each
        // piece the clip passes whole clips to its own box.
        for (const Piece& p : pieces) {
            if (p.attributes.shadow)
                continue;
            anyInk = false;
            addInk(p);
            const auto box = inkBox();
            const bool inside = impl.clipPassesWhole(box);
            if (inside) {
                cairo_save(impl.cr);
                impl.clipToBox(box);
            }
            impl.render([&](cairo_t* cr, double alpha) { drawPiece(cr, alpha, p); });
            if (inside)
                cairo_restore(impl.cr);
        }
    } else if (anyInk || !impl.state.shadow.active()) {
        // Skipped when the context's shadow is active but all pieces have their own, as nothing is
        // left to draw here. Without a shadow no ink was gathered, and render receives no box.
        const auto box = inkBox();
        impl.render(
            [&](cairo_t* cr, double alpha) {
                for (const Piece& p : pieces)
                    if (!p.attributes.shadow)
                        drawPiece(cr, alpha, p);
            },
            anyInk ? &box : nullptr);
    }
    // These come last, one render call per piece, because each needs its own shadow in the state
    // and a box of its own ink.
    for (const Piece& p : pieces) {
        if (!p.attributes.shadow)
            continue;
        impl.state.shadow = castBy(p);
        anyInk = false;
        addInk(p);
        const auto box = inkBox();
        impl.render([&](cairo_t* cr, double alpha) { drawPiece(cr, alpha, p); }, &box);
    }
    // Puts the context's shadow back, so that later drawing does not inherit the one from the last
    // piece.
    impl.state.shadow = saved;
    if (boxed)
        cairo_restore(impl.cr);
}

} // namespace gfx
