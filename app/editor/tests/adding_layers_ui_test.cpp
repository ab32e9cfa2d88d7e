/*
 * Checks how stickers, texts, photos and duplicates are added to an open editor: where the new
 * layer lands in the stack, its size and placement, its ids and the single undo step it leaves.
 * The tests put fakes into EditorRoutes that keep the callback a picker or text screen would call,
 * then call it themselves and let the screen settle. AddingLayersTest holds the shared check of
 * the step, which needs the record count taken before the action.
 */
#include "support/EditorScreenFixture.h"

#include <editor/CutoutImageRenderView.h>
#include <editor/EditOperationButton.h>
#include <editor/EditOperationView.h>
#include <editor/StickerRenderView.h>
#include <editor/TextRenderModel.h>
#include <editor/TextRenderView.h>

#include <gfx/Image.h>
#include <ui/ImageView.h>
#include <ui/NavigationController.h>
#include <ui/ViewController.h>

#include <cmath>
#include <numbers>

namespace editor {
namespace {

using fixtures::EditorScreenTest;

class AddingLayersTest : public EditorScreenTest {
protected:
    // The last step's kind and ids.
    void expectAddedStep(std::size_t recordsBefore, const std::shared_ptr<EditRenderView>& view) {
        // ASSERT leaves just this helper, so it guards the dereferences below but does not stop
        // the calling test.
        ASSERT_TRUE(view && view->editRenderModel());
        // Exactly one record more: adding a layer must undo as one step.
        ASSERT_EQ(screen->history().records().size(), recordsBefore + 1);
        EXPECT_EQ(kinds().back(), EditRecordType::addItem);
        EXPECT_EQ(screen->history().records().back().targetModelIDs,
                  std::vector<std::string>{view->editRenderModel()->id});
        EXPECT_EQ(selected(), view);
        EXPECT_EQ(documentIds(), canvasIds());
    }
    // The scale that fits a layer of `size` points into 60 % of the canvas.
    double fitScale(gfx::Size size) const {
        // The tighter side decides: on a 300 x 300 canvas a 200 x 100 layer gives min(0.9, 1.8) =
        // 0.9.
        const auto canvas = screen->centerView->bounds().size;
        return std::min(0.6 * canvas.width / size.width, 0.6 * canvas.height / size.height);
    }
};

TEST_F(AddingLayersTest, ANewStickerLandsAboveTheTemplateSubjectOrOnTop) {
    open();
    auto subject = photoLayer(300, {}, true);
    subject->isInitFromTemplate = true;
    // Bottom to top: the template subject sits at index 1 with two stickers above it, so directly
    // above the subject and on top are different places, 2 and 4.
    setLayers({sticker(150), subject, sticker(90), sticker(60)});
    // Taken before adding, to show below that the subject stays at 1 and the sticker above it
    // moves from 2 to 3.
    const auto ids = canvasIds();

    std::vector<int> sections;
    std::function<void(StickerImageModel, int)> picked;
    // The fake opens nothing; it keeps the section asked for and the callback, so the test decides
    // when and with what the picker answers.
    EditorRoutes::shared().stickerPicker = [&](const EditorRoutes::Presenter&, int section, auto done) {
        sections.push_back(section);
        picked = std::move(done);
    };
    const auto records = screen->history().records().size();
    screen->newLayers().addSticker();
    ASSERT_TRUE(picked);
    // The 600 x 300 picture is expected to count as a 200 x 100 layer in the fit further down.
    picked(StickerImageModel{"", fixtures::solid(600, 300), "star"}, 3);
    settle();
    ASSERT_EQ(screen->renderViews().size(), 5u);
    const auto added = layerView(2);
    EXPECT_TRUE(std::dynamic_pointer_cast<StickerRenderView>(added));
    EXPECT_EQ(canvasIds()[1], ids[1]);
    EXPECT_EQ(canvasIds()[3], ids[2]);
    expectAddedStep(records, added);
    // Fitted into 60 % of the canvas, centred; a new id of its own.
    EXPECT_EQ(added->trans(), gfx::AffineTransform::scale(fitScale({200, 100}), fitScale({200, 100})));
    EXPECT_EQ(added->editRenderModel()->transform, added->trans());
    EXPECT_FALSE(added->editRenderModel()->id.empty());

    // The section chosen last opens next time; a picture without pixels adds nothing.
    screen->newLayers().addSticker();
    // The first opening asks for section 0; the second asks for 3, the section passed back with
    // the star.
    ASSERT_EQ(sections, (std::vector{0, 3}));
    picked(StickerImageModel{"", nullptr, "none"}, 1);
    settle();
    EXPECT_EQ(screen->renderViews().size(), 5u);
    EXPECT_EQ(screen->history().records().size(), records + 1);

    // On a plain document it goes on top.
    setLayers({sticker(150), sticker(90)});
    screen->newLayers().addSticker();
    picked(StickerImageModel{"", fixtures::solid(90, 90), std::nullopt}, 1);
    settle();
    ASSERT_EQ(screen->renderViews().size(), 3u);
    EXPECT_EQ(selected(), layerView(2));
}

TEST_F(AddingLayersTest, ANewTextStandsCentredAtScaleOneAndANewPhotoShowsTheWholePicture) {
    open();
    std::function<void(text::TextModel)> typed;
    EditorRoutes::shared().textScreen = [&](const EditorRoutes::Presenter&,
                                            std::optional<text::TextModel> model, double width, auto done) {
        // A new text passes no model and a width of 0; there is nothing to edit yet.
        EXPECT_FALSE(model);
        EXPECT_EQ(width, 0);
        typed = std::move(done);
    };
    auto records = screen->history().records().size();
    screen->newLayers().addText();
    ASSERT_TRUE(typed);
    text::TextModel words;
    words.title = "New";
    typed(words);
    settle();
    // The opened document already holds one layer, so the text is index 1.
    ASSERT_EQ(screen->renderViews().size(), 2u);
    auto text = std::dynamic_pointer_cast<TextRenderView>(layerView(1));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->trans(), gfx::AffineTransform::identity());
    expectAddedStep(records, text);

    // The picker is pushed over the editor and goes once a photo is picked.
    std::vector<EditorRoutes::PhotoPickerRequest> requests;
    EditorRoutes::PhotoPicked picked;
    auto pickerScreen = ui::make<ui::ViewController>();
    EditorRoutes::shared().photoPicker = [&](const EditorRoutes::Presenter& editor,
                                             const EditorRoutes::PhotoPickerRequest& request, auto done) {
        requests.push_back(request);
        picked = std::move(done);
        // Without a navigation stack nothing is pushed; the fake then just keeps the request and
        // the callback.
        if (auto* stack = editor->navigationController())
            stack->pushViewController(pickerScreen, false);
    };
    records = screen->history().records().size();
    screen->newLayers().addPhoto();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].aiCutout);
    EXPECT_FALSE(requests[0].cartoon);
    // Closed without a photo.
    picked(nullptr, nullptr, nullptr, false);
    settle();
    EXPECT_EQ(screen->renderViews().size(), 2u);
    EXPECT_EQ(screen->history().records().size(), records);

    // The last argument is true this time, and the AI cutout is then expected on both the view and
    // the model's isNeedAi.
    picked(fixtures::solid(600, 300, testkit::blue), nullptr, nullptr, true);
    settle();
    ASSERT_EQ(screen->renderViews().size(), 3u);
    auto photo = std::dynamic_pointer_cast<CutoutImageRenderView>(layerView(2));
    ASSERT_TRUE(photo);
    expectAddedStep(records, photo);
    EXPECT_TRUE(photo->shouldAICutout());
    const auto model = std::dynamic_pointer_cast<CutoutEditRenderModel>(photo->editRenderModel());
    ASSERT_TRUE(model && model->cutoutModel);
    EXPECT_TRUE(model->cutoutModel->isSample);
    EXPECT_TRUE(model->cutoutModel->isNeedAi);
    // The whole picture, 2:1, fitted into 60 % of the canvas.
    const auto shown = photo->imageView()->frame();
    // A 2:1 picture keeps its shape, and the width is the side that meets the 60 % limit.
    EXPECT_NEAR(shown.width() / shown.height(), 2, 1e-6);
    EXPECT_NEAR(shown.width(), 0.6 * screen->centerView->bounds().width(), 0.01);
    EXPECT_NEAR(shown.midX(), screen->centerView->bounds().width() / 2, 0.01);
}

TEST_F(AddingLayersTest, APickedPhotoIsPoppedAndTheAddPhotoLimitIsChecked) {
    // The editor sits in a navigation controller here, so pushing and popping the picker can be
    // counted.
    screen = ui::make<EditViewController>();
    screen->defaultData = cutout::CutoutStyleModel(fixtures::solid(300, 300));
    auto navigation = ui::make<ui::NavigationController>(screen);
    navigation->setNavigationBarHidden(true, false);
    present(navigation);
    ASSERT_TRUE(runUntil([&] { return !screen->history().records().empty(); }));
    settle();
    // The main bar's last tool.
    const auto addPhoto = screen->editBarView->editBarItems.back();

    EditorRoutes::PhotoPicked picked;
    EditorRoutes::shared().photoPicker = [&](const EditorRoutes::Presenter& editor,
                                             const EditorRoutes::PhotoPickerRequest&, auto done) {
        picked = std::move(done);
        editor->navigationController()->pushViewController(ui::make<ui::ViewController>(), false);
    };
    // One layer is there from the start. Rounds 1 to 4 leave 2 to 5 layers and the tool on; round
    // 5 makes 6 and turns it off.
    for (int i = 1; i < 6; ++i) {
        screen->newLayers().addPhoto();
        // Two controllers: the editor and the pushed picker. After the callback the editor must be
        // on top again.
        ASSERT_EQ(navigation->viewControllers().size(), 2u);
        picked(fixtures::solid(100, 100), nullptr, nullptr, false);
        settle();
        EXPECT_EQ(navigation->topViewController(), screen.get());
        EXPECT_EQ(addPhoto->isUserInteractionEnabled(), i < 5) << i;
    }
    EXPECT_EQ(screen->renderViews().size(), 6u);
}

TEST_F(AddingLayersTest, ADuplicateStandsFourPointsOffDirectlyAboveItsOriginal) {
    open();
    // Scale 2, a turn of 30 degrees and an offset of (-20, 15); the copy must stand at (-16, 19)
    // with the same scale and turn. The four points are thus added in canvas points, not along the
    // layer's turned and doubled axes.
    const auto turned = gfx::AffineTransform::scale(2, 2)
                            .concatenating(gfx::AffineTransform::rotation(30 * std::numbers::pi / 180))
                            .concatenating(gfx::AffineTransform::translation(-20, 15));
    auto user = photoLayer(150, turned);
    auto subject = photoLayer(150, gfx::AffineTransform::translation(60, 0), true);
    setLayers({user, subject, sticker(90, gfx::AffineTransform::translation(0, 100))});

    auto original = std::dynamic_pointer_cast<CutoutImageRenderView>(layerView(0));
    auto records = screen->history().records().size();
    screen->newLayers().duplicateLayer(original);
    settle();
    ASSERT_EQ(screen->renderViews().size(), 4u);
    auto copy = std::dynamic_pointer_cast<CutoutImageRenderView>(layerView(1));
    ASSERT_TRUE(copy);
    expectAddedStep(records, copy);
    EXPECT_NEAR(copy->trans().tx, turned.tx + 4, 1e-9);
    EXPECT_NEAR(copy->trans().ty, turned.ty + 4, 1e-9);
    EXPECT_NEAR(copy->trans().a, turned.a, 1e-12);
    EXPECT_NEAR(copy->trans().b, turned.b, 1e-12);
    // The picture's centre moved by (4, 4) canvas points.
    EXPECT_NEAR(copy->imageView()->frame().midX(), original->imageView()->frame().midX() + 4, 1e-6);
    EXPECT_NEAR(copy->imageView()->frame().midY(), original->imageView()->frame().midY() + 4, 1e-6);
    // The view's id is shared with the original, while the model gets a new one, by which the
    // history and the document tell the two apart.
    EXPECT_EQ(copy->id(), original->id());
    EXPECT_NE(copy->editRenderModel()->id, original->editRenderModel()->id);
    // The copied layer is no template subject, so it has no replace bubble.
    EXPECT_FALSE(copy->replaceIndicatorView());

    // A template subject's copy gets a bubble of its own.
    auto placeholder = std::dynamic_pointer_cast<CutoutImageRenderView>(layerView(2));
    records = screen->history().records().size();
    screen->newLayers().duplicateLayer(placeholder);
    settle();
    // The first copy went in at index 1, so the subject is now at 2 and its own copy lands at 3.
    auto subjectCopy = std::dynamic_pointer_cast<CutoutImageRenderView>(layerView(3));
    ASSERT_TRUE(subjectCopy);
    expectAddedStep(records, subjectCopy);
    ASSERT_TRUE(subjectCopy->replaceIndicatorView());
    EXPECT_NE(subjectCopy->replaceIndicatorView(), placeholder->replaceIndicatorView());
    // The bubble is a child of the shared button view, not of the layer.
    EXPECT_EQ(subjectCopy->replaceIndicatorView()->superview(), screen->modelReplaceButtonView.get());
}

TEST_F(AddingLayersTest, TheCopyButtonOfATextLayerDuplicatesIt) {
    open();
    auto text = std::make_shared<TextRenderModel>();
    text::TextModel words;
    words.title = "Twice";
    text->renderData.emplace(words);
    // The layer needs its layout before it goes on the canvas, as the used text size is zero
    // without it.
    text->renderImage();
    setLayers({photoLayer(300), text});
    const auto original = layerView(1);
    const auto options = screen->layerActions().makeOperationButtons(original);
    auto copyButton = std::dynamic_pointer_cast<EditOperationButton>(options->bottomLeft);
    ASSERT_TRUE(copyButton);
    EXPECT_EQ(copyButton->imageName(), "edit_handle_copy");
    const auto records = screen->history().records().size();
    copyButton->handleButtonClick();
    settle();
    ASSERT_EQ(screen->renderViews().size(), 3u);
    auto copy = std::dynamic_pointer_cast<TextRenderView>(layerView(2));
    ASSERT_TRUE(copy);
    expectAddedStep(records, copy);
    // The original has no offset, so four points each way is the whole transform.
    EXPECT_EQ(copy->trans(), gfx::AffineTransform::translation(4, 4));
    const auto copied = std::dynamic_pointer_cast<TextRenderModel>(copy->editRenderModel());
    ASSERT_TRUE(copied && copied->renderData);
    EXPECT_EQ(copied->renderData->data.title, "Twice");
}

} // namespace
} // namespace editor
