/*
 * Turns the text of an SVG document into an SvgModel, or into the reason it is refused. The text
 * is checked, parsed into an XML tree and walked twice: the first walk vets the elements and
 * records their ids, the second builds the nodes, handing inherited properties down and copying
 * what each <use> names. Clip paths are read when first referred to and kept in the model by
 * index. The first walk must come first, since the second dereferences elementOf() without testing
 * it. A refusal is an exception that ends the whole reading, so no half-built model gets out.
 */
#include "SvgModelReaderParts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <set>
#include <string_view>

// The reading of the document, its structure (<svg>, groups, <defs>, <use>) and clip paths; the other
// kinds of element are read in the SvgModelReader*.cpp beside it.
namespace gfx::codec {

namespace modelreading {

// Moves the model out at the end, so a Reader serves for one document. The root takes nesting
// level 0 and counts as an element itself; its children therefore start at depth 1.
Model Reader::read() {
    indexElements();
    readRoot();
    Inherited inherited;
    const Declared& rootDeclared = textOf(m_root).declared();
    rootDeclared.applyTo(inherited);
    Model::Node top;
    top.opacity = rootDeclared.opacity.value_or(1);
    if (rootDeclared.clipPath)
        top.clipPath = clipPath(*rootDeclared.clipPath);
    countElement();
    readChildren(m_root, inherited, top.children, 1, 0);
    // The root draws as a group only when it has a group's effect: the written document then reads
    // back to the same model.
    if (top.opacity == 1 && !top.clipPath)
        m_model.children = std::move(top.children);
    else
        m_model.children.push_back(std::move(top));
    return std::move(m_model);
}

// Walks in document order without recursion, so deep nesting is refused before it can use up the
// stack. Ids are all recorded before anything is resolved, which lets a reference name an element
// written further down.
void Reader::indexElements() {
    std::size_t count = 0;
    int depth = 0;
    pugi::xml_node node = m_root;
    while (node) {
        if (node.type() == pugi::node_element) {
            const auto element = elementOf(node.name());
            if (!element)
                refuse("the element <" + std::string(localName(node.name())) + "> is not drawn");
            if (depth >= Model::kMaxDepth)
                refuse("the elements are nested deeper than " + std::to_string(Model::kMaxDepth));
            // Looser than the limit on drawn elements, because definitions, gradients and
            // descriptions count here too: the 4,001st element is refused.
            if (++count > 4 * Model::kMaxElements)
                refuse("the document holds more than " + std::to_string(4 * Model::kMaxElements) +
                       " elements");
            if (*element == Element::Svg && node != m_root)
                refuse("the element <svg> is not drawn inside another");
            if (const auto id = node.attribute("id"))
                m_ids.emplace(id.value(), node);
            // Never drawn: what they hold is not read at all.
            if (*element != Element::Description && node.first_child()) {
                node = node.first_child();
                ++depth;
                continue;
            }
        }
        // Climbs until a node has a next sibling, taking one off the depth per level: from a last
        // child at depth 3 whose parent has a sibling, it goes up to depth 2 and on to that
        // sibling. Stopping at the root keeps the walk off whatever follows it.
        while (node && node != m_root && !node.next_sibling()) {
            node = node.parent();
            --depth;
        }
        if (!node || node == m_root)
            break;
        node = node.next_sibling();
    }
}

void Reader::readRoot() {
    const auto width = m_root.attribute("width");
    const auto height = m_root.attribute("height");
    if (const auto box = m_root.attribute("viewBox")) {
        std::size_t points = 0;
        const auto v = numberList(box.value(), "the view box", points);
        // Written as !(x > 0) so that a NaN would be refused along with zero and negative sides.
        if (v.size() != 4 || !(v[2] > 0) || !(v[3] > 0))
            refuse("the view box " + quoted(box.value()) + " is not read");
        m_model.viewBox = {v[0], v[1], v[2], v[3]};
    }
    const bool hasBox = m_root.attribute("viewBox");
    // A missing side comes from the view box: width 48 with the box "0 0 24 24" gives 48 × 24.
    // With neither, the side stays 0 and is refused below.
    m_model.width = width ? number(width.value(), "the width") : m_model.viewBox[2];
    m_model.height = height ? number(height.value(), "the height") : m_model.viewBox[3];
    if (!(m_model.width > 0) || !(m_model.height > 0))
        refuse("the document declares no size");
    if (!hasBox)
        m_model.viewBox = {0, 0, m_model.width, m_model.height};
    // The picture is the view box enlarged to the canvas: a box too small for that (a denormal one
    // the SVG library ignores and then draws the content as it is) is not drawn.
    for (const double side : {m_model.viewBox[2], m_model.viewBox[3]})
        if (!std::isnormal(side) || side < kMinViewBoxSide)
            refuse(hasBox ? "the view box " + quoted(m_root.attribute("viewBox").value()) +
                                " is too small to draw"
                          : std::string("the document's size is too small to draw"));
    if (const auto aspect = m_root.attribute("preserveAspectRatio")) {
        const std::string_view value = trimmed(aspect.value());
        static const auto& kAligns =
            *new const std::set<std::string_view>{"none",     "xMinYMin", "xMidYMin", "xMaxYMin", "xMinYMid",
                                                  "xMidYMid", "xMaxYMid", "xMinYMax", "xMidYMax", "xMaxYMax"};
        // "xMidYMid slice" splits into the alignment and "slice"; an alignment alone takes "meet".
        // After "none" the mode is checked but dropped, so "none slice" is stored as "none".
        const auto space = value.find(' ');
        const std::string_view align = value.substr(0, space);
        const std::string_view mode = space == std::string_view::npos ? "meet" : trimmed(value.substr(space));
        if (!kAligns.contains(align) || (mode != "meet" && mode != "slice"))
            refuse("the preserveAspectRatio " + quoted(value) + " is not read");
        m_model.preserveAspectRatio = std::string(align) + (align == "none" ? "" : " " + std::string(mode));
    }
}

// The key holds where the text lies and how long it is, so the text must stay in place while the
// reader works. inUrl belongs to the key because the same characters are parsed differently inside
// and outside url().
pugi::xml_node Reader::address(std::string_view text, bool inUrl) {
    auto& known = m_addresses[{text.data(), text.size(), inUrl}];
    if (!known)
        known = referenced(fragment(text, inUrl));
    return known;
}

std::optional<std::string_view> Reader::href(pugi::xml_node element) {
    const ElementAttributes& attributes = textOf(element).attributes;
    if (const auto a = attributes["href"])
        return a;
    return attributes["xlink:href"];
}

void Reader::readChildren(pugi::xml_node parent, const Inherited& inherited, std::vector<Model::Node>& out,
                          int depth, int useDepth) {
    for (const auto child : parent.children()) {
        if (child.type() != pugi::node_element)
            continue;
        if (auto node = readDrawn(child, inherited, depth, useDepth))
            out.push_back(std::move(*node));
    }
}

// Calls itself through readChildren for groups and directly for <use>. Returns nothing for
// elements that draw only through a reference, such as gradients and clip paths, and for those
// that never draw. `depth` grows with groups and copies alike, `useDepth` with copies only.
std::optional<Model::Node> Reader::readDrawn(pugi::xml_node element, const Inherited& parentInherited,
                                             int depth, int useDepth) {
    const Element kind = *elementOf(element.name());
    if (kind != Element::Group && kind != Element::Use && !isShape(kind))
        return std::nullopt;
    // indexElements bounds the nesting as written; copies can go deeper than that, so the depth is
    // tested again here.
    if (depth >= Model::kMaxDepth)
        refuse("the elements are nested deeper than " + std::to_string(Model::kMaxDepth));
    // A <use> that names nothing draws nothing.
    if (kind == Element::Use && !href(element))
        return std::nullopt;
    // Counted on every visit, so copies add up: ten uses of a group of 100 shapes count 10 × (1 +
    // 1 + 100) = 1,020.
    countElement();
    ElementText& text = textOf(element);
    const Declared& declared = text.declared();
    // A copy, so what this element declares reaches its descendants but not its siblings. Opacity
    // and the clip path go on the node instead, as they apply to the group as a whole.
    Inherited inherited = parentInherited;
    declared.applyTo(inherited);
    Model::Node node;
    node.transform = text.transform();
    node.opacity = declared.opacity.value_or(1);
    if (declared.clipPath)
        node.clipPath = clipPath(*declared.clipPath);
    if (kind == Element::Group) {
        readChildren(element, inherited, node.children, depth + 1, useDepth);
        return node;
    }
    if (kind == Element::Use) {
        const pugi::xml_node referencedElement = address(*href(element), false);
        // m_using lists the targets being copied right now. If group a uses b and b uses a,
        // drawing a pushes b, then a, and meets b again here.
        if (std::find(m_using.begin(), m_using.end(), referencedElement) != m_using.end())
            refuse("a <use> leads back to itself");
        // Catches a <use> written inside the very element it names before any copy is made.
        for (auto up = element.parent(); up; up = up.parent())
            if (up == referencedElement)
                refuse("a <use> leads back to itself");
        if (useDepth >= Model::kMaxUseDepth)
            refuse("<use> draws <use> deeper than " + std::to_string(Model::kMaxUseDepth));
        const Element targetKind = *elementOf(referencedElement.name());
        if (targetKind != Element::Group && targetKind != Element::Use && !isShape(targetKind))
            refuse("a <use> draws an element that is not drawn");
        const auto [x, y] = text.offset();
        // The offset goes inside the element's own transform: with a scale of 2 and x = 10, the
        // target's origin lands at 20.
        node.transform = node.transform * Matrix{1, 0, 0, 1, x, y};
        m_using.push_back(referencedElement);
        // The copy inherits from the <use>, not from the place where the target is written. A
        // target that is itself a <use> naming nothing gives no copy, and this node stays an empty
        // group.
        if (auto copy = readDrawn(referencedElement, inherited, depth + 1, useDepth + 1))
            node.children.push_back(std::move(*copy));
        // Removed once the copy is done, so the same target may be used again side by side.
        m_using.pop_back();
        return node;
    }
    node.kind = Model::Node::Kind::Shape;
    node.style = style(inherited);
    node.shape = text.shape(kind);
    return node;
}

// Returns the index in the model's clip paths. Each clip path element is read once and shared by
// everything that names it; an index stays valid while the vector grows.
std::size_t Reader::clipPath(std::string_view written) {
    const pugi::xml_node element = address(written, true);
    if (const auto known = m_clipPaths.find(element.internal_object()); known != m_clipPaths.end())
        return known->second;
    if (*elementOf(element.name()) != Element::ClipPath)
        refuse("a clip-path names something that is not a clip path");
    // Reached only for a clip path not read before; a shape naming one already known gets its
    // index above and is refused by the check on node->clipPath below.
    if (m_inClipPath)
        refuse("a clip path is clipped in turn");
    m_inClipPath = true;
    Model::ClipPath clip;
    ElementText& text = textOf(element);
    const Properties& properties = text.properties();
    if (properties["clip-path"])
        refuse("a clip path is clipped in turn");
    if (const auto units = text.attributes["clipPathUnits"]) {
        const std::string_view value = *units;
        // Clip paths in the units of what they clip are left out: their cost follows that box.
        if (value != "userSpaceOnUse")
            refuse("the clip path units " + quoted(value) + " are not read");
    }
    clip.transform = text.transform();
    // Starts from the defaults and not from the clip path's ancestors or the element being
    // clipped, so the result is the same whoever asks first and can be shared.
    Inherited inherited;
    text.declared().applyTo(inherited);
    for (const auto child : element.children()) {
        if (child.type() != pugi::node_element)
            continue;
        const Element kind = *elementOf(child.name());
        if (kind == Element::Description)
            continue;
        if (!isShape(kind))
            refuse("a clip path holds something other than shapes");
        // Groups and <use> were refused just above, so this call reads one shape and goes no
        // deeper.
        auto node = readDrawn(child, inherited, 1, 0);
        if (node && node->clipPath)
            refuse("a clip path's shape is clipped in turn");
        if (node)
            clip.shapes.push_back(std::move(*node));
    }
    m_inClipPath = false;
    m_model.clipPaths.push_back(std::move(clip));
    m_clipPaths.emplace(element.internal_object(), m_model.clipPaths.size() - 1);
    return m_model.clipPaths.size() - 1;
}

} // namespace modelreading

// Only Refused is turned into a reading; other exceptions pass through to the caller.
SvgModelReader::Reading SvgModelReader::read(std::span<const std::uint8_t> data) {
    using namespace modelreading;
    Reading reading;
    try {
        const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
        checkText(text);
        // Must outlive the Reader, whose node handles and text views point into this tree. The
        // parser works on its own copy of the bytes, so `data` is left unchanged.
        pugi::xml_document document;
        // No entities but XML's own are expanded; comments and the declaration are skipped.
        const auto parsed = document.load_buffer(data.data(), data.size(),
                                                 pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol,
                                                 pugi::encoding_utf8);
        if (!parsed)
            refuse(std::string("the document is not well-formed XML: ") + parsed.description());
        const pugi::xml_node root = document.document_element();
        // Settled before the Reader is made, because its walks take the root to be <svg> and
        // refuse that element anywhere else.
        if (!root || !elementOf(root.name()) || *elementOf(root.name()) != Element::Svg)
            refuse("the document's root is not <svg>");
        reading.model = modelreading::Reader(root).read();
    } catch (const Refused& refused) {
        reading.model.reset();
        reading.refusal = refused.why;
    }
    return reading;
}

} // namespace gfx::codec
