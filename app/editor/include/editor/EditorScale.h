#pragma once

#include <optional>

namespace editor {

// The screen scale (pixels per point) the editor's layers size their thumbnails, outlines and shadows
// by. The main screen's scale unless set (tests set it). Any thread.
double editorScale();
// Sets the scale for the whole process; none goes back to the main screen's scale.
void setEditorScale(std::optional<double> scale);

} // namespace editor
