#pragma once

namespace editor {

// What the canvas tells the background sheet when it shows the document's background again. Main thread.
class BackgroundPalette {
public:
    virtual ~BackgroundPalette() = default;

    // The canvas shows the document's colours: an eyedropper colour shown before is gone.
    virtual void documentColorsShown() = 0;
};

} // namespace editor
