// Every kind of change the editor screen confirms goes into the document as exactly one undo step, which undo
// and redo put back and take again, the canvas following; cancelling, or confirming without a change,
// records nothing.
#include "support/EditorScreenFixture.h"

#include <editor/AspectSettingsView.h>
#include <editor/CutoutImageRenderView.h>
#include <editor/TextRenderModel.h>
#include <editor/TextRenderView.h>

#include <panels/BackgroundSettingsView.h>
#include <panels/BorderSettingDelegate.h>
#include <panels/BorderSettingView.h>
#include <panels/ColorModel.h>
#include <panels/FilterSettingDelegate.h>
#include <panels/FilterSettingView.h>
#include <panels/OpacitySettingDelegate.h>
#include <panels/OpacitySettingView.h>
#include <panels/ShadowSettingDelegate.h>
#include <panels/ShadowSettingView.h>

#include <foundation/AspectOptionsView.h>
#include <foundation/AspectSettingItemView.h>
#include <foundation/CanvasSetting.h>
#include <text/TextModel.h>

#include <ui/Button.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace editor {
namespace {

using fixtures::EditorScreenTest;

// Declared ahead because a Change takes the fixture by reference before the class is defined.
class ConfirmedChangesTest;

// One kind of change: its name becomes part of the test's name, kind is the record type expected
// in the history, and make carries it out. A failed ASSERT inside make leaves that function alone;
// the step check after it then fails the test.
struct Change {
    const char* name;
    EditRecordType kind;
    std::function<void(ConfirmedChangesTest&)> make;
};

// The editor on a photo layer (left), a sticker (right) and a text over the centre, as one first step.
class ConfirmedChangesTest : public EditorScreenTest {
public:
    // Static, because the tests are instantiated from this list before a fixture exists. Being a
    // member also lets the functions in it reach the fixture's protected helpers.
    static const std::vector<Change>& changes();

protected:
    // The order is what the view helpers below rely on: photo at 0, sticker at 1, text at 2.
    void openWithThreeLayers() {
        open();
        setLayers({photoLayer(200, gfx::AffineTransform::translation(-80, 0)),
                   sticker(120, gfx::AffineTransform::translation(80, 0)),
                   textLayer("Hi", gfx::AffineTransform::translation(0, -120))});
    }

    // The document as it stands, its layers copied so that later changes to them do not reach it.
    EditModel snapshot() const {
        // Copying the document copies pointers to the same layers, so they are replaced by copies
        // one by one. Otherwise a later edit would show in the earlier snapshot too, and the
        // comparisons would find no change.
        EditModel copy = screen->editModel();
        for (auto& layer : copy.renderData)
            layer = layer->copy();
        return copy;
    }
    // The position in the history, not its length: undo moves it back while the records stay for
    // redo.
    std::size_t stepIndex() const { return screen->history().currentIndex(); }
    EditRecordType currentKind() const { return screen->history().records()[stepIndex()].type; }

    // The canvas shows the document's own layer objects, in its order.
    void expectCanvasShowsTheDocument() const {
        const auto views = screen->renderViews();
        const auto& layers = screen->editModel().renderData;
        // Stops here on a mismatch, since the loop indexes both lists with one counter.
        ASSERT_EQ(views.size(), layers.size());
        for (std::size_t i = 0; i < views.size(); ++i) {
            // Compares pointers, not contents: after undo or redo the view must hold the very
            // layer that is in the document, or later edits would go to a stray copy.
            EXPECT_EQ(views[i]->editRenderModel(), layers[i]) << "layer " << i;
            // The view has a transform of its own, which a move changes first, so it is checked
            // against the layer's.
            EXPECT_EQ(views[i]->trans(), layers[i]->transform) << "layer " << i;
        }
    }

    // Looks among the screen's direct subviews and gives null when no aspect panel is open.
    std::shared_ptr<AspectSettingsView> aspectPanel() const {
        for (const auto& view : screen->view()->subviews())
            if (auto panel = std::dynamic_pointer_cast<AspectSettingsView>(view))
                return panel;
        return nullptr;
    }
    // Finds the option with a fixed ratio, skipping entries without a setting or of another type.
    // The ratios are floating-point, so they match within 1e-9; null means that the panel does not
    // offer the ratio.
    std::shared_ptr<foundation::AspectSettingItemView> ratio(const AspectSettingsView& panel, double aspect) {
        for (const auto& item : panel.aspectOptionsView.lock()->itemViews())
            if (item->setting() && item->setting()->type == foundation::CanvasSettingType::value &&
                std::abs(item->setting()->layoutAspect - aspect) < 1e-9)
                return item;
        return nullptr;
    }
    // The screen is settled before the weak pointer is read, so the sheet has had time to appear.
    // The result is null if there is none.
    std::shared_ptr<panels::BackgroundSettingsView> openBackgroundSheet() {
        screen->backgroundSheet().showBackgroundSettings();
        settle();
        return screen->backgroundSheet().backgroundSettingsView.lock();
    }
    // The slot holds a general panel, so the result is null both when no sheet is open and when it
    // is one of another type. Callers assert on it before use.
    template <typename Sheet>
    std::shared_ptr<Sheet> sheetIn(const std::weak_ptr<panels::LayerSettingPanel>& slot) {
        settle();
        return std::dynamic_pointer_cast<Sheet>(slot.lock());
    }

    // These three look a layer up by its position now, so after a deletion or a change of order
    // the same helper can return another layer.
    std::shared_ptr<EditRenderView> photoView() const { return layerView(0); }
    std::shared_ptr<EditRenderView> stickerView() const { return layerView(1); }
    std::shared_ptr<EditRenderView> textView() const { return layerView(2); }
};

// Each change as the screen confirms it: the routes answer as their screens would, the sheets' controls act
// on the layer through its delegate and the sheet's confirm button closes it.
const std::vector<Change>& ConfirmedChangesTest::changes() {
    // Built on the first call and then kept, so an index refers to the same change wherever the
    // list is used.
    static const std::vector<Change> all{
        {"move", EditRecordType::changeFrame,
         [](ConfirmedChangesTest& t) {
             // Moves the view as a drag would, 20 across and 10 down, and then reports the end of
             // the gesture, which is the point where the change is recorded.
             auto view = t.stickerView();
             view->setTrans(view->trans().concatenating(gfx::AffineTransform::translation(20, 10)));
             t.screen->layerActions().didEndTransform(view.get());
         }},
        {"add a sticker", EditRecordType::addItem,
         [](ConfirmedChangesTest& t) {
             // The route stores the screen's callback in this local, by reference, so the answer
             // must be given before the function returns.
             std::function<void(StickerImageModel, int)> picked;
             EditorRoutes::shared().stickerPicker = [&](const EditorRoutes::Presenter&, int, auto done) {
                 picked = std::move(done);
             };
             t.screen->newLayers().addSticker();
             // The route has to be called during addSticker itself; an empty callback here means
             // that the picker was not asked for.
             ASSERT_TRUE(picked);
             picked(StickerImageModel{"new", fixtures::solid(30, 30), std::nullopt}, 0);
         }},
        {"delete", EditRecordType::removeItem,
         [](ConfirmedChangesTest& t) { t.screen->layerActions().deleteRenderView(t.stickerView()); }},
        {"move up", EditRecordType::sortItem,
         [](ConfirmedChangesTest& t) { t.screen->layerOrder().moveLayerUp(t.photoView()); }},
        {"background colour", EditRecordType::changeBackground,
         [](ConfirmedChangesTest& t) {
             auto sheet = t.openBackgroundSheet();
             ASSERT_TRUE(sheet);
             panels::ColorModel red;
             red.hexs = std::vector<std::string>{"#FF0000"};
             // The preview alone is not a confirmed change; the confirm button below makes it a
             // step. The cancelling test uses the same preview and expects no record.
             t.screen->backgroundSheet().previewBackground(nullptr, red);
             sheet->handleConfirmButtonClick(*ui::make<ui::Button>());
         }},
        {"canvas aspect", EditRecordType::changeAspect,
         [](ConfirmedChangesTest& t) {
             t.screen->aspectPanel().showCanvasSettings();
             t.settle();
             auto panel = t.aspectPanel();
             ASSERT_TRUE(panel);
             // The ratio has to differ from the one the document opens with, or confirming would
             // change nothing and record no step.
             auto item = t.ratio(*panel, 0.75);
             ASSERT_TRUE(item);
             // Tapping selects and previews the ratio; confirmSelected then puts it into the
             // document.
             panel->aspectOptionsView.lock()->itemTapped(*item);
             panel->confirmSelected();
         }},
        {"replace the photo", EditRecordType::replace,
         [](ConfirmedChangesTest& t) {
             EditorRoutes::PhotoPicked picked;
             EditorRoutes::shared().photoPicker = [&](const EditorRoutes::Presenter&,
                                                      const EditorRoutes::PhotoPickerRequest&,
                                                      auto callback) { picked = std::move(callback); };
             // The same pattern as for the sticker: the route catches the callback, and the test
             // answers in place of the photo screen.
             t.screen->layerActions().replaceLayer(t.photoView());
             ASSERT_TRUE(picked);
             picked(fixtures::solid(80, 80, testkit::blue), fixtures::solid(80, 80, testkit::blue),
                    fixtures::solid(80, 80), false);
         }},
        {"cut out again", EditRecordType::cutout,
         [](ConfirmedChangesTest& t) {
             std::function<void(EditorRoutes::Presenter, cutout::CutoutStyleModel)> done;
             EditorRoutes::shared().cutoutScreen = [&](const EditorRoutes::Presenter&,
                                                       cutout::CutoutStyleModel,
                                                       auto finished) { done = std::move(finished); };
             t.screen->layerActions().cutoutLayer(t.photoView());
             ASSERT_TRUE(done);
             // Answers as the cutout screen would, with a blue 90 by 60 picture in place of the
             // photo and no presenter.
             done(nullptr, cutout::CutoutStyleModel(fixtures::solid(90, 60, testkit::blue)));
         }},
        {"edit the text", EditRecordType::editText,
         [](ConfirmedChangesTest& t) {
             std::function<void(text::TextModel)> done;
             EditorRoutes::shared().textScreen = [&](const EditorRoutes::Presenter&,
                                                     std::optional<text::TextModel>, double,
                                                     auto finished) { done = std::move(finished); };
             t.screen->layerActions().editTextLayer(t.textView());
             ASSERT_TRUE(done);
             text::TextModel words;
             // Differs from the layer's "Hi", so the document really changes.
             words.title = "Hello again";
             done(words);
         }},
        {"mirror", EditRecordType::mirror,
         [](ConfirmedChangesTest& t) { t.screen->layerActions().flipSelectedLayer(t.stickerView()); }},
        {"opacity", EditRecordType::opacity,
         [](ConfirmedChangesTest& t) {
             // The sheet changes below share one path: open the sheet for the sticker, find it in
             // its slot, change the layer through the delegate interface of its view, and dismiss
             // with true to confirm.
             auto& sheets = t.screen->layerSheets();
             sheets.showOpacitySettings(t.stickerView());
             auto sheet = t.sheetIn<panels::OpacitySettingView>(sheets.opacitySettingView);
             ASSERT_TRUE(sheet);
             // The cast is to a reference, so a view that does not implement the delegate throws
             // and fails the test instead of being passed over.
             dynamic_cast<panels::OpacitySettingDelegate&>(*t.stickerView()).setOpacity(sheet.get(), 0.5);
             sheet->dismissSetting(*sheet, true);
         }},
        {"outline", EditRecordType::border,
         [](ConfirmedChangesTest& t) {
             auto& sheets = t.screen->layerSheets();
             sheets.showBorderSetting(t.stickerView());
             auto sheet = t.sheetIn<panels::BorderSettingView>(sheets.borderSettingView);
             ASSERT_TRUE(sheet);
             auto& layer = dynamic_cast<panels::BorderSettingDelegate&>(*t.stickerView());
             // The sticker starts without this outline, so a single blue line of width 6 is a
             // visible change to the document.
             layer.setBorder(sheet.get(), panels::BorderStyle::single, {gfx::Color::rgb(0, 0, 1)}, 6);
             sheet->dismissSetting(*sheet, true);
         }},
        {"shadow", EditRecordType::shadow,
         [](ConfirmedChangesTest& t) {
             auto& sheets = t.screen->layerSheets();
             sheets.showShadowSetting(t.stickerView());
             auto sheet = t.sheetIn<panels::ShadowSettingView>(sheets.shadowSettingView);
             ASSERT_TRUE(sheet);
             // Setting the blur alone is enough for a shadow step; the other shadow values stay as
             // the sheet found them.
             dynamic_cast<panels::ShadowSettingDelegate&>(*t.stickerView()).setShadowBlur(sheet.get(), 12);
             sheet->dismissSetting(*sheet, true);
         }},
        {"adjust", EditRecordType::filter,
         [](ConfirmedChangesTest& t) {
             auto& sheets = t.screen->layerSheets();
             sheets.showFilterSettingView(t.stickerView(), false);
             auto sheet = t.sheetIn<panels::FilterSettingView>(sheets.filterSettingView);
             ASSERT_TRUE(sheet);
             // Changes brightness alone: the other adjustments keep their defaults and no filter
             // is named.
             panels::AdjustParams adjust;
             adjust.brightness = 0.3;
             dynamic_cast<panels::FilterSettingDelegate&>(*t.stickerView())
                 .setFilter(sheet.get(), std::nullopt, adjust);
             sheet->dismissSetting(*sheet, true);
         }},
    };
    return all;
}

// The parameter is an index into the list, which gtest can copy and print simply. The class is
// separate so that the plain tests on ConfirmedChangesTest need no parameter.
class ConfirmedChangeTest : public ConfirmedChangesTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(ConfirmedChangeTest, IsOneUndoStepThatUndoAndRedoRoundTrip) {
    const auto& change = ConfirmedChangesTest::changes().at(GetParam());
    openWithThreeLayers();
    // Taken after the layers are set, so the step that undo must return to already holds them.
    const auto before = snapshot();
    const auto step = stepIndex();

    change.make(*this);
    settle();
    // Exactly one more: 0 would mean that the change was not recorded, 2 that one undo would take
    // back half of it. The test stops here because the checks below look at this step.
    ASSERT_EQ(stepIndex(), step + 1);
    EXPECT_EQ(currentKind(), change.kind);
    const auto after = snapshot();
    // Guards the rest of the test: if the change left the document as it was, the comparisons
    // after undo and redo would pass without showing anything.
    EXPECT_FALSE(after == before);
    // The live document and the record at the current position must agree, since undo and redo
    // restore from the records.
    EXPECT_TRUE(screen->editModel() == screen->history().records()[stepIndex()].model);
    expectCanvasShowsTheDocument();

    screen->undo();
    settle();
    EXPECT_EQ(stepIndex(), step);
    // The index could move while the layers stay changed, so the contents are compared as well.
    EXPECT_TRUE(snapshot() == before);
    expectCanvasShowsTheDocument();

    screen->redo();
    settle();
    EXPECT_EQ(stepIndex(), step + 1);
    // Compared with the copy taken before undo, which shares no layer objects with the document.
    EXPECT_TRUE(snapshot() == after);
    expectCanvasShowsTheDocument();
}

// The list is read while the tests are registered, to learn its size; the functions in it run
// later, one to a test.
INSTANTIATE_TEST_SUITE_P(EveryKind, ConfirmedChangeTest,
                         ::testing::Range(std::size_t(0), ConfirmedChangesTest::changes().size()),
                         [](const auto& info) {
                             // gtest accepts letters, digits and underscores in a test name, so
                             // "add a sticker" becomes add_a_sticker. Names in the list must still
                             // differ after this replacement.
                             std::string name = ConfirmedChangesTest::changes().at(info.param).name;
                             for (auto& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST_F(ConfirmedChangesTest, EveryKindOfChangeTheScreenOffersIsCovered) {
    std::vector<EditRecordType> covered;
    for (const auto& change : ConfirmedChangesTest::changes())
        covered.push_back(change.kind);
    // The first step is the document the screen opens with, never a change.
    for (int raw = 0; raw <= int(EditRecordType::removeItem); ++raw) {
        // Walks the enumeration by number, which relies on its values running without gaps from 0
        // to removeItem as the last one. A kind added after removeItem needs the loop's bound
        // moved with it.
        const auto kind = EditRecordType(raw);
        if (kind != EditRecordType::init) {
            // EXPECT and not ASSERT, so one run names each kind that is missing from the list.
            EXPECT_NE(std::find(covered.begin(), covered.end(), kind), covered.end()) << caseName(kind);
        }
    }
}

TEST_F(ConfirmedChangesTest, CancellingOrConfirmingWithoutAChangeRecordsNothing) {
    openWithThreeLayers();
    const auto before = snapshot();
    const auto step = stepIndex();
    // The length is kept besides the position: a step recorded and then undone would leave the
    // index as it was but the history longer.
    const auto records = screen->history().records().size();
    auto& sheets = screen->layerSheets();

    // The cases run one after another on the same screen, so each must leave the document as it
    // found it, with its sheet closed, for the next to start from the same state.
    const std::vector<std::pair<const char*, std::function<void()>>> cases{
        {"opacity changed, then cancelled",
         [&] {
             sheets.showOpacitySettings(stickerView());
             auto sheet = sheetIn<panels::OpacitySettingView>(sheets.opacitySettingView);
             ASSERT_TRUE(sheet);
             // The delegate acts on the layer itself, so cancelling has to put the old opacity
             // back and not merely skip the record.
             dynamic_cast<panels::OpacitySettingDelegate&>(*stickerView()).setOpacity(sheet.get(), 0.5);
             sheet->dismissSetting(*sheet, false);
         }},
        {"opacity confirmed unchanged",
         [&] {
             sheets.showOpacitySettings(stickerView());
             auto sheet = sheetIn<panels::OpacitySettingView>(sheets.opacitySettingView);
             ASSERT_TRUE(sheet);
             // Dismissed with true but nothing was changed, so confirming alone must not add a
             // step.
             sheet->dismissSetting(*sheet, true);
         }},
        {"outline changed, then cancelled",
         [&] {
             sheets.showBorderSetting(stickerView());
             auto sheet = sheetIn<panels::BorderSettingView>(sheets.borderSettingView);
             ASSERT_TRUE(sheet);
             dynamic_cast<panels::BorderSettingDelegate&>(*stickerView())
                 .setBorder(sheet.get(), panels::BorderStyle::single, {gfx::Color::rgb(0, 0, 1)}, 6);
             // False cancels where the same call with true confirms; the outline just set must be
             // gone again.
             sheet->dismissSetting(*sheet, false);
         }},
        {"adjust changed, then cancelled",
         [&] {
             sheets.showFilterSettingView(stickerView(), false);
             auto sheet = sheetIn<panels::FilterSettingView>(sheets.filterSettingView);
             ASSERT_TRUE(sheet);
             panels::AdjustParams adjust;
             adjust.brightness = 0.3;
             dynamic_cast<panels::FilterSettingDelegate&>(*stickerView())
                 .setFilter(sheet.get(), std::nullopt, adjust);
             sheet->dismissSetting(*sheet, false);
         }},
        {"aspect previewed, then cancelled",
         [&] {
             screen->aspectPanel().showCanvasSettings();
             settle();
             auto panel = aspectPanel();
             ASSERT_TRUE(panel);
             // The tap previews the new ratio on the canvas; dismissing without confirming must
             // bring back the old one.
             panel->aspectOptionsView.lock()->itemTapped(*ratio(*panel, 0.75));
             panel->dismiss();
         }},
        {"aspect confirmed without a choice",
         [&] {
             screen->aspectPanel().showCanvasSettings();
             settle();
             auto panel = aspectPanel();
             ASSERT_TRUE(panel);
             // Confirms with no setting chosen, the case where the panel was opened and left
             // untouched.
             panel->confirm(std::nullopt);
         }},
        {"background previewed, then cancelled",
         [&] {
             auto sheet = openBackgroundSheet();
             ASSERT_TRUE(sheet);
             panels::ColorModel red;
             red.hexs = std::vector<std::string>{"#FF0000"};
             screen->backgroundSheet().previewBackground(nullptr, red);
             // The red was shown as a preview, so the cancel button must restore the earlier
             // background in the document.
             sheet->handleCancelButtonClick(*ui::make<ui::Button>());
         }},
        {"background confirmed unchanged",
         [&] {
             auto sheet = openBackgroundSheet();
             ASSERT_TRUE(sheet);
             sheet->handleConfirmButtonClick(*ui::make<ui::Button>());
         }},
        {"text screen closed without a result",
         [&] {
             // The route takes the callback and drops it, as a text screen closed without an
             // answer would.
             EditorRoutes::shared().textScreen = [](const EditorRoutes::Presenter&,
                                                    std::optional<text::TextModel>, double, auto) {};
             screen->layerActions().editTextLayer(textView());
         }},
    };
    for (const auto& [name, act] : cases) {
        // Adds the case's name to a failure message, since the checks below are the same lines for
        // every case.
        SCOPED_TRACE(name);
        act();
        settle();
        EXPECT_EQ(stepIndex(), step);
        EXPECT_EQ(screen->history().records().size(), records);
        // Compared with the snapshot from before the first case, so a leftover from an earlier
        // case shows here too.
        EXPECT_TRUE(snapshot() == before);
        expectCanvasShowsTheDocument();
    }
}

} // namespace
} // namespace editor
