// Opening a downloaded template: a 30-layer package (a subject, 19 pictures, 10 styled texts) as a ZIP
// whose members are enciphered as the material server sends them, applied on the editor screen the way
// the download's end applies it: unpacking and deciphering into the edit folder, reading and converting
// the document, building every layer (pictures decoded, texts laid out and drawn) and placing them on the
// canvas, up to the first undo step ("init"). Target: ≤ 500 ms. The step's file writes then run on the
// recorder's queue; the program waits for them outside the timed part.
#include <editor/EditViewController.h>
#include <editor/EditorScale.h>
#include <editor/Interfaces.h>
#include <editor/TemplateDownloadFlow.h>

#include <materials/Template/TemplateListItemModel.h>

#include <foundation/AppSettings.h>
#include <foundation/FilePath.h>
#include <foundation/OperationEntry.h>

#include <core/FileManager.h>
#include <core/RunLoop.h>
#include <core/UUID.h>
#include <gfx/Image.h>
#include <gfx/ImageEncoder.h>
#include <host/HeadlessHost.h>

#include <benchkit/IterationTimes.h>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// A picture with some texture, so that its PNG is not trivially small: a hashed noise over a gradient
// with a soft round edge.
std::string picturePng(int side, int seed) {
    std::vector<std::uint8_t> px(std::size_t(side) * side * 4);
    const double c = side / 2.0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            std::uint32_t h = std::uint32_t(x + seed * 7919) * 73856093u ^ std::uint32_t(y) * 19349663u;
            h = (h ^ (h >> 13)) * 0x5bd1e995u;
            const int noise = int(h >> 28) - 8;
            std::uint8_t* p = px.data() + (std::size_t(y) * side + x) * 4;
            p[0] = std::uint8_t(std::clamp(40 + 180 * x / side + noise + seed * 9 % 40, 0, 255));
            p[1] = std::uint8_t(std::clamp(60 + 150 * y / side + noise, 0, 255));
            p[2] = std::uint8_t(std::clamp(200 - 120 * (x + y) / (2 * side) + noise, 0, 255));
            const double d = std::hypot(x - c, y - c) / c;
            p[3] = std::uint8_t(std::clamp((0.95 - d) * 20, 0.0, 1.0) * 255);
        }
    auto image = gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, side, side, std::move(px));
    auto bytes = gfx::ImageEncoder::png(*image);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// The server's enciphering of a package member: bytes 0..1023 (of a longer file) and 8192..9215 (of a file
// longer than 9216) as one AES-128-CBC chain without padding under the material key and IV.
std::string encipher(std::string plain) {
    if (plain.size() <= 1024)
        return plain;
    const bool second = plain.size() > 9216;
    std::string head = plain.substr(0, 1024);
    if (second)
        head += plain.substr(8192, 1024);
    const auto& settings = foundation::AppSettings::current();
    std::string key = settings.materialKey.substr(0, 16);
    key.resize(16, '\0');
    std::string sealed(head.size(), '\0');
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int written = 0;
    EVP_EncryptInit_ex(context, EVP_aes_128_cbc(), nullptr,
                       reinterpret_cast<const unsigned char*>(key.data()), settings.materialIV.data());
    EVP_CIPHER_CTX_set_padding(context, 0);
    EVP_EncryptUpdate(context, reinterpret_cast<unsigned char*>(sealed.data()), &written,
                      reinterpret_cast<const unsigned char*>(head.data()), int(head.size()));
    EVP_CIPHER_CTX_free(context);
    plain.replace(0, 1024, sealed.substr(0, 1024));
    if (second)
        plain.replace(8192, 1024, sealed.substr(1024));
    return plain;
}

// Writes a deflated ZIP of the members (name, bytes) inside a top folder, as packages come.
bool writeZip(const fs::path& file, const std::vector<std::pair<std::string, std::string>>& members) {
    int error = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    bool ok = zip_dir_add(archive, "package", ZIP_FL_ENC_UTF_8) >= 0;
    for (const auto& [name, bytes] : members) {
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        if (!source || zip_file_add(archive, ("package/" + name).c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            ok = false;
        }
    }
    // The members' bytes must live until the archive is written here.
    return zip_close(archive) == 0 && ok;
}

Json box(double x, double y, double width, double height, double rotation = 0) {
    return Json{
        {"translatedX", x}, {"translatedY", y}, {"width", width}, {"height", height}, {"rotation", rotation}};
}

// 1080 × 1920 document: a subject, 19 pictures with outlines and shadows, 10 styled texts.
Json templateDocument() {
    Json items = Json::array();
    auto subject = box(140, 500, 800, 800);
    subject["id"] = "subject";
    subject["type"] = "model";
    subject["image"] = Json{{"path", "subject.png"}};
    items.push_back(subject);
    for (int i = 0; i < 19; ++i) {
        auto picture = box(60 + (i % 5) * 200, 80 + (i / 5) * 420, 180, 180, 0.1 * (i % 7));
        picture["id"] = "sticker" + std::to_string(i);
        Json image{{"path", "sticker" + std::to_string(i) + ".png"}};
        if (i % 3 == 0)
            image["border"] = Json{{"style", "single"}, {"color", {"#FFFFFF"}}, {"alpha", 1}, {"width", 6}};
        if (i % 4 == 1)
            image["shadow"] = Json{{"color", {"#000000"}}, {"blur", 12}, {"degree", 0.5}, {"x", 4}, {"y", 6}};
        picture["image"] = image;
        items.push_back(picture);
    }
    const char* words[] = {"Summer sale",  "Only this week", "Fresh picks",  "Hello sunshine",
                           "New arrivals", "Made with love", "Best friends", "Weekend mood",
                           "Good vibes",   "See you soon"};
    for (int i = 0; i < 10; ++i) {
        auto text = box(90 + (i % 2) * 40, 120 + i * 170, 900, 160, i % 3 == 0 ? -0.08 : 0);
        text["id"] = "text" + std::to_string(i);
        Json styled{
            {"text", words[i]},
            {"fontSize", 96 + 8 * (i % 4)},
            {"font", {{"fontName", i % 2 ? "Inter-Bold" : "Inter-Regular"}}},
            {"color", i % 2 ? Json{"#FF3B30", "#007AFF"} : Json{"#FFFFFF"}},
            {"alpha", 1},
            {"border", {{"color", {"#1C1C1E"}}, {"alpha", 1}, {"width", 0.2}}},
            {"shadow", {{"color", {"#000000"}}, {"blur", 0.4}, {"degree", 0.6}, {"x", 0.1}, {"y", 0.1}}},
            {"kerning", 2},
            {"lineHeight", 110},
            {"alignment", i % 3}};
        if (i % 2 == 0) {
            styled["backgroundColor"] = Json{"#FFCC00"};
            styled["backgroundAlpha"] = 0.8;
        }
        text["text"] = styled;
        items.push_back(text);
    }
    return Json{
        {"width", 1080}, {"height", 1920}, {"background", {{"colors", {"#F2F2F7"}}}}, {"items", items}};
}

materials::TemplateListItemModel blankEntry() {
    materials::TemplateListItemModel item;
    item.id = "bench";
    item.name = "Bench";
    item.ratio = {9, 16, "9:16"};
    return item;
}

void BM_OpenThirtyLayerTemplate(benchmark::State& state) {
    const fs::path scratch =
        fs::temp_directory_path() / ("corvane-template-bench-" + core::UUID().uuidString());
    fs::create_directories(scratch / "home");
    setenv("CORVANE_HOME", (scratch / "home").c_str(), 1);
    editor::setEditorScale(3);
    editor::registerInterfaces();
    host::HeadlessHost host({390, 844}, 3.0);
    // The app's documents folders exist from its first start.
    fs::create_directories(foundation::FilePath::editPath());

    std::vector<std::pair<std::string, std::string>> members;
    members.emplace_back("subject.png", encipher(picturePng(800, 99)));
    for (int i = 0; i < 19; ++i)
        members.emplace_back("sticker" + std::to_string(i) + ".png", encipher(picturePng(400, i)));
    members.emplace_back("bench.json", templateDocument().dump());
    const fs::path package = scratch / "bench.zip";
    if (!writeZip(package, members)) {
        state.SkipWithError("the package could not be written");
        return;
    }

    std::size_t layers = 0;
    benchkit::IterationTimes times(state, "OpenThirtyLayerTemplate");
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh editor on the entry's empty canvas, as when the download starts.
        auto screen = ui::make<editor::EditViewController>();
        screen->from = foundation::OperationEntry::template_;
        screen->defaultData = blankEntry();
        host.window().setRootViewController(screen);
        host.runTurns(2);
        const std::size_t before = screen->history().records().size();
        state.ResumeTiming();

        {
            auto lap = times.lap();
            screen->templateFlow().applyTemplatePackage(package);
        }

        state.PauseTiming();
        layers = screen->editModel().renderData.size();
        if (screen->history().records().size() != before + 1) {
            state.SkipWithError("the template gave no first step");
            break;
        }
        core::RunLoop::main().runUntil([&] { return screen->history().pendingWrites() == 0; }, 30);
        host.window().setRootViewController(nullptr);
        host.runTurns(2);
        state.ResumeTiming();
    }
    times.report();
    state.counters["layers"] = double(layers);
    core::RunLoop::main().drainMain();
    editor::setEditorScale(std::nullopt);
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
}
BENCHMARK(BM_OpenThirtyLayerTemplate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

BENCHMARK_MAIN();
