#pragma once

#include <ui/TextRange.h>

#include <string_view>

namespace ui {

class TextField;

// What a text field asks and tells its delegate (held weakly). Every method
// has a default: allow, and do nothing.
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;

    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) {}
    // Asked before typing, deletion or a paste puts `replacement` in place of
    // `range` (bytes of the current text); false leaves the text alone.
    virtual bool textFieldShouldChangeCharacters(TextField&, TextRange /*range*/,
                                                 std::string_view /*replacement*/) {
        return true;
    }
    // After each change made by the user (typing, deletion, the clear button).
    virtual void textFieldDidChange(TextField&) {}
    // The Return key; the field then sends EditingDidEndOnExit.
    virtual bool textFieldShouldReturn(TextField&) { return true; }
    // The clear button; false keeps the text.
    virtual bool textFieldShouldClear(TextField&) { return true; }
    virtual void textFieldDidEndEditing(TextField&) {}
};

} // namespace ui
