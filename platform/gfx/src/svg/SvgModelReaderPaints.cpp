/*
 * Turns the paint and stroke properties of elements into the model's styles, and gradient elements
 * into the model's gradients. declare checks an element's own values but leaves paints as text;
 * style later resolves the inherited text through paint, which calls gradient when it names one.
 * Paints, gradients and stops are cached, so a repeated use costs a lookup. Element names are
 * dereferenced unchecked here, so indexElements must have run, and the view box must be known
 * before a gradient in user space is read.
 */
#include "SvgModelReaderParts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <set>
#include <string_view>

// SvgModelReader: paints, styles and gradients with their stops.
namespace gfx::codec::modelreading {

// A property that is absent stays empty in the result, and Declared::applyTo then keeps the
// parent's value. The same happens to a color of "currentColor", for which color returns nothing.
Declared Reader::declare(const Properties& properties) {
    Declared declared;
    if (auto v = properties["color"])
        declared.color = color(*v);
    if (auto v = properties["fill"]) {
        // Kept as text because "currentColor" depends on the element that draws with it, and a
        // gradient should join the model only when used.
        declared.fill = trimmed(*v);
        checkPaint(*declared.fill);
    }
    if (auto v = properties["stroke"]) {
        declared.stroke = trimmed(*v);
        checkPaint(*declared.stroke);
    }
    if (auto v = properties["fill-opacity"])
        declared.fillOpacity = opacity(*v, "the fill opacity");
    if (auto v = properties["stroke-opacity"])
        declared.strokeOpacity = opacity(*v, "the stroke opacity");
    if (auto v = properties["fill-rule"])
        declared.fillEvenOdd = evenOdd(*v);
    if (auto v = properties["clip-rule"])
        declared.clipEvenOdd = evenOdd(*v);
    if (auto v = properties["stroke-width"]) {
        declared.strokeWidth = number(*v, "the stroke width");
        if (*declared.strokeWidth < 0)
            refuse("the stroke width is negative");
    }
    if (auto v = properties["stroke-linecap"])
        declared.lineCap = lineCap(*v);
    if (auto v = properties["stroke-linejoin"])
        declared.lineJoin = lineJoin(*v);
    if (auto v = properties["stroke-miterlimit"]) {
        // The false rules out a "px" suffix, as the limit is a ratio and not a length.
        declared.miterLimit = number(*v, "the miter limit", false);
        if (*declared.miterLimit < 1)
            refuse("the miter limit is below 1");
    }
    if (auto v = properties["opacity"])
        declared.opacity = opacity(*v, "the opacity");
    if (auto v = properties["clip-path"]; v && trimmed(*v) != "none")
        declared.clipPath = trimmed(*v);
    return declared;
}

// Runs for a paint even if no shape ever draws with it, so a bad reference refuses the document
// regardless. It adds no gradient to the model, and the parsed colour is dropped.
void Reader::checkPaint(std::string_view text) {
    const std::string_view value = trimmed(text);
    if (value == "none")
        return;
    if (value.starts_with("url(")) {
        const Element kind = *elementOf(address(value, true).name());
        if (kind != Element::LinearGradient && kind != Element::RadialGradient)
            refuse("a paint names something that is not a gradient");
        return;
    }
    (void)color(value);
}

Model::Paint Reader::paint(std::string_view text, Model::Color current) {
    // The key is the text's position and length, not its content, so equal words elsewhere in the
    // document get an entry of their own. The reference stays valid while resolvedPaint runs, as
    // map entries do not move.
    auto& known = m_paints[{text.data(), text.size()}];
    if (!known)
        known = resolvedPaint(text);
    // Works on a copy, since the cached entry is shared: two shapes that inherit one
    // "currentColor" text, one with red and one with blue as their colour, each get their own.
    Model::Paint result = known->paint;
    if (known->current)
        result.color = current;
    return result;
}

Reader::ResolvedPaint Reader::resolvedPaint(std::string_view text) {
    ResolvedPaint result;
    const std::string_view value = trimmed(text);
    if (value == "none")
        return result;
    if (value.starts_with("url(")) {
        result.paint.kind = Model::Paint::Kind::Gradient;
        result.paint.gradient = gradient(address(value, true));
        return result;
    }
    result.paint.kind = Model::Paint::Kind::Color;
    const auto parsed = color(value);
    // For "currentColor" this is a placeholder that paint overwrites, told to do so by the flag
    // below.
    result.paint.color = parsed.value_or(Model::Color{});
    result.current = !parsed;
    return result;
}

// Resolving a paint may append a gradient to the model, so this belongs where a shape is really
// drawn. Group opacity and clip path are not inherited and are not set here.
Model::Style Reader::style(const Inherited& inherited) {
    Model::Style style;
    style.fill = paint(inherited.fill, inherited.color);
    style.fillOpacity = inherited.fillOpacity;
    style.fillEvenOdd = inherited.fillEvenOdd;
    style.stroke = paint(inherited.stroke, inherited.color);
    style.strokeOpacity = inherited.strokeOpacity;
    style.strokeWidth = inherited.strokeWidth;
    style.lineCap = inherited.lineCap;
    style.lineJoin = inherited.lineJoin;
    style.miterLimit = inherited.miterLimit;
    style.clipEvenOdd = inherited.clipEvenOdd;
    return style;
}

// Returns the index of the gradient in m_model.gradients, building it at the first request.
// Nothing is appended until the whole gradient has been read.
std::size_t Reader::gradient(pugi::xml_node element) {
    if (const auto known = m_gradients.find(element.internal_object()); known != m_gradients.end())
        return known->second;
    const Element kind = *elementOf(element.name());
    if (kind != Element::LinearGradient && kind != Element::RadialGradient)
        refuse("a paint names something that is not a gradient");
    // The chain of gradients it takes attributes and stops from, nearest first.
    std::vector<pugi::xml_node> chain{element};
    for (auto next = href(element); next;) {
        const pugi::xml_node further = address(*next, false);
        // Compares with the whole chain, not just its start, so a loop further along (a to b to c
        // to b) is caught too.
        if (std::find(chain.begin(), chain.end(), further) != chain.end())
            refuse("a gradient leads back to itself");
        const Element furtherKind = *elementOf(further.name());
        if (furtherKind != Element::LinearGradient && furtherKind != Element::RadialGradient)
            refuse("a gradient takes from something that is not a gradient");
        // The first gradient counts towards the limit, as it is already in the chain.
        if (chain.size() >= std::size_t(Model::kMaxUseDepth))
            refuse("gradients take from each other deeper than " + std::to_string(Model::kMaxUseDepth));
        chain.push_back(further);
        next = href(further);
    }
    // Each value is read once, in the nearest gradient of the chain that has it, however many
    // gradients take it from there.
    auto holder = [&](const char* name) -> ElementText* {
        for (const auto& link : chain)
            if (ElementText& text = textOf(link); text.attributes[name])
                return &text;
        return nullptr;
    };
    auto attribute = [&](const char* name) -> std::optional<std::string_view> {
        ElementText* text = holder(name);
        return text ? text->attributes[name] : std::nullopt;
    };
    Model::Gradient g;
    g.radial = kind == Element::RadialGradient;
    if (auto units = attribute("gradientUnits")) {
        if (*units != "userSpaceOnUse" && *units != "objectBoundingBox")
            refuse("the gradient units " + quoted(*units) + " are not read");
        g.userSpace = *units == "userSpaceOnUse";
    }
    if (auto spread = attribute("spreadMethod")) {
        if (*spread == "reflect")
            g.spread = Model::Gradient::Spread::Reflect;
        else if (*spread == "repeat")
            g.spread = Model::Gradient::Spread::Repeat;
        else if (*spread != "pad")
            refuse("the spread method " + quoted(*spread) + " is not read");
    }
    if (ElementText* text = holder("gradientTransform"))
        g.transform = text->gradientTransform();
    // What percentages and defaults are measured against, which is why the units are settled
    // first. For a user space view box of 200 by 100, the diagonal is sqrt((40000 + 10000) / 2),
    // about 158.1, and the default radius half of it, about 79.1. In bounding box units the wholes
    // are 1, so 50% gives 0.5.
    const double w = g.userSpace ? m_model.viewBox[2] : 1;
    const double h = g.userSpace ? m_model.viewBox[3] : 1;
    const double diagonal = g.userSpace ? std::sqrt((w * w + h * h) / 2) : 1;
    // A percentage taken from another gradient is resolved with this gradient's whole, so the
    // cached number keeps its percent form.
    auto value = [&](const char* name, double otherwise, double whole) {
        ElementText* text = holder(name);
        return text ? text->gradientNumber(name)->of(whole, name) : otherwise;
    };
    if (g.radial) {
        g.v[0] = value("cx", 0.5 * w, w);
        g.v[1] = value("cy", 0.5 * h, h);
        // The focus defaults to the centre, so cx and cy must be read before it.
        g.v[2] = value("r", 0.5 * diagonal, diagonal);
        g.v[3] = value("fx", g.v[0], w);
        g.v[4] = value("fy", g.v[1], h);
        if (g.v[2] < 0)
            refuse("a gradient's radius is negative");
    } else {
        g.v[0] = value("x1", 0, w);
        g.v[1] = value("y1", 0, h);
        g.v[2] = value("x2", w, w);
        g.v[3] = value("y2", 0, h);
    }
    // The stops of the nearest gradient of the chain that has any.
    for (const auto& link : chain) {
        for (const auto stop : link.children()) {
            if (stop.type() != pugi::node_element)
                continue;
            // Text and comments are passed over above, but any other element refuses the document,
            // even a title.
            if (*elementOf(stop.name()) != Element::Stop)
                refuse("a gradient holds something other than stops");
            Model::Stop s = textOf(stop).stop();
            // Offsets may not fall: 0.2, 0.6, 0.4 becomes 0.2, 0.6, 0.6. The change is made to a
            // copy, so the cached stop stays as written.
            if (!g.stops.empty())
                s.offset = std::max(s.offset, g.stops.back().offset);
            g.stops.push_back(s);
            // Counts across the document, and again for each gradient that borrows the same stops,
            // because each holds its own copies.
            if (++m_stops > Model::kMaxStops)
                refuse("the gradients hold more than " + std::to_string(Model::kMaxStops) + " stops");
        }
        if (!g.stops.empty())
            break;
    }
    m_model.gradients.push_back(std::move(g));
    m_gradients.emplace(element.internal_object(), m_model.gradients.size() - 1);
    return m_model.gradients.size() - 1;
}

// The offset comes from the attributes, as it is not a property a style can set; colour and
// opacity come from the properties, where a style wins.
Model::Stop Reader::stop(ElementText& text) {
    const Properties& properties = text.properties();
    Model::Stop s;
    if (const auto offset = text.attributes["offset"])
        s.offset = opacity(*offset, "the stop offset");
    // The stop's color is read before stop-color, which falls back to it when written as
    // "currentColor".
    Model::Color current;
    if (auto c = properties["color"])
        current = color(*c).value_or(current);
    if (auto c = properties["stop-color"])
        s.color = color(*c).value_or(current);
    if (auto o = properties["stop-opacity"])
        s.opacity = opacity(*o, "the stop opacity");
    return s;
}

} // namespace gfx::codec::modelreading
