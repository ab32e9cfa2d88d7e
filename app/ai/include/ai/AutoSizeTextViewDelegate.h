#pragma once

namespace ai {

class AutoSizeTextView;

// The owner of a prompt field. Held weakly; main thread.
class AutoSizeTextViewDelegate {
public:
    virtual ~AutoSizeTextViewDelegate() = default;

    // After each change of the text: typing, an appended prompt, the clear button.
    virtual void autoSizeTextViewDidChange(AutoSizeTextView& view) = 0;
};

} // namespace ai
