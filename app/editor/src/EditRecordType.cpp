/*
 * Maps each edit record type to the text of its own enumerator name. The views point at string
 * literals, so they stay valid for the whole run and nobody has to free them.
 */
#include <editor/EditRecordType.h>

namespace editor {

std::string_view caseName(EditRecordType type) {
    switch (type) {
    case EditRecordType::init:
        return "init";
    case EditRecordType::changeBackground:
        return "changeBackground";
    case EditRecordType::changeAspect:
        return "changeAspect";
    case EditRecordType::sortItem:
        return "sortItem";
    case EditRecordType::changeFrame:
        return "changeFrame";
    case EditRecordType::replace:
        return "replace";
    case EditRecordType::cutout:
        return "cutout";
    case EditRecordType::editText:
        return "editText";
    case EditRecordType::filter:
        return "filter";
    case EditRecordType::mirror:
        return "mirror";
    case EditRecordType::border:
        return "border";
    case EditRecordType::shadow:
        return "shadow";
    case EditRecordType::opacity:
        return "opacity";
    case EditRecordType::addItem:
        return "addItem";
    case EditRecordType::removeItem:
        return "removeItem";
    }
    // Reached only by a value outside the cases above, such as a cast integer; the caller then
    // gets an empty view.
    return {};
}

} // namespace editor
