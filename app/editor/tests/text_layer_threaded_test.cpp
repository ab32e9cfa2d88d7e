#include <editor/EditorScale.h>
#include <editor/TextRenderModel.h>

#include <gfx/Font.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#if defined(__SANITIZE_THREAD__)
// Pango loads fontconfig on a thread of its own and hands the result over through GLib's futex-based
// locks, and Cairo passes freed buffers between threads through a lock-free pool of its own: these
// libraries are not instrumented, so ThreadSanitizer sees neither hand-over. Our own data (the layers and
// their snapshots) stays checked.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libfontconfig.so\n"
           "race:libpangoft2-1.0.so\n"
           "race:libpango-1.0.so\n"
           "race:libglib-2.0.so\n"
           "race:libcairo.so\n";
}
#endif

namespace editor {

namespace {

std::shared_ptr<TextRenderModel> textLayer(int index) {
    text::TextModel model;
    model.title = "Layer " + std::to_string(index);
    model.fontName = index % 2 ? "Inter-Regular" : "DejaVuSans";
    model.fontSize = 20 + index % 30;
    model.text.color = text::TextColorModel{1 + index % 4, {"#FF0000", "#00FF00", "#0000FF"}};
    model.outline.color = text::TextColorModel{1, {"#000000"}};
    model.outline.width = 0.3;
    model.align.style = text::TextAlignStyleOptions::of({text::TextAlignStyleOptions::bold()});
    auto layer = std::make_shared<TextRenderModel>();
    layer->renderData.emplace(model);
    layer->renderImage();
    return layer;
}

} // namespace

// Undo snapshots of text layers are made on the recording queue while the main thread registers a font
// and renders texts.
TEST(TextLayerThreaded, SnapshotsWhileTheMainThreadRenders) {
    setEditorScale(2);
    std::vector<std::shared_ptr<TextRenderModel>> layers;
    for (int i = 0; i < 50; ++i)
        layers.push_back(textLayer(i));

    std::atomic<int> equal{0};
    std::thread queue([&] {
        for (const auto& layer : layers) {
            auto snapshot = layer->saveImageToLocal();
            equal += *snapshot == *layer ? 1 : 0;
        }
    });
    const std::filesystem::path dejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (std::filesystem::exists(dejaVu))
        gfx::Font::registerFont(dejaVu);
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(textLayer(i)->thumbnailImage());
    queue.join();
    EXPECT_EQ(equal.load(), 50);
    setEditorScale(std::nullopt);
}

} // namespace editor
