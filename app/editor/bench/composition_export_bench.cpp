// The save's export as the editor runs it: a snapshot of the document taken on the main thread, the
// picture drawn from it on the global queue. Five layers (two with a single outline, one with a shadow,
// one at opacity 0.8) on a 3:4 canvas with a two-colour gradient, made from 1000 × 1000 pictures or cut
// from 4000 × 3000 (12-megapixel) photos; beside them two anchors, the same five pictures (each drawn once
// at its place, nothing derived) into a buffer made ready as the export's is: through the drawing context,
// and by Cairo alone; and the main loop's longest turn during a save.
//
// Each case also reports `first_ms`, its first iteration: run a case alone (--benchmark_filter) for the
// first export of a fresh process. As in the editor, each export draws into a buffer made ready before it
// (when the document took its size, and again after each save), outside the timed part.
#include <editor/CompositionSnapshot.h>
#include <editor/CutoutEditRenderModel.h>
#include <editor/EditModel.h>
#include <editor/EditorScale.h>
#include <editor/ExportBufferPool.h>
#include <editor/RenderComposition.h>
#include <editor/StickerRenderModel.h>

#include <cutout/CutoutStyleModel.h>
#include <panels/BorderStyle.h>

#include <core/DispatchQueue.h>
#include <core/RunLoop.h>
#include <gfx/BitmapContext.h>
#include <gfx/Context.h>
#include <gfx/Gradient.h>
#include <gfx/Image.h>

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kCanvasWidth = 300;
constexpr double kCanvasHeight = 400;
constexpr int kLayers = 5;

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A subject on a transparent surround: a soft-edged ellipse with a photo-like gradient and hashed noise.
std::shared_ptr<gfx::Image> picture(int width, int height, int seed) {
    std::vector<std::uint8_t> px(std::size_t(width) * height * 4);
    const double cx = width / 2.0;
    const double cy = height / 2.0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint32_t h = std::uint32_t(x + seed) * 73856093u ^ std::uint32_t(y) * 19349663u;
            h = (h ^ (h >> 13)) * 0x5bd1e995u;
            const int noise = int(h >> 28) - 8;
            std::uint8_t* p = px.data() + (std::size_t(y) * width + x) * 4;
            p[0] = std::uint8_t(std::clamp(30 + 200 * x / width + noise + seed * 20, 0, 255));
            p[1] = std::uint8_t(std::clamp(40 + 180 * y / height + noise, 0, 255));
            p[2] = std::uint8_t(std::clamp(220 - 75 * x / width - 75 * y / height + noise, 0, 255));
            const double d = std::hypot((x - cx) / cx, (y - cy) / cy);
            p[3] = std::uint8_t(std::clamp((0.85 - d) * 20, 0.0, 1.0) * 255);
        }
    return gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, width, height, std::move(px));
}

struct Scene {
    editor::EditModel document;
};

// What the canvas's first frame leaves behind: the layer's picture drawn once at its size on a 3×
// screen, so its pixels are ready for drawing (and its smaller copies made), as before any save.
void shownOnCanvas(const editor::EditRenderModel& layer) {
    const double side = 240 * editor::editorScale();
    const int pixels = int(side);
    gfx::BitmapContext bitmap(pixels, pixels, gfx::BitmapContext::ByteLayout::RGBAPremultipliedLast);
    const auto& image = *layer.hdImage();
    const double fit = side / std::max(image.pixelWidth(), image.pixelHeight()) * 0.5;
    bitmap.context().drawImage(image, {0, 0, image.pixelWidth() * fit, image.pixelHeight() * fit});
}

// Five layers of `width` × `height` pictures, as pictures (stickers) or cut-outs of photos.
Scene makeScene(int width, int height, bool cutouts) {
    editor::setEditorScale(3);
    Scene scene;
    scene.document.background = editor::EditBackgroundSetting::fromColors({"#FFCC99FF", "#4D66E6FF"},
                                                                          std::nullopt, false, std::nullopt);
    scene.document.resize.aspectSetting.layoutAspect = kCanvasWidth / kCanvasHeight;
    const double offsets[][2] = {{-60, -90}, {60, -90}, {0, 0}, {-60, 100}, {60, 100}};
    for (int i = 0; i < kLayers; ++i) {
        auto image = picture(width, height, i);
        std::shared_ptr<editor::EditRenderModel> layer;
        if (cutouts)
            layer = std::make_shared<editor::CutoutEditRenderModel>(cutout::CutoutStyleModel(image), false);
        else
            layer = std::make_shared<editor::StickerRenderModel>(
                editor::StickerImageModel{"layer" + std::to_string(i), image, std::nullopt});
        layer->transform =
            gfx::AffineTransform::scale(0.5, 0.5)
                .concatenating(gfx::AffineTransform::rotation(0.2 * i))
                .concatenating(gfx::AffineTransform::translation(offsets[i][0], offsets[i][1]));
        if (i < 2) {
            layer->borderStyle = panels::BorderStyle::single;
            layer->borderColors = {gfx::Color::white()};
            layer->borderWidth = 0.5;
            // As the canvas shows it.
            layer->updateBorder(layer->borderStyle, layer->borderColors, layer->borderWidth);
        }
        if (i == 2)
            layer->shadowColor = gfx::Color::black();
        if (i == 3)
            layer->opacity = 0.8;
        shownOnCanvas(*layer);
        scene.document.renderData.push_back(layer);
    }
    return scene;
}

Scene& scene(const std::string& name) {
    static std::map<std::string, Scene> scenes;
    auto found = scenes.find(name);
    if (found == scenes.end()) {
        const bool photos = name == "photos";
        found =
            scenes.emplace(name, photos ? makeScene(4000, 3000, true) : makeScene(1000, 1000, false)).first;
    }
    return found->second;
}

// The export as the save runs it, without the screen: the snapshot, then the drawing.
std::shared_ptr<gfx::Image> exportPicture(const editor::EditModel& document,
                                          editor::ExportBufferPool& buffers) {
    const auto snapshot = editor::CompositionSnapshot::of(document, {kCanvasWidth, kCanvasHeight});
    return editor::renderComposition(snapshot, nullptr, &buffers);
}

// What the editor does off the main thread before a save: the buffer of the document's export size made
// ready (here at once, on this thread).
void prepareBuffer(editor::ExportBufferPool& buffers, const editor::EditModel& document) {
    const double height = document.resolution;
    buffers.prepare(editor::ExportBufferPool::bytesFor(document.resize.aspect() * height, height),
                    [](std::function<void()> job) { job(); });
}

// The anchors' picture size: the export's at `height` points of resolution.
double widthFor(double height) {
    return height * kCanvasWidth / kCanvasHeight;
}

// A buffer of the export's size made ready as the export's is (outside the timed part).
void prepareBuffer(editor::ExportBufferPool& buffers, double height) {
    buffers.prepare(editor::ExportBufferPool::bytesFor(widthFor(height), height),
                    [](std::function<void()> job) { job(); });
}

// The same pictures drawn once each at their places over the gradient, through the drawing context into a
// ready buffer in place, as the export draws: what compositing alone costs, with nothing derived.
std::shared_ptr<gfx::Image> plainComposite(const Scene& scene, double height,
                                           editor::ExportBufferPool& buffers) {
    const double width = widthFor(height);
    auto pixels = buffers.take(editor::ExportBufferPool::bytesFor(width, height));
    {
        gfx::BitmapContext bitmap(pixels, int(width), int(height), 0,
                                  gfx::BitmapContext::ByteLayout::BGRAPremultipliedFirst);
        auto& context = bitmap.context();
        context.drawLinearGradient(
            gfx::Gradient({gfx::Color::rgb(1, 0.8, 0.6), gfx::Color::rgb(0.3, 0.4, 0.9)}), {width / 2, 0},
            {width / 2, height});
        const double k = width / kCanvasWidth;
        for (const auto& each : scene.document.renderData) {
            const auto& layer = *each;
            const auto& image = *layer.hdImage();
            const double w = image.pixelWidth() / editor::editorScale() / layer.imageScale();
            const double h = image.pixelHeight() / editor::editorScale() / layer.imageScale();
            context.save();
            context.scale(k, k);
            context.translate(kCanvasWidth / 2, kCanvasHeight / 2);
            context.concat(layer.transform);
            context.setAlpha(layer.opacity);
            context.drawImage(image, {-w / 2, -h / 2, w, h});
            context.restore();
        }
        bitmap.flush();
    }
    return gfx::Image::fromBuffer(gfx::Image::Format::BGRA8Premultiplied, int(width), int(height),
                                  std::move(pixels));
}

struct CairoDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
    void operator()(cairo_pattern_t* pattern) const { cairo_pattern_destroy(pattern); }
};
template <typename T> using CairoPtr = std::unique_ptr<T, CairoDeleter>;

// The same drawing by Cairo alone into a ready buffer: the gradient, then each picture bilinearly sampled
// (pixman) from the smaller copy the drawing context would pick, at its place and opacity.
std::shared_ptr<gfx::Image> cairoComposite(const Scene& scene, double height,
                                           editor::ExportBufferPool& buffers) {
    const double width = widthFor(height);
    const int pixelWidth = int(width);
    const int pixelHeight = int(height);
    auto pixels = buffers.take(editor::ExportBufferPool::bytesFor(width, height));
    {
        CairoPtr<cairo_surface_t> target(cairo_image_surface_create_for_data(
            pixels.data(), CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight, pixelWidth * 4));
        CairoPtr<cairo_t> cr(cairo_create(target.get()));
        CairoPtr<cairo_pattern_t> gradient(cairo_pattern_create_linear(width / 2, 0, width / 2, height));
        cairo_pattern_add_color_stop_rgb(gradient.get(), 0, 1, 0.8, 0.6);
        cairo_pattern_add_color_stop_rgb(gradient.get(), 1, 0.3, 0.4, 0.9);
        cairo_pattern_set_extend(gradient.get(), CAIRO_EXTEND_PAD);
        cairo_set_source(cr.get(), gradient.get());
        cairo_paint(cr.get());
        const double k = width / kCanvasWidth;
        for (const auto& each : scene.document.renderData) {
            const auto& layer = *each;
            const auto& image = *layer.hdImage();
            const double w = image.pixelWidth() / editor::editorScale() / layer.imageScale();
            const double h = image.pixelHeight() / editor::editorScale() / layer.imageScale();
            const auto& t = layer.transform;
            cairo_matrix_t place;
            cairo_matrix_init(&place, t.a, t.b, t.c, t.d, t.tx, t.ty);
            cairo_save(cr.get());
            cairo_scale(cr.get(), k, k);
            cairo_translate(cr.get(), kCanvasWidth / 2, kCanvasHeight / 2);
            cairo_transform(cr.get(), &place);
            cairo_translate(cr.get(), -w / 2, -h / 2);
            cairo_scale(cr.get(), w / image.pixelWidth(), h / image.pixelHeight());
            // Device pixels per stored pixel: each halving the picture allows, as the context does.
            cairo_matrix_t device;
            cairo_get_matrix(cr.get(), &device);
            const double f = std::max(std::hypot(device.xx, device.yx), std::hypot(device.xy, device.yy));
            const int wanted =
                f > 0 && f <= 0.5 ? std::min(image.maxLevel(), int(std::floor(std::log2(1 / f)))) : 0;
            const auto source = image.level(wanted);
            cairo_rectangle(cr.get(), 0, 0, image.pixelWidth(), image.pixelHeight());
            cairo_scale(cr.get(), double(image.pixelWidth()) / source->pixelWidth(),
                        double(image.pixelHeight()) / source->pixelHeight());
            // Read only: Cairo takes a mutable pointer for any image surface.
            CairoPtr<cairo_surface_t> picture(cairo_image_surface_create_for_data(
                const_cast<std::uint8_t*>(source->pixels().data()), CAIRO_FORMAT_ARGB32, source->pixelWidth(),
                source->pixelHeight(), source->bytesPerRow()));
            cairo_set_source_surface(cr.get(), picture.get(), 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_BILINEAR);
            cairo_pattern_set_extend(cairo_get_source(cr.get()), CAIRO_EXTEND_PAD);
            cairo_clip(cr.get());
            cairo_paint_with_alpha(cr.get(), layer.opacity);
            cairo_restore(cr.get());
        }
        cairo_surface_flush(target.get());
    }
    return gfx::Image::fromBuffer(gfx::Image::Format::BGRA8Premultiplied, pixelWidth, pixelHeight,
                                  std::move(pixels));
}

// Times each iteration (after `before`, untimed); the first one of the process's run of this case goes
// into `first_ms`.
template <typename Before, typename Work>
void timed(benchmark::State& state, const std::string& key, Before before, Work work) {
    static std::map<std::string, double> firsts;
    for (auto _ : state) {
        before();
        const auto start = Clock::now();
        auto image = work();
        const double took = millisecondsSince(start);
        if (!image)
            state.SkipWithError("nothing drawn");
        benchmark::DoNotOptimize(image);
        state.SetIterationTime(took / 1000);
        firsts.try_emplace(key, took);
    }
    state.counters["first_ms"] = firsts[key];
}

void BM_ExportFiveLayers1920(benchmark::State& state) {
    auto& s = scene("pictures");
    s.document.resolution = 1920;
    auto buffers = std::make_shared<editor::ExportBufferPool>();
    timed(
        state, "pictures1920", [&] { prepareBuffer(*buffers, s.document); },
        [&] { return exportPicture(s.document, *buffers); });
}

void BM_ExportFiveCutoutsOf12MP(benchmark::State& state) {
    auto& s = scene("photos");
    s.document.resolution = double(state.range(0));
    auto buffers = std::make_shared<editor::ExportBufferPool>();
    timed(
        state, "photos" + std::to_string(state.range(0)), [&] { prepareBuffer(*buffers, s.document); },
        [&] { return exportPicture(s.document, *buffers); });
}

void BM_PlainCompositeOf12MP(benchmark::State& state) {
    auto& s = scene("photos");
    const double height = double(state.range(0));
    auto buffers = std::make_shared<editor::ExportBufferPool>();
    timed(
        state, "plain" + std::to_string(state.range(0)), [&] { prepareBuffer(*buffers, height); },
        [&] { return plainComposite(s, height, *buffers); });
}

void BM_CairoCompositeOf12MP(benchmark::State& state) {
    auto& s = scene("photos");
    const double height = double(state.range(0));
    auto buffers = std::make_shared<editor::ExportBufferPool>();
    timed(
        state, "cairo" + std::to_string(state.range(0)), [&] { prepareBuffer(*buffers, height); },
        [&] { return cairoComposite(s, height, *buffers); });
}

// A save as the screen runs it: the snapshot in one main-loop turn, the drawing on the global queue, the
// picture back in another turn. Reports the longest turn of the main loop meanwhile (`longest_turn_ms`).
void BM_SaveLongestMainLoopTurn(benchmark::State& state) {
    auto& s = scene("photos");
    s.document.resolution = 1920;
    auto& loop = core::RunLoop::main();
    auto buffers = std::make_shared<editor::ExportBufferPool>();
    double longest = 0;
    for (auto _ : state) {
        prepareBuffer(*buffers, s.document);
        std::atomic<bool> done{false};
        std::shared_ptr<gfx::Image> result;
        loop.post([&] {
            auto snapshot = editor::CompositionSnapshot::of(s.document, {kCanvasWidth, kCanvasHeight});
            core::DispatchQueue::global().async([&, snapshot = std::move(snapshot)] {
                auto image = editor::renderComposition(snapshot, nullptr, buffers.get());
                core::DispatchQueue::main().async([&, image = std::move(image)] {
                    result = image;
                    done = true;
                });
            });
        });
        while (!done) {
            const auto start = Clock::now();
            loop.runTurn();
            longest = std::max(longest, millisecondsSince(start));
        }
        benchmark::DoNotOptimize(result);
    }
    state.counters["longest_turn_ms"] = longest;
}

BENCHMARK(BM_ExportFiveLayers1920)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_ExportFiveCutoutsOf12MP)
    ->Arg(1920)
    ->Arg(4096)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(BM_PlainCompositeOf12MP)
    ->Arg(1920)
    ->Arg(4096)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(BM_CairoCompositeOf12MP)
    ->Arg(1920)
    ->Arg(4096)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(BM_SaveLongestMainLoopTurn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
