#include "support/LayerFixtures.h"

#include <editor/AspectSettingsView.h>
#include <editor/BackgroundSheet.h>
#include <editor/CanvasAspectPanel.h>
#include <editor/CutoutImageRenderView.h>
#include <editor/EditCanvas.h>
#include <editor/EditViewController.h>
#include <editor/EditorRoutes.h>
#include <editor/EditorScale.h>
#include <editor/Interfaces.h>
#include <editor/LayerActions.h>
#include <editor/LayerOrder.h>
#include <editor/SaveFlow.h>
#include <editor/StickerRenderModel.h>
#include <editor/StickerRenderView.h>

#include <panels/ColorModel.h>
#include <panels/EditBackgroundView.h>

#include <foundation/AspectOptionsView.h>
#include <foundation/AspectSettingItemView.h>
#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>

#include <help/CircleLoadingView.h>

#include <testkit/RecordedAnalytics.h>
#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <core/RunLoop.h>
#include <core/UserDefaults.h>
#include <gfx/FreedMemory.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>
#include <services/RecordingAds.h>
#include <ui/AlertController.h>
#include <ui/Button.h>
#include <ui/Constraint.h>
#include <ui/GradientLayer.h>
#include <ui/InterfaceRegistry.h>
#include <ui/Window.h>

#include <gtest/gtest.h>

#include <cmath>

namespace editor {
namespace {

using testkit::Pixel;

// Pixels per point: a 300 pixel picture is 100 points wide on the canvas, which the size checks
// below rely on.
constexpr double kScale = 3;

// The standard defaults are bound to the home of their first use: give them one for the whole run.
bool bindStandardDefaults() {
    // Being a function static, the folder is made on the first call and lives to the end of the
    // process. It has to exist before standard() is touched on the next line, because that first
    // use fixes where the defaults live.
    static testkit::TemporaryFolder processHome = testkit::TemporaryFolder::asHome();
    core::UserDefaults::standard();
    return true;
}

// Member initialisers run before the constructor body and are undone after the destructor body, so
// the constructor can hand out pointers to members as long as the destructor takes them back.
class EditViewControllerTest : public testkit::ScreenTest {
protected:
    EditViewControllerTest() {
        setEditorScale(kScale);
        registerInterfaces();
        // The local ad service never fills; a filled banner keeps the test off the ad failure path.
        ads->setDefaultOutcome(services::RecordingAds::Format::Banner,
                               services::RecordingAds::Outcome::filled());
        services::Ads::setShared(ads);
        // The analytics get a plain pointer to a member of this fixture, so the destructor has to
        // clear it before eventDefaults goes away.
        foundation::EventAnalytics::setUserDefaults(&eventDefaults);
        foundation::EventAnalytics::removeAllFlows();
        foundation::CreatePV::resetPageViews();
        foundation::CanvasPV::resetPageViews();
        // These defaults are shared by the whole run, not by one test. Without removing the two
        // keys, an export height stored by an earlier test would change the default of 1920
        // expected here and could skip the size menu.
        auto& defaults = core::UserDefaults::standard();
        defaults.removeObject("kDefaultResolutionKey");
        defaults.removeObject("kHasShowResolution");
        EditorRoutes::reset();
        // Keeps the callback instead of showing a menu, so a test decides when and with which
        // height the choice is answered.
        EditorRoutes::shared().resolutionMenu = [this](const std::shared_ptr<ui::View>& anchor,
                                                       const EditorRoutes::Presenter&,
                                                       std::function<void(double)> finished) {
            menuAnchors.push_back(anchor);
            menuFinished = std::move(finished);
        };
        // Collects the requests, so a test can count exports and look at the picture without a
        // save page opening.
        EditorRoutes::shared().savePage = [this](const EditorRoutes::Presenter&,
                                                 EditorRoutes::SaveRequest request) {
            saved.push_back(std::move(request));
        };
    }
    // Shared state is put back in the body, while the members it points to still exist.
    ~EditViewControllerTest() override {
        // History writes may still be running, so they get up to 20 seconds to finish before the
        // temporary home is deleted with the members. A test may have no screen here, having never
        // opened one or having dropped it itself.
        if (screen)
            core::RunLoop::main().runUntil([&] { return screen->history().pendingWrites() == 0; }, 20);
        // The routes capture this fixture, so they are dropped first; the two turns after it let
        // work already queued on the main loop run while the members are still there.
        EditorRoutes::reset();
        runTurns(2);
        services::Ads::setShared(nullptr);
        foundation::EventAnalytics::setUserDefaults(nullptr);
        ui::InterfaceRegistry::shared().unregisterInterface("EditViewController");
        setEditorScale(std::nullopt);
    }

    // The editor opened on a cut-out of `photo`, with its first document on the canvas.
    void open(std::shared_ptr<gfx::Image> photo,
              std::optional<foundation::OperationEntry> entry = std::nullopt) {
        // The entry and the photo are set before present(), because the document is built from
        // them once the view loads.
        screen = ui::make<EditViewController>();
        screen->from = entry;
        screen->defaultData = cutout::CutoutStyleModel(std::move(photo));
        present(screen);
        // The first history record marks the document as being on the canvas; reading sizes or
        // layers earlier could meet an unfinished layout.
        ASSERT_TRUE(runUntil([&] { return !screen->history().records().empty(); }));
        settle();
    }

    // The side is in pixels, so sticker(60) covers 20 × 20 points at a transform of scale 1. The
    // picture is solid and opaque, which lets tests find it by colour.
    std::shared_ptr<StickerRenderModel> sticker(int side, gfx::AffineTransform transform = {}) {
        auto model =
            std::make_shared<StickerRenderModel>(StickerImageModel{"s", fixtures::solid(side, side), {}});
        model->transform = transform;
        return model;
    }

    // In points and as currently laid out, so it changes after an aspect update and needs an
    // opened screen.
    gfx::Size canvas() const { return screen->centerView->bounds().size; }

    // Declared before home on purpose: members are initialised in this order, so the standard
    // defaults bind to the process-wide folder and not to the one deleted after this test.
    bool defaultsBound = bindStandardDefaults();
    // Must stay above eventDefaults, whose path is built from it, and thereby also outlives it.
    testkit::TemporaryFolder home = testkit::TemporaryFolder::asHome();
    core::UserDefaults eventDefaults{home.path() / "EventDefaults.json"};
    testkit::RecordedAnalytics analytics;
    std::shared_ptr<services::RecordingAds> ads = std::make_shared<services::RecordingAds>();
    std::shared_ptr<EditViewController> screen;
    std::vector<std::shared_ptr<ui::View>> menuAnchors;
    std::function<void(double)> menuFinished;
    std::vector<EditorRoutes::SaveRequest> saved;
};

TEST_F(EditViewControllerTest, OpensOnACutOutFittedIntoTheCanvasOfItsAspect) {
    open(fixtures::solid(3000, 2000));
    EXPECT_DOUBLE_EQ(screen->centerViewAspect->multiplier(), 1.5);
    EXPECT_NEAR(canvas().width / canvas().height, 1.5, 1e-6);
    EXPECT_DOUBLE_EQ(screen->editModel().resize.originalAspect, 1.5);
    EXPECT_EQ(screen->editModel().resize.aspectSetting.type, foundation::CanvasSettingType::original);
    EXPECT_DOUBLE_EQ(screen->editModel().resize.aspect(), 1.5);
    EXPECT_TRUE(screen->layerOrder().canShowTapGuideView);

    // One cut-out layer at 60 % of the canvas, centred.
    const auto layers = screen->renderViews();
    ASSERT_EQ(layers.size(), 1u);
    ASSERT_TRUE(std::dynamic_pointer_cast<CutoutImageRenderView>(layers[0]));
    ASSERT_EQ(screen->editModel().renderData.size(), 1u);
    // Compares pointers: the layer must hold the document's own model, not an equal copy, or later
    // edits to one would not show in the other.
    EXPECT_EQ(layers[0]->editRenderModel(), screen->editModel().renderData[0]);
    const auto& trans = layers[0]->trans();
    // Offsets are measured from the canvas centre, so zero means centred, not at the top left
    // corner.
    EXPECT_EQ(trans.tx, 0);
    EXPECT_EQ(trans.ty, 0);
    // The picture fills 60 % of the canvas both ways (same aspect), centred.
    const auto picture = std::dynamic_pointer_cast<CutoutImageRenderView>(layers[0])->imageView()->frame();
    EXPECT_NEAR(picture.width(), 0.6 * canvas().width, 0.01);
    EXPECT_NEAR(picture.height(), 0.6 * canvas().height, 0.01);
    EXPECT_NEAR(picture.midX(), canvas().width / 2, 0.01);
    EXPECT_NEAR(picture.midY(), canvas().height / 2, 0.01);
    // The layer view itself spans the whole canvas; the 60 % is the size of the image view inside
    // it.
    EXPECT_EQ(layers[0]->frame(), screen->centerView->bounds());
    EXPECT_EQ(screen->editModel().renderData[0]->transform, trans);

    // A transparent background chosen as the list's transparent swatch, shown as the checkerboard.
    const auto& background = screen->editModel().background;
    EXPECT_EQ(background.colors, std::vector<std::string>{"#00000000"});
    const auto colors = panels::ColorModel::loadFromLocal();
    // The index path is checked before it is used, then its item is looked up in the local colour
    // list, so the selected swatch and the stored colour cannot drift apart.
    ASSERT_TRUE(background.selectedIndexPath);
    EXPECT_EQ(background.selectedIndexPath->section, 0);
    EXPECT_EQ(colors.at(std::size_t(background.selectedIndexPath->item)).hexs, background.colors);
    EXPECT_TRUE(screen->backgroundView->isClear());
    const auto& pattern = screen->backgroundView->backgroundColor();
    ASSERT_TRUE(pattern);
    EXPECT_EQ(pattern->kind(), gfx::Color::Kind::Pattern);
    // The checkerboard shows at the canvas's corner, the layer at its centre.
    const auto corner = screen->centerView->convert(gfx::Point{3, 3}, nullptr);
    EXPECT_EQ(pixelAt(corner).a, 255);
    EXPECT_NE(pixelAt(corner), testkit::red);
    EXPECT_TRUE(pixelNear(centerOf(*screen->centerView), testkit::red));

    // One first step; the export height by default.
    ASSERT_EQ(screen->history().records().size(), 1u);
    EXPECT_EQ(screen->history().records()[0].type, EditRecordType::init);
    EXPECT_EQ(screen->editModel().resolution, 1920);

    // The appearance in force when the view loads, then the page views: no entry counts as create.
    const auto events = analytics.takeParameter("Content");
    const std::vector<std::pair<std::string, std::string>> want{
        {"AppearanceChoose", "System"}, {"PV", "EditPage"}, {"CreatePV", "EditPage"}};
    EXPECT_EQ(events, want);

    // The banner goes into its container; no opening interstitial was asked for.
    EXPECT_FALSE(screen->adBannerView->subviews().empty());
    EXPECT_FALSE(screen->adBannerView->isHidden());
    const auto operations = ads->operations();
    EXPECT_NE(std::find(operations.begin(), operations.end(), "requestBanner"), operations.end());
    EXPECT_EQ(std::find(operations.begin(), operations.end(), "present"), operations.end());
}

TEST_F(EditViewControllerTest, TheStoredExportHeightAndTheCanvasEntry) {
    // Has to come after the fixture's constructor, which removes the key, and before open(), which
    // reads it.
    core::UserDefaults::standard().setInteger("kDefaultResolutionKey", 2664);
    open(fixtures::solid(300, 600), foundation::OperationEntry::canvas);
    EXPECT_EQ(screen->editModel().resolution, 2664);
    EXPECT_NEAR(canvas().width / canvas().height, 0.5, 1e-6);
    const std::vector<std::pair<std::string, std::string>> want{
        {"AppearanceChoose", "System"}, {"PV", "EditPage"}, {"CanvasPV", "EditPage"}};
    EXPECT_EQ(analytics.takeParameter("Content"), want);
}

TEST_F(EditViewControllerTest, ReloadCanvasFitsOrKeepsTheStoredTransforms) {
    open(fixtures::solid(300, 300));
    EditModel document;
    // The rotation is applied first and the move second, so the offset stays exactly (30, -20)
    // instead of being turned as well.
    const auto turned =
        gfx::AffineTransform::rotation(0.5).concatenating(gfx::AffineTransform::translation(30, -20));
    document.renderData = {sticker(300, turned), sticker(150, gfx::AffineTransform::translation(10, 10))};
    document.background.colors = std::vector<std::string>{"#FF0000"};

    // With fitting on, the stored turn and offsets should be thrown away: b, tx and ty all come
    // back as zero. On a canvas 300 points wide the target is 180, so the 100 point sticker gets
    // scale 1.8 and the 50 point one 3.6.
    document.shouldScaleToFit = true;
    screen->canvas().reloadCanvas(document);
    auto layers = screen->renderViews();
    ASSERT_EQ(layers.size(), 2u);
    for (const auto& layer : layers) {
        const auto& t = layer->trans();
        // 300 and 150 pixels at scale 3.
        const double side = layer == layers[0] ? 100 : 50;
        EXPECT_EQ(t.b, 0);
        EXPECT_EQ(t.tx, 0);
        EXPECT_EQ(t.ty, 0);
        // Each picture fits into 60 % of the square canvas.
        EXPECT_NEAR(t.a * side, 0.6 * canvas().width, 0.01);
    }
    EXPECT_EQ(layers[0]->editRenderModel(), document.renderData[0]);
    EXPECT_FALSE(screen->backgroundView->isClear());
    EXPECT_FALSE(screen->backgroundSheet().isPaletteBackgroundColor);

    // Fresh stickers, because fitting may have written new transforms into the first pair, and
    // those could not show that stored transforms are kept.
    document.renderData = {sticker(300, turned), sticker(150, gfx::AffineTransform::translation(10, 10))};
    document.shouldScaleToFit = false;
    screen->canvas().reloadCanvas(document);
    layers = screen->renderViews();
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0]->trans(), turned);
    EXPECT_EQ(layers[1]->trans(), gfx::AffineTransform::translation(10, 10));
    // Only the document's layers are left on the canvas.
    EXPECT_EQ(screen->centerView->subviews().size(), 2u);
}

TEST_F(EditViewControllerTest, SavingShowsTheMenuFirstThenHandsTheRenderedPictureOver) {
    open(fixtures::solid(300, 400));
    // A small red square off the centre, on a 3:4 canvas.
    EditModel document = screen->editModel();
    document.renderData = {sticker(60, gfx::AffineTransform::translation(-50, -80))};
    document.shouldScaleToFit = false;
    screen->canvas().reloadCanvas(document);
    // Gives the editor's own document the sticker now on the canvas, so both describe the same
    // picture when it is exported.
    screen->editModel().renderData = document.renderData;
    settle();
    ASSERT_NEAR(screen->editModel().resize.aspect(), 0.75, 1e-9);
    // Drops the events of opening, so the counts below belong to the press alone.
    analytics.take();

    // First press: the event and the export-size menu only.
    tap(*screen->saveButton);
    ASSERT_EQ(menuAnchors.size(), 1u);
    EXPECT_EQ(menuAnchors[0], screen->resolutionMenuView);
    EXPECT_TRUE(saved.empty());
    auto names = analytics.names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "SaveClick"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "NewUser"), 0);
    // Answers the menu with the export height. The width follows from the aspect: 1920 × 0.75 =
    // 1440. From here on a press exports directly, which the unchanged number of menu anchors
    // confirms.
    menuFinished(1920);
    analytics.take();

    // Second press: a spinner first; once the picture is drawn on its queue the save page with a
    // 1440 × 1920 picture, then the funnel step. A press while the spinner is up starts no second export.
    // (The button's action is called directly: a headless tap runs the next turn before returning.)
    screen->saveFlow().saveContent(*screen->saveButton);
    // Counts by type among the root view's direct subviews, evaluated anew on each call.
    const auto spinners = [&] {
        const auto& views = screen->view()->subviews();
        return std::count_if(views.begin(), views.end(), [](const auto& view) {
            return dynamic_cast<help::CircleLoadingView*>(view.get()) != nullptr;
        });
    };
    // No loop turn has run since the press, so an empty list shows that the export does not finish
    // inside the call.
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(spinners(), 1);
    screen->saveFlow().saveContent(*screen->saveButton);
    ASSERT_TRUE(runUntil([&] { return !saved.empty(); }));
    // Further turns give the spinner time to go and a wrongly started second export a chance to
    // arrive before the counts are checked.
    runTurns(2);
    EXPECT_EQ(spinners(), 0);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(menuAnchors.size(), 1u);
    const auto events = analytics.takeParameter("Content");
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.front(), (std::pair<std::string, std::string>{"SaveClick", "Create_Save"}));
    // The layers' edits are reported from another thread and may come before or after the funnel step.
    EXPECT_EQ(
        std::count(events.begin(), events.end(), std::pair<std::string, std::string>{"NewUser", "Save"}), 1);
    const auto& image = saved[0].image;
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 1440);
    EXPECT_EQ(image->pixelHeight(), 1920);
    EXPECT_FALSE(saved[0].from);
    // The request carries the kind of input the editor was opened with, here the cut-out model
    // that open() set.
    EXPECT_TRUE(std::get_if<cutout::CutoutStyleModel>(&saved[0].input));

    // Written as PNG and read back, the square is where the canvas shows it.
    const auto png = gfx::ImageEncoder::png(*image);
    ASSERT_TRUE(png);
    const auto result = gfx::ImageDecoder::decode(*png);
    ASSERT_TRUE(result && *result);
    const auto& decoded = *result;
    // Export pixels per canvas point. On a canvas of 360 × 480 points k is 4, and the square's
    // centre at (180 - 50, 240 - 80) = (130, 160) lands on pixel (520, 640).
    const double k = 1920 / canvas().height;
    const gfx::Point squareCentre{canvas().width / 2 - 50, canvas().height / 2 - 80};
    EXPECT_TRUE(pixelNear(screen->centerView->convert(squareCentre, nullptr), testkit::red));
    EXPECT_TRUE(pixelNear(*decoded, squareCentre.x * k, squareCentre.y * k, testkit::red));
    // 60 px at scale 3 are 20 points: 12 points from the centre is outside, on the transparent background.
    for (const auto offset : {gfx::Point{12, 0}, gfx::Point{0, 12}, gfx::Point{-12, 0}}) {
        const auto outside = gfx::Point{squareCentre.x + offset.x, squareCentre.y + offset.y};
        EXPECT_EQ(pixelAt(*decoded, outside.x * k, outside.y * k).a, 0) << outside.x << "," << outside.y;
    }
    // 8 points is inside the half side of 10, so together with the misses at 12 this pins the
    // square's size as well as its place.
    EXPECT_TRUE(pixelNear(*decoded, (squareCentre.x + 8) * k, (squareCentre.y - 8) * k, testkit::red));
    // The checkerboard belongs to the screen: the exported corner must be fully transparent.
    EXPECT_EQ(pixelAt(*decoded, 10, 10).a, 0);
}

TEST_F(EditViewControllerTest, TheBackgroundCropKeepsTheMiddle) {
    // The size is in points, while the wanted rectangle is in pixels. For example 500 × 250 at
    // scale 2 is 1000 × 500 pixels; aspect 1 keeps 500 × 500, starting at x = (1000 - 500) / 2 =
    // 250.
    struct Case {
        gfx::Size size;
        double scale;
        double aspect;
        gfx::Rect want;
    };
    const Case cases[] = {
        {{1000, 500}, 1, 1, {250, 0, 500, 500}},      {{500, 1000}, 1, 1, {0, 250, 500, 500}},
        {{500, 250}, 2, 1, {250, 0, 500, 500}},       {{1000, 500}, 1, 2, {0, 0, 1000, 500}},
        {{1000, 1000}, 1, 0.75, {125, 0, 750, 1000}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SaveFlow::backgroundCropRect(c.size, c.scale, c.aspect), c.want)
            << c.size.width << "x" << c.size.height << " @" << c.scale << " to " << c.aspect;

    // A wide photo on a square canvas loses its left and right quarters.
    const auto halves = fixtures::makeImage(
        400, 100, [](int x, int) { return x < 150 || x >= 250 ? testkit::blue : testkit::red; });
    // At aspect 1 the height of 100 stays and the width shrinks to 100, so 150 columns go on
    // either side and x from 150 to 250 remains, exactly the red band.
    const auto cropped = SaveFlow::croppedBackground(halves, 1);
    ASSERT_TRUE(cropped);
    EXPECT_EQ(cropped->pixelWidth(), 100);
    EXPECT_EQ(cropped->pixelHeight(), 100);
    // The centres of the first and last columns: a crop shifted by a whole pixel would bring blue
    // into one of them.
    EXPECT_EQ(testkit::pixelAt(*cropped, 0.5, 50), testkit::red);
    EXPECT_EQ(testkit::pixelAt(*cropped, 99.5, 50), testkit::red);
}

TEST_F(EditViewControllerTest, TheCanvasAspectRescalesLayersByTheShorterSide) {
    open(fixtures::solid(300, 300));
    EditModel document = screen->editModel();
    // Scale, then turn, then move, so the offset is exactly (40, -60) and the scale and angle can
    // be read back separately.
    const auto placed = gfx::AffineTransform::scale(1.5, 1.5)
                            .concatenating(gfx::AffineTransform::rotation(0.3))
                            .concatenating(gfx::AffineTransform::translation(40, -60));
    document.renderData = {sticker(90, placed)};
    document.shouldScaleToFit = false;
    screen->canvas().reloadCanvas(document);
    auto layer = screen->renderViews().at(0);

    // 300 × 300 to 150 × 300 halves size and offset; the turn stays.
    screen->canvas().rescaleLayers({300, 300}, {150, 300});
    const auto& halved = layer->trans();
    EXPECT_NEAR(halved.tx, 20, 1e-9);
    EXPECT_NEAR(halved.ty, -30, 1e-9);
    // For a transform without skew, the length of (a, b) is the scale and its direction is the
    // angle.
    EXPECT_NEAR(std::hypot(halved.a, halved.b), 0.75, 1e-6);
    EXPECT_NEAR(std::atan2(halved.b, halved.a), 0.3, 1e-6);
    // The model must follow the view, or the document would keep the old placement.
    EXPECT_EQ(layer->editRenderModel()->transform, halved);

    // Through the canvas: g follows the shorter sides before and after.
    layer->setTrans(placed);
    const auto before = canvas();
    screen->canvas().updateCanvasAspect(true, 0.5);
    EXPECT_DOUBLE_EQ(screen->centerViewAspect->multiplier(), 0.5);
    // Read without settle(): the canvas must already be laid out when updateCanvasAspect()
    // returns, since the rescaling needs the new size.
    const auto after = canvas();
    EXPECT_NEAR(after.width / after.height, 0.5, 1e-6);
    EXPECT_EQ(screen->backgroundView->frame(), screen->centerView->frame());
    const double g = std::min(after.width, after.height) / std::min(before.width, before.height);
    // Makes sure the canvas really shrank; with g equal to 1 the checks below would pass without
    // any rescaling.
    EXPECT_LT(g, 1);
    EXPECT_NEAR(layer->trans().tx, 40 * g, 1e-6);
    EXPECT_NEAR(layer->trans().ty, -60 * g, 1e-6);
    EXPECT_NEAR(std::hypot(layer->trans().a, layer->trans().b), 1.5 * g, 1e-6);

    // Within 0.01 of the current aspect: no relayout, no rescale.
    const auto kept = layer->trans();
    const auto constraint = screen->centerViewAspect;
    // 0.505 differs from 0.5 by 0.005, which is under the threshold. The same constraint object
    // must remain, not merely an equal one.
    screen->canvas().updateCanvasAspect(true, 0.505);
    EXPECT_EQ(screen->centerViewAspect, constraint);
    EXPECT_EQ(canvas(), after);
    EXPECT_EQ(layer->trans(), kept);

    // Without rescaling only the canvas changes.
    screen->canvas().updateCanvasAspect(false, 1);
    EXPECT_NEAR(canvas().width, canvas().height, 1e-6);
    EXPECT_EQ(layer->trans(), kept);
}

// Adds a recorded custom ratio dialog and opens a square document, so the committed aspect starts
// at 1.
class CanvasAspectPanelTest : public EditViewControllerTest {
protected:
    // Runs after the base constructor, which resets the routes; a dialog route installed before
    // that would be lost.
    void SetUp() override {
        EditorRoutes::shared().customRatioDialog = [this](const EditorRoutes::Presenter&,
                                                          std::function<void(double, bool)> finished) {
            ++dialogs;
            dialogFinished = std::move(finished);
        };
        open(fixtures::solid(300, 300));
    }

    // Null once the panel has left the view tree, as it is found among the root view's current
    // subviews.
    std::shared_ptr<AspectSettingsView> panel() const {
        for (const auto& view : screen->view()->subviews())
            if (auto panel = std::dynamic_pointer_cast<AspectSettingsView>(view))
                return panel;
        return nullptr;
    }
    std::shared_ptr<AspectSettingsView> openPanel() {
        screen->aspectPanel().showCanvasSettings();
        settle();
        return panel();
    }
    // The strip's item of the fixed ratio `aspect`.
    std::shared_ptr<foundation::AspectSettingItemView> ratio(const AspectSettingsView& panel, double aspect) {
        // The setting is optional and is tested before it is read. Ratios are compared with a
        // tolerance, because one like 16:9 has no exact binary value.
        for (const auto& item : panel.aspectOptionsView.lock()->itemViews())
            if (item->setting() && item->setting()->type == foundation::CanvasSettingType::value &&
                std::abs(item->setting()->layoutAspect - aspect) < 1e-9)
                return item;
        return nullptr;
    }
    // The ratio the canvas is laid out with, which during a preview differs from the one in the
    // document.
    double multiplier() const { return screen->centerViewAspect->multiplier(); }

    int dialogs{0};
    std::function<void(double, bool)> dialogFinished;
};

TEST_F(CanvasAspectPanelTest, ChoicesPreviewAndCancelPutsTheCommittedAspectBack) {
    // The aspect and the step count before the panel opens; a cancelled visit must leave both as
    // they were.
    const auto committed = screen->editModel().resize;
    const auto steps = screen->history().records().size();
    auto shown = openPanel();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->frame().height(), 154);
    EXPECT_NEAR(shown->frame().maxY(), screen->bottomView->frame().maxY(), 1e-9);
    EXPECT_EQ(screen->topBar->alpha(), 0);
    EXPECT_TRUE(screen->modelReplaceButtonView->isHidden());

    auto strip = shown->aspectOptionsView.lock();
    for (double aspect : {0.75, 16.0 / 9}) {
        auto item = ratio(*shown, aspect);
        ASSERT_TRUE(item) << aspect;
        strip->itemTapped(*item);
        EXPECT_DOUBLE_EQ(multiplier(), aspect);
        EXPECT_NEAR(canvas().width / canvas().height, aspect, 1e-6);
    }
    // Two previews have changed the canvas, yet the document must stay untouched until the choice
    // is confirmed.
    EXPECT_EQ(screen->editModel().resize, committed);

    shown->dismiss();
    // The aspect is back at once, while the panel and the bars need settle() to finish leaving and
    // returning.
    EXPECT_DOUBLE_EQ(multiplier(), 1);
    settle();
    EXPECT_FALSE(shown->superview());
    EXPECT_EQ(screen->topBar->alpha(), 1);
    EXPECT_FALSE(screen->modelReplaceButtonView->isHidden());
    EXPECT_EQ(screen->editModel().resize, committed);
    EXPECT_EQ(screen->history().records().size(), steps);
}

TEST_F(CanvasAspectPanelTest, ConfirmCommitsTheChoiceWithOneStep) {
    const auto steps = screen->history().records().size();
    auto shown = openPanel();
    auto item = ratio(*shown, 0.75);
    ASSERT_TRUE(item);
    shown->aspectOptionsView.lock()->itemTapped(*item);
    shown->confirmSelected();
    EXPECT_EQ(screen->editModel().resize.aspectSetting, *item->setting());
    EXPECT_DOUBLE_EQ(screen->editModel().resize.aspect(), 0.75);
    // The preview recorded nothing, so confirming accounts for the one new step.
    ASSERT_EQ(screen->history().records().size(), steps + 1);
    EXPECT_EQ(screen->history().records().back().type, EditRecordType::changeAspect);
    settle();
    EXPECT_FALSE(shown->superview());
    EXPECT_DOUBLE_EQ(multiplier(), 0.75);

    // Confirm without a choice keeps the document, and an unchanged document records nothing.
    shown = openPanel();
    ASSERT_TRUE(shown->confirm);
    shown->confirm(std::nullopt);
    EXPECT_DOUBLE_EQ(screen->editModel().resize.aspect(), 0.75);
    EXPECT_EQ(screen->history().records().size(), steps + 1);

    // A later cancel goes back to the committed 3:4, not to the photo's square.
    shown = openPanel();
    shown->aspectOptionsView.lock()->itemTapped(*ratio(*shown, 16.0 / 9));
    shown->dismiss();
    EXPECT_DOUBLE_EQ(multiplier(), 0.75);
}

TEST_F(CanvasAspectPanelTest, TheCustomRatioAppliesOnlyWhenTheDialogGivesOne) {
    auto shown = openPanel();
    auto strip = shown->aspectOptionsView.lock();
    ASSERT_TRUE(strip->customSettingView());
    const auto selectedBefore = strip->selectedSetting();

    // A tap on the custom item asks for a ratio but must not change the canvas until the dialog
    // answers.
    strip->itemTapped(*strip->customSettingView());
    ASSERT_EQ(dialogs, 1);
    EXPECT_DOUBLE_EQ(multiplier(), 1);
    // A ratio of 0 together with true stands for no choice here: both the aspect and the strip's
    // selection stay.
    dialogFinished(0, true);
    EXPECT_DOUBLE_EQ(multiplier(), 1);
    EXPECT_EQ(strip->selectedSetting(), selectedBefore);

    strip->itemTapped(*strip->customSettingView());
    ASSERT_EQ(dialogs, 2);
    dialogFinished(1.25, false);
    EXPECT_DOUBLE_EQ(multiplier(), 1.25);
    EXPECT_DOUBLE_EQ(shown->customAspect(), 1.25);
    EXPECT_EQ(strip->selectedSetting(), strip->customSettingView());
}

TEST_F(EditViewControllerTest, PanelModeMovesTheBarsAndDarkHidesTheBackdrop) {
    open(fixtures::solid(300, 300));
    screen->enterPanelMode();
    // The constants change at once and the frames follow after settle(). At -44 the top bar ends
    // exactly at the window's upper edge, so its lower edge is 0.
    EXPECT_EQ(screen->topBarTopConstraint->constant(), -44);
    EXPECT_EQ(screen->bottomViewHeight->constant(), 124);
    EXPECT_EQ(screen->topBar->alpha(), 0);
    EXPECT_EQ(screen->bottomConstraint->constant(), 50);
    settle();
    EXPECT_EQ(screen->bottomView->frame().height(), 124);
    EXPECT_EQ(screen->topBar->frame().maxY(), 0);

    // A step while the top bar is out waits for the panel (except the panel kinds).
    const auto steps = screen->history().records().size();
    // The document is really changed first, since an unchanged one records nothing and the refusal
    // below would prove nothing.
    screen->editModel().renderData.push_back(sticker(30));
    screen->record(EditRecordType::addItem);
    EXPECT_EQ(screen->history().records().size(), steps);

    screen->exitPanelMode();
    EXPECT_EQ(screen->topBarTopConstraint->constant(), 0);
    EXPECT_EQ(screen->bottomViewHeight->constant(), 80);
    EXPECT_EQ(screen->topBar->alpha(), 1);
    settle();
    EXPECT_EQ(screen->bottomView->frame().height(), 80);
    screen->record(EditRecordType::addItem);
    // The change made during panel mode ends up as exactly one step, neither lost nor doubled.
    EXPECT_EQ(screen->history().records().size(), steps + 1);

    EXPECT_FALSE(screen->gradientLayer()->isHidden());
    window().setOverrideUserInterfaceStyle(gfx::UserInterfaceStyle::Dark);
    // The style change reaches the screen in a later turn of the loop. Going back to light
    // afterwards shows that the backdrop is not hidden for good.
    runTurns();
    EXPECT_TRUE(screen->gradientLayer()->isHidden());
    window().setOverrideUserInterfaceStyle(gfx::UserInterfaceStyle::Light);
    runTurns();
    EXPECT_FALSE(screen->gradientLayer()->isHidden());
}

TEST_F(EditViewControllerTest, RemovingALayerTakesEveryCopyInOneStep) {
    open(fixtures::solid(300, 300));
    auto twin = sticker(30);
    auto copy = sticker(30);
    // Two separate models now share one id, and removal has to go by id to catch both.
    copy->id = twin->id;
    auto& layers = screen->editModel().renderData;
    // Holds its own pointer, because layers refers to the live list, which the removal changes.
    const auto first = layers.front();
    layers.push_back(twin);
    layers.push_back(copy);
    // Puts both stickers into the recorded state, so the removal that follows is a real
    // difference.
    screen->record(EditRecordType::addItem);
    const auto steps = screen->history().records().size();

    screen->layerActions().removeElement(*twin);
    ASSERT_EQ(screen->editModel().renderData.size(), 1u);
    EXPECT_EQ(screen->editModel().renderData[0], first);
    ASSERT_EQ(screen->history().records().size(), steps + 1);
    EXPECT_EQ(screen->history().records().back().type, EditRecordType::removeItem);
    // The shared id is listed once, although two layers were removed.
    EXPECT_EQ(screen->history().records().back().targetModelIDs, std::vector<std::string>{twin->id});
}

TEST_F(EditViewControllerTest, CloseAsksBeforeLeaving) {
    open(fixtures::solid(300, 300));
    tap(*screen->closeButton);
    // The alert is presented by the tap and is looked up after its presentation has settled.
    settle();
    auto* alert = dynamic_cast<ui::AlertController*>(screen->presentedViewController());
    ASSERT_TRUE(alert);
    ASSERT_EQ(alert->actions().size(), 2u);
    EXPECT_EQ(alert->actions()[0]->style(), ui::AlertAction::Style::Cancel);
    EXPECT_EQ(alert->actions()[1]->style(), ui::AlertAction::Style::Destructive);
}

// A closed editor lets go of its photo, and what it freed goes back to the system once it is gone.
TEST_F(EditViewControllerTest, AClosedEditorReleasesItsPhotoAndTheMemoryItFreed) {
    // Weak, so the test can watch the photo without keeping it alive. The inner block ends the
    // life of the local strong pointer, leaving the editor's side as its owner.
    std::weak_ptr<gfx::Image> photo;
    {
        auto made = fixtures::solid(1600, 1200);
        photo = made;
        open(std::move(made));
    }
    ASSERT_FALSE(photo.expired());
    std::weak_ptr<EditViewController> closed = screen;
    // Waits for the history first, so that no write still under way can hold on to the editor or
    // its pictures.
    ASSERT_TRUE(runUntil([&] { return screen->history().pendingWrites() == 0; }));
    // Taken before the editor is dropped, so a release during its teardown is counted too.
    const auto releases = gfx::FreedMemory::releases();
    // Gives up the fixture's reference; presenting another controller then makes the window give
    // up its own.
    screen.reset();
    present(ui::make<ui::ViewController>());
    settle();
    EXPECT_TRUE(closed.expired()) << "the closed editor is still held";
    EXPECT_TRUE(photo.expired()) << "the closed editor's photo is still held";
    // The memory may be returned some time after the editor is gone, so the counter is awaited
    // instead of read once.
    EXPECT_TRUE(runUntil([&] { return gfx::FreedMemory::releases() > releases; }));
}

} // namespace
} // namespace editor
