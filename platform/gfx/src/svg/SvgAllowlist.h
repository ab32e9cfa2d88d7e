#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gfx::codec {

// What an SVG document may hold: the elements, attributes and style properties that the app's own vector
// pictures and its shape icons use (paths and basic shapes, groups, <use>, gradients, clip paths,
// patterns and text; fill, stroke, opacity and transforms). Anything else the SVG library would act on
// (filters and filter functions, masks, markers, images, nested documents, ...) is left out by not
// being listed, so a feature nobody measured never reaches it. Names are compared as the parsers read
// them: elements by their name without prefix, attributes by their whole name (case counts in XML),
// style properties lowered (CSS is case-blind) after their comments are removed. A CSS escape or an
// at-rule is refused outright rather than resolved, and values may call only colour and transform
// functions (and url() outside style sheets).
class SvgAllowlist {
public:
    SvgAllowlist() = delete;

    using Refusal = std::optional<std::string>;

    // Style properties and their values (comments removed, property names lowered).
    using Declarations = std::vector<std::pair<std::string, std::string>>;

    static Refusal element(std::string_view localName, bool root);
    // `value` with its XML references resolved; a style attribute's declarations are added to `style`.
    static Refusal attribute(std::string_view name, std::string_view value, Declarations& style);
    // The text of a <style> element; its declarations are added to `style`.
    static Refusal styleSheet(std::string_view text, Declarations& style);
    // `text` without its CSS comments (strings kept as they are); nothing when a comment is not closed.
    static std::optional<std::string> withoutComments(std::string_view text);
};

} // namespace gfx::codec
