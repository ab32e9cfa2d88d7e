/*
 * Answers with a positive override if one is set, and otherwise asks for the screen's scale on
 * each call.
 */
#include <editor/EditorScale.h>

#include <foundation/ScreenMetrics.h>

#include <atomic>

namespace editor {

namespace {

// 0 means "not set".
std::atomic<double> scaleOverride{0};

} // namespace

double editorScale() {
    const double scale = scaleOverride.load();
    return scale > 0 ? scale : foundation::screenScale();
}

void setEditorScale(std::optional<double> scale) {
    // No value, zero, a negative number and NaN all store 0, which brings the screen's scale back.
    scaleOverride.store(scale && *scale > 0 ? *scale : 0);
}

} // namespace editor
