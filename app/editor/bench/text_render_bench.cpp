// The two text costs the user feels: the text layer's picture rebuilt at the editor scale after an edit, and
// the editing screen's preview redrawn after a keystroke (the preview as tall as its text, as the screen
// makes it). The same styled text in both: 200 characters at
// 40 points with a gradient fill, an outline, a blurred shadow and a background.
#include <editor/EditorScale.h>
#include <editor/TextRenderModel.h>

#include <text/Render/TextKitRender.h>
#include <text/Render/TextRenderData.h>
#include <text/TextModel.h>

#include <gfx/AttributedString.h>
#include <gfx/Image.h>
#include <gfx/TextLayout.h>

#include <ui/View.h>

#include <benchkit/IterationTimes.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace {

constexpr double kScale = 3;
// The preview spans the phone's width on the text editing screen.
constexpr double kPreviewWidth = 375;

std::string twoHundredCharacters() {
    const std::string words = "Styled text on a picture wraps across several lines as it grows ";
    std::string title;
    while (title.size() < 200)
        title += words;
    title.resize(200);
    return title;
}

text::TextModel styledText() {
    text::TextModel model;
    model.title = twoHundredCharacters();
    model.fontName = "Inter-Regular";
    model.fontSize = 40;
    model.renderTextWidth = 300;
    model.text.color = text::TextColorModel{2, {"#FF3B30", "#007AFF"}};
    model.outline.color = text::TextColorModel{1, {"#FFFFFF"}};
    model.outline.width = 0.3;
    model.shadow.color = text::TextColorModel{1, {"#000000"}};
    model.shadow.alpha = 0.6;
    model.shadow.blur = 0.5;
    model.shadow.offsetX = 0.1;
    model.shadow.offsetY = 0.1;
    model.background.color = text::TextColorModel{1, {"#FFCC00"}};
    model.background.alpha = 0.8;
    return model;
}

void BM_TextLayerPicture(benchmark::State& state) {
    editor::setEditorScale(kScale);
    editor::TextRenderModel layer;
    layer.renderData.emplace(styledText(), kScale);
    // The first picture also loads the fonts and fills the buffer pools: an edit redraws a layer that
    // is shown already.
    layer.renderImage();
    benchkit::IterationTimes times(state, "TextLayerPicture");
    for (auto _ : state) {
        auto lap = times.lap();
        layer.renderImage();
        benchmark::DoNotOptimize(layer.thumbnailImage());
    }
    times.report();
    const auto picture = layer.thumbnailImage();
    state.counters["picture_px"] = picture ? double(picture->pixelWidth()) * picture->pixelHeight() : 0;
    editor::setEditorScale(std::nullopt);
}
BENCHMARK(BM_TextLayerPicture)->Unit(benchmark::kMillisecond);

void BM_PreviewKeystroke(benchmark::State& state) {
    auto model = styledText();
    const text::TextRenderData first(model, kScale);
    // As the editing screen sizes it: its width, and the height of the text wrapped inside the padding.
    const double wrap = kPreviewWidth - 2 * first.padding;
    const double height = std::ceil(gfx::TextLayout(gfx::AttributedString(first.title, first.attributes),
                                                    {wrap, gfx::TextLayout::unlimited})
                                        .size()
                                        .height +
                                    2 * first.padding);
    auto preview = ui::make<text::TextKitRender>(gfx::Rect{0, 0, kPreviewWidth, height});
    preview->setData(first);
    benchmark::DoNotOptimize(preview->snapshot(kScale));
    const std::string typed = "abcdefghij";
    std::size_t keystroke = 0;
    benchkit::IterationTimes times(state, "PreviewKeystroke");
    for (auto _ : state) {
        auto lap = times.lap();
        // A keystroke changes the last character (the text keeps its length, so every iteration costs the
        // same): new render data, a new layout, a redraw.
        model.title.back() = typed[keystroke++ % typed.size()];
        preview->setData(text::TextRenderData(model, kScale));
        benchmark::DoNotOptimize(preview->snapshot(kScale));
    }
    times.report();
}
BENCHMARK(BM_PreviewKeystroke)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
