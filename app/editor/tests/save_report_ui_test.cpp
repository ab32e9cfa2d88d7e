/*
 * Checks which analytics events a save sends for a given document. The tests build the document
 * through setLayers, setBackground and the edit model, run report() for the events of one save,
 * and use only() to pick the values sent under one event name, in order. The first test taps the
 * real save button instead, because it also checks the thread each event comes from. The tables
 * list inputs next to expected values, and an empty list means that no such event may be sent. The
 * last test leaves saving aside and checks the appearance event.
 */
#include "support/SaveReportFixture.h"

#include <editor/CutoutEditRenderModel.h>
#include <editor/StickerRenderModel.h>

#include <cutout/CutoutShapeStyleModel.h>
#include <foundation/AppConfig.h>
#include <foundation/ImageNameAssociation.h>
#include <foundation/LanguageUtil.h>

#include <ui/Button.h>

#include <numbers>

namespace editor {
namespace {

using fixtures::SaveReportTest;
using Events = std::vector<std::string>;

TEST_F(SaveReportTest, ASaveReportsTheCanvasAtOnceAndTheEditsAfterwardsOffTheMainThread) {
    open();
    setBackground({});
    int saves = 0;
    // Stands in for the real save page and counts the calls, which tells the test that the save
    // got through.
    EditorRoutes::shared().savePage = [&](const EditorRoutes::Presenter&, EditorRoutes::SaveRequest) {
        ++saves;
    };
    // Drops what opening the editor and setting the background have logged, so that the count of 4
    // below covers the save alone.
    sink->take();
    tap(centerOf(*screen->saveButton));
    settle();
    ASSERT_TRUE(runUntil([&] { return saves == 1; }));
    std::vector<fixtures::ThreadTaggedAnalytics::Entry> events;
    // The events arrive over time and take() hands over those gathered since the last call, so
    // they are collected across polls until the edit event, expected last, is there.
    ASSERT_TRUE(runUntil([&] {
        for (auto& entry : sink->take())
            events.push_back(std::move(entry));
        return !events.empty() && events.back().event == "SaveFeature_Edit:Add";
    }));
    // Three canvas events and one edit. It has to be an ASSERT, since the loop below indexes into
    // the list.
    ASSERT_EQ(events.size(), 4u);
    const Events atOnce{"SaveFeature_BG:Transparent", "SaveFeature_Resize:Original",
                        "SaveFeature_Resolution:1920"};
    for (std::size_t i = 0; i < atOnce.size(); ++i) {
        EXPECT_EQ(events[i].event, atOnce[i]);
        EXPECT_TRUE(events[i].onMain) << events[i].event;
    }
    // The edit report is the last event and the one that must come from another thread.
    EXPECT_FALSE(events.back().onMain);
}

TEST_F(SaveReportTest, BackgroundsAreReportedByKindAndName) {
    open();
    auto picture = fixtures::solid(40, 40);
    auto named = fixtures::solid(40, 40);
    // The name belongs to the image object and not to its pixels: both pictures are made alike,
    // but just this one has a name to report.
    foundation::imageNameAssociation().set(named, std::string("Nature 3"));
    using Colors = std::optional<std::vector<std::string>>;
    struct Case {
        const char* what;
        std::shared_ptr<gfx::Image> image;
        Colors colors;
        bool isPalette;
        std::optional<ui::IndexPath> selected;
        Events want;
    };
    // Colours are matched as text: "#FFFFFF" is White while "#ffffff" is merely Color. Two colours
    // give Color unless the palette flag is set. For pictures the index path decides: row 0 of
    // section 0 is the user's own, reported as Custom, and elsewhere the associated name is sent,
    // or nothing if there is none.
    const std::vector<Case> cases{
        {"nothing", nullptr, std::nullopt, false, std::nullopt, {"Transparent"}},
        {"white", nullptr, Colors{{"#FFFFFF"}}, false, std::nullopt, {"White"}},
        {"white in lower case", nullptr, Colors{{"#ffffff"}}, false, std::nullopt, {"Color"}},
        {"red without #", nullptr, Colors{{"D10123"}}, false, std::nullopt, {"IDred"}},
        {"another colour", nullptr, Colors{{"#123456"}}, false, std::nullopt, {"Color"}},
        {"gradient", nullptr, Colors{{"#FFFFFF", "#000000"}}, false, std::nullopt, {"Color"}},
        {"palette gradient", nullptr, Colors{{"#FFFFFF", "#000000"}}, true, std::nullopt, {"Palette"}},
        {"own picture", picture, std::nullopt, false, ui::IndexPath::forRow(0, 0), {"Custom"}},
        {"named picture", named, std::nullopt, false, ui::IndexPath::forRow(3, 1), {"Nature 3"}},
        {"picture without name", picture, std::nullopt, false, ui::IndexPath::forRow(3, 1), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EditBackgroundSetting background;
        background.image = c.image;
        background.colors = c.colors;
        background.isPalette = c.isPalette;
        background.selectedIndexPath = c.selected;
        setBackground(background);
        EXPECT_EQ(only(report(), "SaveFeature_BG"), c.want);
    }
}

TEST_F(SaveReportTest, CanvasShapeAndResolution) {
    open();
    using foundation::CanvasSetting;
    using foundation::CanvasSettingType;
    struct Case {
        CanvasSetting setting;
        double resolution;
        Events shape;
        std::string resolutionText;
    };
    // The type decides the shape's name; for a plain value it is the localised text of the title
    // key, and without a key no shape event is sent, though the resolution still is. Resolutions
    // are cut off, not rounded: 4096.7 is reported as 4096.
    const std::vector<Case> cases{
        {{1, std::nullopt, std::nullopt, nullptr, CanvasSettingType::original, std::nullopt},
         1920,
         {"Original"},
         "1920"},
        {{1, std::nullopt, std::nullopt, nullptr, CanvasSettingType::free, std::nullopt},
         1080,
         {"Free"},
         "1080"},
        {{1, std::nullopt, std::nullopt, nullptr, CanvasSettingType::custom, 1.5},
         4096.7,
         {"Custom"},
         "4096"},
        {{1, std::string("text_resize"), std::nullopt, nullptr, CanvasSettingType::value, std::nullopt},
         2664,
         {foundation::LanguageUtil::stringWithKey("text_resize", true)},
         "2664"},
        {{1, std::nullopt, std::nullopt, nullptr, CanvasSettingType::value, std::nullopt}, 1920, {}, "1920"},
    };
    for (const auto& c : cases) {
        // Written straight into the edit model, which the next save reads; both fields are
        // replaced in each round.
        screen->editModel().resize.aspectSetting = c.setting;
        screen->editModel().resolution = c.resolution;
        const auto events = report();
        EXPECT_EQ(only(events, "SaveFeature_Resize"), c.shape);
        EXPECT_EQ(only(events, "SaveFeature_Resolution"), Events{c.resolutionText});
    }
}

TEST_F(SaveReportTest, TextsStickersAndShapes) {
    open();
    auto heart = photoLayer(80);
    // The reported name is made from the identifier: "shape_heart" becomes Heart, and
    // "shape_big_heart" becomes Bigheart, with the prefix and underscores gone and one capital.
    heart->cutoutModel->shape = cutout::CutoutShapeStyleModel{"shape_heart", {}, nullptr, nullptr};
    auto bigHeart = photoLayer(80);
    bigHeart->cutoutModel->shape = cutout::CutoutShapeStyleModel{"shape_big_heart", {}, nullptr, nullptr};
    auto heartAgain = photoLayer(80);
    heartAgain->cutoutModel->shape = cutout::CutoutShapeStyleModel{"shape_heart", {}, nullptr, nullptr};
    // Makes a new model on each call, so the three stars are separate layers. The third field is
    // what gets reported: the "plain" sticker below leaves it empty and sends no event.
    const auto star = [] {
        return std::make_shared<StickerRenderModel>(
            StickerImageModel{"star", fixtures::solid(30, 30), "star"});
    };
    const auto centred = [](text::TextModel& text) {
        text.fontName = "Inter-Bold";
        text.align.alignment = 1;
    };
    setLayers(
        {heart, textLayer(centred), star(), bigHeart, star(), textLayer(centred), star(), heartAgain,
         std::make_shared<StickerRenderModel>(StickerImageModel{"plain", fixtures::solid(30, 30), {}})});
    auto events = report();
    // Repeats are treated differently by kind: two centred texts in the same font give one Middle
    // and one Inter-Bold, and two hearts give one Heart, but three star layers give three events.
    EXPECT_EQ(only(events, "SaveFeature_Text"), Events{"Middle"});
    EXPECT_EQ(only(events, "SaveFeature_Font"), Events{"Inter-Bold"});
    EXPECT_EQ(only(events, "SaveFeature_Sticker"), (Events{"star", "star", "star"}));
    EXPECT_EQ(only(events, "SaveFeature_Shape"), (Events{"Heart", "Bigheart"}));

    // Every text feature, in the report's order, whatever the layers' order.
    setLayers({textLayer([](text::TextModel& text) {
                   text.fontName = "Inter-Regular";
                   text.align.alignment = 2;
                   // Italic is named before bold here, while the report is expected to send Bold
                   // first: the order of the options does not matter.
                   text.align.style = text::TextAlignStyleOptions::of(
                       {text::TextAlignStyleOptions::italic(), text::TextAlignStyleOptions::bold()});
                   text.shadow.color = text::TextColorModel{1, {"#000000"}};
               }),
               textLayer([](text::TextModel& text) {
                   text.fontName = "Inter-Bold";
                   text.text.color = text::TextColorModel{1, {"#FF0000"}};
                   text.outline.color = text::TextColorModel{1, {"#000000"}};
                   text.background.color = text::TextColorModel{1, {"#00FF00"}};
                   text.align.alignment = 0;
               })});
    events = report();
    // The first text accounts for Shadow to Italic and the second for TextColor to Left. Alignment
    // is always sent: 0 is Left, 1 Middle and 2 Right.
    EXPECT_EQ(only(events, "SaveFeature_Text"),
              (Events{"Shadow", "Right", "Bold", "Italic", "TextColor", "Outline", "Background", "Left"}));
    EXPECT_EQ(only(events, "SaveFeature_Font"), (Events{"Inter-Regular", "Inter-Bold"}));
    EXPECT_TRUE(only(events, "SaveFeature_Sticker").empty());
}

TEST_F(SaveReportTest, LayerEditsFiltersAndAdjustments) {
    open();
    // Without this the canvas could add a Background entry to the edits expected in the table.
    setBackground({});
    using Setup = std::function<void(EditRenderModel&)>;
    struct Case {
        const char* what;
        Setup setup;
        Events edits;
        Events filters;
        Events adjustments;
    };
    // Wraps a change to the adjustments as a layer setup. It starts from default parameters, so a
    // case differs from neutral just in the fields it names. The change is captured by copy
    // because the returned function outlives this call.
    const auto adjust = [](auto change) {
        return [change](EditRenderModel& layer) {
            panels::AdjustParams params;
            change(params);
            layer.adjust = params;
        };
    };
    // "Sticker" stands in every row because the layer itself is one. The pairs mark the limits:
    // opacity 1 is no edit but 0.99 is, and brightness 0.02 is no adjustment but 0.021 is.
    const std::vector<Case> cases{
        {"untouched", [](EditRenderModel&) {}, {"Sticker"}, {}, {}},
        {"opacity 1", [](EditRenderModel& l) { l.opacity = 1; }, {"Sticker"}, {}, {}},
        {"opacity 0.99", [](EditRenderModel& l) { l.opacity = 0.99; }, {"Sticker", "Opacity"}, {}, {}},
        {"outline",
         [](EditRenderModel& l) { l.borderStyle = panels::BorderStyle::single; },
         {"Sticker", "Outline"},
         {},
         {}},
        {"clear shadow",
         [](EditRenderModel& l) { l.shadowColor = gfx::Color::clear(); },
         {"Sticker"},
         {},
         {}},
        {"shadow",
         [](EditRenderModel& l) { l.shadowColor = gfx::Color::black(); },
         {"Sticker", "Shadow"},
         {},
         {}},
        {"filter",
         [](EditRenderModel& l) {
             l.filter = panels::EditFilter{"f", "Vivid", 0.5, {}, {}};
         },
         {"Sticker"},
         {"Vivid"},
         {}},
        {"filter at 0",
         [](EditRenderModel& l) {
             // A filter at strength 0 changes nothing and is not reported, even though it has a
             // title.
             l.filter = panels::EditFilter{"f", "Vivid", 0, {}, {}};
         },
         {"Sticker"},
         {},
         {}},
        {"filter without title",
         [](EditRenderModel& l) {
             // The title is what gets sent, so a filter without one sends nothing even at full
             // strength.
             l.filter = panels::EditFilter{"f", {}, 1, {}, {}};
         },
         {"Sticker"},
         {},
         {}},
        {"brightness 0.02",
         adjust([](panels::AdjustParams& p) { p.brightness = 0.02; }),
         {"Sticker"},
         {},
         {}},
        {"brightness 0.021",
         adjust([](panels::AdjustParams& p) { p.brightness = 0.021; }),
         {"Sticker"},
         {},
         {"lightness"}},
        {"several",
         adjust([](panels::AdjustParams& p) {
             // Set in a different order from the one expected, which shows that the report has its
             // own. Limits differ by adjustment: grain counts at 0.01, half of what brightness may
             // have unreported.
             p.grain = 0.01;
             p.contrast = 0.9;
             p.hue = std::numbers::pi / 2;
             // This close to 1 the shadows count as untouched, hence no entry for them.
             p.shadows = 1.005;
         }),
         {"Sticker"},
         {},
         {"contrast", "hue", "grain"}},
        {"tints",
         adjust([](panels::AdjustParams& p) {
             p.shadowsTint = {0.5, "FF0000"};
             p.highlightsTint = {0.5, "00FF00"};
         }),
         {"Sticker"},
         {},
         {"SHADOWS", "HIGHLIGHT"}},
        {"neutral tints",
         adjust([](panels::AdjustParams& p) {
             // Black for shadows and white for highlights count as no tint, with or without the
             // leading #, whatever the strength.
             p.shadowsTint = {0.5, "#000000"};
             p.highlightsTint = {0.5, "FFFFFF"};
         }),
         {"Sticker"},
         {},
         {}},
        {"tints without strength",
         adjust([](panels::AdjustParams& p) {
             // The opposite case: real colours, but a strength of 0.
             p.shadowsTint = {0, "FF0000"};
             p.highlightsTint = {0, "00FF00"};
         }),
         {"Sticker"},
         {},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh layer for each case, so that no setup carries over into the next.
        auto layer = sticker(40);
        c.setup(*layer);
        setLayers({layer});
        const auto events = report();
        EXPECT_EQ(only(events, "SaveFeature_Edit"), c.edits);
        EXPECT_EQ(only(events, "SaveFeature_Filter"), c.filters);
        EXPECT_EQ(only(events, "SaveFeature_adjust"), c.adjustments);
    }

    // Kinds and the canvas: each edit once, in the order first met.
    auto outlined = sticker(40);
    outlined->borderStyle = panels::BorderStyle::single;
    auto faded = textLayer([](text::TextModel&) {});
    faded->opacity = 0.5;
    // The canvas edits come first, then the layers from the bottom: the photo gives Add, the
    // outlined sticker Sticker and Outline, the faded text Text and Opacity. The last sticker adds
    // nothing, as its kind has been reported already.
    setLayers({photoLayer(80), outlined, faded, sticker(40)});
    EditBackgroundSetting background;
    background.colors = std::vector<std::string>{"#123456"};
    setBackground(background);
    screen->editModel().resize.aspectSetting = {
        1, std::nullopt, std::nullopt, nullptr, foundation::CanvasSettingType::custom, 0.5};
    EXPECT_EQ(only(report(), "SaveFeature_Edit"),
              (Events{"Resize", "Background", "Add", "Sticker", "Outline", "Text", "Opacity"}));
}

using AppearanceReportTest = fixtures::EditorScreenTest;

TEST_F(AppearanceReportTest, TheAppearanceInForce) {
    open();
    auto& config = foundation::AppConfig::shared();
    // The configuration is shared by the whole process, so the old value is kept and put back at
    // the end. The loop uses EXPECT, which lets a failing case still reach that line.
    const int before = config.appearance();
    for (const auto& [appearance, content] :
         std::vector<std::pair<int, std::string>>{{0, "System"}, {1, "Light"}, {2, "Dark"}}) {
        config.setAppearance(appearance);
        // Clears earlier events, including whatever the change of appearance logged, so that the
        // check sees this one call.
        analytics.take();
        screen->logAppearanceEvent();
        EXPECT_EQ(analytics.takeParameter("Content"),
                  (std::vector<std::pair<std::string, std::string>>{{"AppearanceChoose", content}}));
    }
    config.setAppearance(before);
}

} // namespace
} // namespace editor
