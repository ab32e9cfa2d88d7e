#pragma once

#include <ui/ScrollViewDelegate.h>
#include <ui/TextRange.h>

#include <string_view>

namespace ui {

class TextView;

// What a text view asks and tells its delegate (held weakly), besides the
// scrolling calls of ScrollViewDelegate. Every method has a default: allow,
// and do nothing. All calls come on the main thread.
class TextViewDelegate : public ScrollViewDelegate {
public:
    virtual bool textViewShouldBeginEditing(TextView&) { return true; }
    virtual void textViewDidBeginEditing(TextView&) {}
    // Asked before resigning first responder; false keeps the view editing
    // (it is not asked when the view leaves its window or stops being editable).
    virtual bool textViewShouldEndEditing(TextView&) { return true; }
    virtual void textViewDidEndEditing(TextView&) {}
    // Asked before typing, Return, deletion or a paste puts `replacement` in
    // place of `range` (bytes of the current text); false leaves the text
    // and the selection alone.
    virtual bool textViewShouldChangeTextIn(TextView&, TextRange /*range*/,
                                            std::string_view /*replacement*/) {
        return true;
    }
    // After each change made by the user (not after setting the text in code).
    virtual void textViewDidChange(TextView&) {}
    // After the user moved the insertion point or the selection (typing,
    // taps, cursor keys).
    virtual void textViewDidChangeSelection(TextView&) {}
};

} // namespace ui
