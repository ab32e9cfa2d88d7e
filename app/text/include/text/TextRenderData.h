#pragma once

#include <text/TextModel.h>

namespace text {

// What a text layer draws from: its text model and the margin around the laid-out text.
struct TextRenderData {
    explicit TextRenderData(TextModel model) : data(std::move(model)) {}

    TextModel data;
    double padding{0};
};

} // namespace text
