// The layer order driven on its own: the screen's views, the canvas, the tool bar and the selection are
// fakes of the interfaces it takes, the document is a real one.
#include "support/LayerFixtures.h"

#include <editor/CanvasLayers.h>
#include <editor/EditDocument.h>
#include <editor/EditOperationView.h>
#include <editor/EditSortView.h>
#include <editor/EditorRoutes.h>
#include <editor/EditorScale.h>
#include <editor/EditorScreen.h>
#include <editor/EditorViews.h>
#include <editor/Interfaces.h>
#include <editor/LayerBar.h>
#include <editor/LayerOrder.h>
#include <editor/LayerSelection.h>
#include <editor/StickerRenderModel.h>
#include <editor/StickerRenderView.h>

#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <core/UserDefaults.h>
#include <ui/ViewController.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace editor {
namespace {

// A canvas of 300 × 300 points with a banner and a bottom area; no tool bar, no template cover.
class FakeViews : public EditorViews {
public:
    // The canvas and the operation frame are siblings with the same rectangle, so a selection
    // frame does not turn up among the canvas's layers.
    FakeViews() {
        root->addSubview(center);
        root->addSubview(frame);
        root->addSubview(bottom);
        root->addSubview(banner);
    }

    const std::shared_ptr<ui::View>& rootView() override { return root; }
    const std::shared_ptr<ui::View>& centerView() const override { return center; }
    // Read afresh from the canvas's subviews, back to front, so index 0 is the bottom layer and a
    // reordering shows at once. Subviews that are not layers are skipped by the cast.
    std::vector<std::shared_ptr<EditRenderView>> renderViews() const override {
        std::vector<std::shared_ptr<EditRenderView>> views;
        for (const auto& subview : center->subviews())
            if (auto layer = std::dynamic_pointer_cast<EditRenderView>(subview))
                views.push_back(std::move(layer));
        return views;
    }
    // Handed out as a reference to the pointer itself, so a caller can replace the constraint. It
    // starts null.
    std::shared_ptr<ui::Constraint>& centerViewAspect() override { return aspect; }
    const std::shared_ptr<panels::EditBackgroundView>& backgroundView() const override {
        return none<panels::EditBackgroundView>();
    }
    const std::shared_ptr<EditOperationView>& editOperationView() const override { return frame; }
    const std::shared_ptr<ui::View>& modelReplaceButtonView() const override { return none<ui::View>(); }
    const std::shared_ptr<ui::View>& mainContentView() const override { return none<ui::View>(); }
    const std::shared_ptr<ui::PanGestureRecognizer>& pickerPanGestureRecognizer() const override {
        return none<ui::PanGestureRecognizer>();
    }
    const std::shared_ptr<ui::View>& topBar() const override { return none<ui::View>(); }
    const std::shared_ptr<ui::Button>& resolutionMenuView() const override { return none<ui::Button>(); }
    const std::shared_ptr<ui::Button>& previewThumbnailButton() const override { return none<ui::Button>(); }
    const std::shared_ptr<ui::View>& bottomView() const override { return bottom; }
    const std::shared_ptr<ui::View>& bottomInsertView() const override { return none<ui::View>(); }
    const std::shared_ptr<panels::EditBarView>& editBarView() const override {
        return none<panels::EditBarView>();
    }
    const std::shared_ptr<ui::View>& adBannerView() const override { return banner; }
    const std::shared_ptr<materials::TemplateDownloadView>& downloadProgress() const override {
        return none<materials::TemplateDownloadView>();
    }
    const std::shared_ptr<ui::View>& cancelButtonContainer() const override { return none<ui::View>(); }

    // These views are made by their initialisers before the constructor body runs, which is what
    // lets the body add them to root.
    std::shared_ptr<ui::View> root = ui::make<ui::View>(gfx::Rect{0, 0, 390, 844});
    std::shared_ptr<ui::View> center = ui::make<ui::View>(gfx::Rect{45, 100, 300, 300});
    std::shared_ptr<EditOperationView> frame = ui::make<EditOperationView>(gfx::Rect{45, 100, 300, 300});
    std::shared_ptr<ui::View> bottom = ui::make<ui::View>(gfx::Rect{0, 700, 390, 80});
    std::shared_ptr<ui::View> banner = ui::make<ui::View>(gfx::Rect{0, 780, 390, 50});
    std::shared_ptr<ui::Constraint> aspect;

private:
    // The getters return references, so a null pointer needs an object that outlives the call;
    // returning a temporary would leave the reference dangling. There is one such static for each
    // view type.
    template <typename View> static const std::shared_ptr<View>& none() {
        static const std::shared_ptr<View> empty;
        return empty;
    }
};

class FakeScreen : public EditorScreen {
public:
    // The weak pointer expires when this fake is destroyed, as `alive` holds the one lasting
    // owner.
    std::weak_ptr<const void> lifetime() const override { return alive; }
    std::shared_ptr<ui::ViewController> presenter() override { return controller; }
    std::optional<foundation::OperationEntry> entry() const override { return std::nullopt; }
    const EditorInput& input() const override { return opened; }
    void popToEditor() override {}
    void close() override {}
    // Runs the action at once, as if the screen were already visible, so a test need not wait for
    // an appearance.
    void whenAppeared(std::function<void()> action) override { action(); }
    bool isPanelOpen() const override { return false; }
    void enterPanelMode() override {}
    void exitPanelMode() override {}

    std::shared_ptr<int> alive = std::make_shared<int>(0);
    // Kept public so that a test can check that a page was presented over this very controller.
    std::shared_ptr<ui::ViewController> controller = ui::make<ui::ViewController>();
    EditorInput opened;
};

// Answers where a layer goes as the real canvas does for layer views that are the canvas's only subviews.
class FakeCanvas : public CanvasLayers {
public:
    void updateCanvasAspect(bool, double) override {}
    void reloadCanvas(const EditModel&) override {}
    void restoreCurrentRecord() override {}
    std::size_t subviewIndexForLayer(std::size_t layerIndex) const override {
        // Records the question even though the answer is the same index. The method is const,
        // which is why the list is mutable.
        askedIndices.push_back(layerIndex);
        return layerIndex;
    }
    // Stores the bare address for comparing identities; it does not keep the view alive.
    void pinToCanvas(ui::View& view) override { pinned.push_back(&view); }
    void addReplaceIndicator(const std::shared_ptr<EditRenderView>&) override {}

    mutable std::vector<std::size_t> askedIndices;
    std::vector<const ui::View*> pinned;
};

class FakeBar : public LayerBar {
public:
    void updateLayerBar(const std::shared_ptr<EditRenderView>&) override {}
    // Only refills are recorded. Updates of the bar and of the add-photo item pass silently, so
    // tests make no statement about them.
    void refillLayerBar(const std::shared_ptr<EditRenderView>& view) override { refilled.push_back(view); }
    void updateAddPhotoItem() override {}

    std::vector<std::shared_ptr<EditRenderView>> refilled;
};

class FakeSelection : public LayerSelection {
public:
    std::optional<ActionViewOptions>
    makeOperationButtons(const std::shared_ptr<EditRenderView>& view) override {
        // Notes which layer the buttons were asked for, then offers none. The selection must cope
        // with the missing options and still target the layer.
        buttonsFor.push_back(view);
        return std::nullopt;
    }
    void reselect(const std::shared_ptr<EditRenderView>&) override {}
    void panelDidClose() override {}
    void deleteRenderView(const std::shared_ptr<EditRenderView>&) override {}
    void replaceLayer(const std::shared_ptr<EditRenderView>&) override {}
    void cutoutLayer(const std::shared_ptr<EditRenderView>&) override {}
    void editTextLayer(const std::shared_ptr<EditRenderView>&) override {}
    void flipSelectedLayer(const std::shared_ptr<EditRenderView>&) override {}

    std::vector<std::shared_ptr<EditRenderView>> buttonsFor;
};

// The standard defaults are bound to the home of their first use: one home for the whole run.
bool bindStandardDefaults() {
    // Being static, the folder is made on the first call and lasts until the process ends. It has
    // to exist before standard() is first used on the next line.
    static testkit::TemporaryFolder processHome = testkit::TemporaryFolder::asHome();
    core::UserDefaults::standard();
    return true;
}

class LayerOrderOnFakesTest : public testkit::ScreenTest {
protected:
    // The scale and the interfaces come first because the layer views and the list are built
    // further down. Resetting the routes drops whatever an earlier test installed.
    LayerOrderOnFakesTest() {
        setEditorScale(3);
        registerInterfaces();
        EditorRoutes::reset();
        auto& defaults = core::UserDefaults::standard();
        // The standard defaults are shared by the whole run, so flags stored by one test would
        // still be set in the next.
        defaults.removeObject("hasShowLayerGuide");
        defaults.removeObject("hasShowSortHelp");

        // Three stickers, bottom first, in the document (its first step) and on the canvas.
        EditModel model;
        // The same order goes into the canvas and into the document, so an index means the same
        // layer in both: "a" is 0, at the bottom, and "c" is 2, on top.
        for (const char* id : {"a", "b", "c"}) {
            auto layer =
                std::make_shared<StickerRenderModel>(StickerImageModel{id, fixtures::solid(40, 40), {}});
            layer->id = id;
            auto view = ui::make<StickerRenderView>(views.center->bounds());
            view->setRenderModel(layer);
            views.center->addSubview(view);
            // Moved last, since the pointer is empty afterwards and the view has to receive the
            // layer first.
            model.renderData.push_back(std::move(layer));
        }
        // Recording after loading gives the history its first step, the state to which undo
        // returns. The list is filled from the document after that, so all three start in
        // agreement.
        document.load(std::move(model));
        document.record(EditRecordType::init);
        order->setupSortView();
        order->reloadSortView(document.layersTopFirst());
    }
    ~LayerOrderOnFakesTest() override {
        // Pending history writes are waited for here, while the document and the temporary home
        // still exist; both are destroyed after this body. The limit of 20 keeps a stuck write
        // from blocking the run for good.
        runUntil([&] { return document.history().pendingWrites() == 0; }, 20);
        EditorRoutes::reset();
        setEditorScale(std::nullopt);
    }

    // The index counts from the bottom of the canvas, and at() throws if there is no such layer.
    std::shared_ptr<EditRenderView> layerView(std::size_t index) const {
        return views.renderViews().at(index);
    }
    // The order in the document, bottom layer first, to be compared directly with canvasIds.
    std::vector<std::string> documentIds() const {
        std::vector<std::string> ids;
        for (const auto& layer : document.model().renderData)
            ids.push_back(layer->id);
        return ids;
    }
    std::vector<std::string> canvasIds() const {
        std::vector<std::string> ids;
        for (const auto& view : views.renderViews())
            ids.push_back(view->editRenderModel()->id);
        return ids;
    }
    // The list holds the top layer first, so its ids are the reverse of the other two when all
    // agree.
    std::vector<std::string> listIds() const {
        std::vector<std::string> ids;
        for (const auto& model : order->sortView->dataSource)
            ids.push_back(model->id);
        return ids;
    }
    // The steps up to the current one: an undone step that a new one replaces does not count.
    std::size_t steps() const { return document.history().currentIndex() + 1; }

    // Must stay above `home`: members are initialised in order, so the defaults are bound to the
    // folder of the whole run before this test's own folder becomes the home. Swapped, they would
    // be tied to a folder that goes away with the test.
    bool defaultsBound = bindStandardDefaults();
    testkit::TemporaryFolder home = testkit::TemporaryFolder::asHome();
    FakeViews views;
    FakeScreen screen;
    FakeCanvas canvas;
    FakeBar bar;
    FakeSelection selection;
    EditDocument document;
    // Declared last, so it is built after the objects it is given and this owner is released
    // before they are destroyed.
    std::shared_ptr<LayerOrder> order =
        std::make_shared<LayerOrder>(LayerOrder::Uses{document, views, screen, canvas, bar, selection});
};

TEST_F(LayerOrderOnFakesTest, AMoveChangesCanvasDocumentAndListTogetherAsOneStep) {
    struct Case {
        const char* name;
        std::size_t layer;
        bool up;
        std::vector<std::string> after;
        std::size_t newSteps;
    };
    // Up and down mean one place towards the top or the bottom. The two edge cases expect the
    // order unchanged and no new step, as an empty step would make an undo that does nothing
    // visible.
    const std::vector<Case> cases{
        {"bottom layer up", 0, true, {"b", "a", "c"}, 1},
        {"top layer up: nothing to pass", 2, true, {"a", "b", "c"}, 0},
        {"top layer down", 2, false, {"a", "c", "b"}, 1},
        {"bottom layer down: nothing to pass", 0, false, {"a", "b", "c"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the first step's order.
        while (document.history().canUndo())
            document.undo();
        // Undo brings back the document, but the fake canvas restores nothing, so the views are
        // put in order by hand. Sorted by id and brought to the front in turn, "a" ends at the
        // bottom and "c" on top.
        std::vector<std::shared_ptr<EditRenderView>> inOrder = views.renderViews();
        std::sort(inOrder.begin(), inOrder.end(), [](const auto& x, const auto& y) {
            return x->editRenderModel()->id < y->editRenderModel()->id;
        });
        for (const auto& view : inOrder)
            views.center->bringSubviewToFront(*view);
        // The list is refilled from the document too, so the three orders agree before the move.
        order->reloadSortView(document.layersTopFirst());
        // Taken after the undos, so the difference below is due to this case's move alone.
        const auto before = steps();
        bar.refilled.clear();

        // The view is held before the move because its index may belong to another layer
        // afterwards.
        const auto moved = layerView(c.layer);
        c.up ? order->moveLayerUp(moved) : order->moveLayerDown(moved);

        EXPECT_EQ(documentIds(), c.after);
        EXPECT_EQ(canvasIds(), c.after);
        // Reading the expected order backwards gives the list's order: b, a, c on the canvas is c,
        // a, b in the list.
        EXPECT_EQ(listIds(), std::vector<std::string>(c.after.rbegin(), c.after.rend()));
        EXPECT_EQ(steps(), before + c.newSteps);
        // Without a new step the current record is still the initial one, so its type is checked
        // only when a step was added.
        if (c.newSteps) {
            EXPECT_EQ(document.history().records()[document.history().currentIndex()].type,
                      EditRecordType::sortItem);
        }
        // The layer bar's move tools follow the layer's new place, moved or not.
        EXPECT_EQ(bar.refilled, std::vector<std::shared_ptr<EditRenderView>>{moved});
    }
}

TEST_F(LayerOrderOnFakesTest, ADroppedRowGoesWhereTheCanvasPlacesItsLayer) {
    // Fetched before the move, since index 0 holds "b" afterwards.
    const auto bottom = layerView(0);
    // Both arguments are canvas positions: "a" leaves 0 and lands at 2, and "b" and "c" each slip
    // down one place.
    order->moveLayer(0, 2);
    // The canvas is asked once, for the target position, and the moved view is pinned once after
    // changing its place.
    EXPECT_EQ(canvas.askedIndices, std::vector<std::size_t>{2});
    EXPECT_EQ(canvas.pinned, std::vector<const ui::View*>{bottom.get()});
    EXPECT_EQ(documentIds(), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(canvasIds(), (std::vector<std::string>{"b", "c", "a"}));
    // The initial step plus one for the move.
    EXPECT_EQ(steps(), 2u);

    // A row past the end moves nothing and asks nothing.
    order->moveLayer(0, 3);
    // Position 3 is one past the end of three layers. The question count stays at 1, so the range
    // is checked before the canvas is involved.
    EXPECT_EQ(canvas.askedIndices.size(), 1u);
    EXPECT_EQ(steps(), 2u);
}

TEST_F(LayerOrderOnFakesTest, ATappedRowSelectsItsLayerWithTheButtonsOfTheSelection) {
    // The list shows the top layer first.
    order->selectLayer(0);
    ASSERT_EQ(selection.buttonsFor.size(), 1u);
    // Row 0 of three rows is canvas index 2, the top layer. The frame targets it although the fake
    // selection supplied no buttons.
    EXPECT_EQ(selection.buttonsFor[0], layerView(2));
    EXPECT_EQ(views.frame->targetView(), layerView(2));

    order->selectLayer(2);
    EXPECT_EQ(views.frame->targetView(), layerView(0));
    // No such row: the selection stays.
    order->selectLayer(3);
    // Still 2 from the two valid rows, so the missing row is turned down before any buttons are
    // asked for.
    EXPECT_EQ(selection.buttonsFor.size(), 2u);
    EXPECT_EQ(views.frame->targetView(), layerView(0));
}

TEST_F(LayerOrderOnFakesTest, TheHelpPageShowsOverTheScreenOnceBeforeTheListOpens) {
    std::vector<EditorRoutes::Presenter> shownOver;
    // The lambda refers to the local vector, so it must not stay in the shared routes; the
    // fixture's destructor resets them.
    EditorRoutes::shared().sortHelpPage = [&](const EditorRoutes::Presenter& presenter) {
        shownOver.push_back(presenter);
    };
    // The first call shows the help page and answers false, which keeps the list closed. The
    // second answers true, and the single recorded presenter shows that the page did not come up
    // again.
    EXPECT_FALSE(order->layerListDidExpand());
    EXPECT_TRUE(order->layerListDidExpand());
    EXPECT_EQ(shownOver, std::vector<EditorRoutes::Presenter>{screen.controller});
}

} // namespace
} // namespace editor
