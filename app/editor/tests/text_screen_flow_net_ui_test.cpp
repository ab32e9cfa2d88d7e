// Adding and editing a text as a new user would: the editor's Text tool opens the text screen, the user
// types, picks a preset and a font whose file comes from a resource host on the loopback, and confirms;
// then edits the text through the layer's edit button and undoes both steps.
#include "support/EditorScreenFixture.h"

#include <editor/TextRenderModel.h>
#include <editor/TextRenderView.h>

#include <text/EditTextViewController.h>
#include <text/Font/FontListView.h>
#include <text/Interfaces.h>
#include <text/Render/TextContainerView.h>
#include <text/Style/InnerTextStyleView.h>
#include <text/Style/TextStyleModel.h>
#include <text/Style/TextStyleView.h>
#include <text/TextModelEdits.h>

#include <foundation/LanguageUtil.h>
#include <foundation/testing/ProgramConfig.h>

#include <testkit/LoopbackServer.h>

#include <core/FileManager.h>
#include <net/HttpClient.h>
#include <ui/Button.h>
#include <ui/CollectionView.h>
#include <ui/CollectionViewCell.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace editor {
namespace {

// Lives at namespace scope, so it is built before gtest creates the first fixture and outlasts the
// last one. Both tests share this one folder, and anything the first leaves in it is there for the
// second.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

// Debian's fonts-dejavu-core, the file the host serves for the list's "DejaVuSerif".
const std::filesystem::path kServedFont = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
// Compared both with the name in the font list and with the PostScript name of the font that is
// finally drawn, so it has to equal both.
constexpr const char* kFontName = "DejaVuSerif";

class TextScreenFlowTest : public fixtures::EditorScreenTest {
protected:
    // gtest runs this once, ahead of the first fixture's constructor, so the configuration is in
    // place before the editor screen is built.
    static void SetUpTestSuite() {
        // The program's configuration, with no remote configuration to reach.
        EXPECT_TRUE(foundation::testing::programConfigOnFallbackHost());
    }

    // The font bytes are read before the server starts because the handler reads `fontFile` while
    // serving. The address is stored last, as it comes from the started server, but still before a
    // test calls open().
    TextScreenFlowTest() {
        text::registerInterfaces();
        auto font = core::FileManager::readFile(kServedFont);
        EXPECT_TRUE(font) << kServedFont << " (fonts-dejavu-core is a test dependency)";
        // A constructor cannot use ASSERT, so a missing font fails the expectation above and setup
        // goes on with an empty body to serve.
        fontFile = font.value_or("");
        // Only the font file is served: the font list keeps the bundled list.
        resourceHost.server().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            // The stored base ends in "/res/" and the client appends the rest,
            // "corvane/font/package/DejaVuSerif.ttf". The match is exact: another path gets a 404.
            if (request.path != "/res/corvane/font/package/DejaVuSerif.ttf") {
                response.status = 404;
                return;
            }
            response.set_content(fontFile, "application/octet-stream");
        });
        resourceHost.start();
        core::UserDefaults::standard().setString("kResourceHost", resourceHost.url("/res/"));
    }
    // This body runs before the members are destroyed. Waiting here keeps the server and its bytes
    // alive until the requests still in flight have ended.
    ~TextScreenFlowTest() override {
        EXPECT_TRUE(runUntil([] { return net::HttpClient::shared().activeRequestCount() == 0; }));
    }

    // Null when nothing is presented or when the presented controller is of another type. The
    // shared pointer keeps the controller usable after it is dismissed.
    std::shared_ptr<text::EditTextViewController> textScreen() const {
        auto* presented = screen->presentedViewController();
        return presented ? std::dynamic_pointer_cast<text::EditTextViewController>(
                               presented->sharedAs<ui::ViewController>())
                         : nullptr;
    }
    // Found by its localized title, not by position, so reordering the bar does not break the
    // tests. The pointer is owned by the bar and is null when no tile matches.
    const panels::EditBarItemView* textTool() const {
        for (const auto& item : screen->editBarView->editBarItems)
            if (item->item() && item->item()->title == foundation::LanguageUtil::stringWithKey("text"))
                return item.get();
        return nullptr;
    }
    // Both the cast and the render data are used unchecked, so the view has to be a text layer
    // that has been given its text. The result refers into the layer's model; a test that needs
    // the text from before a change copies it.
    static const text::TextModel& layerText(const EditRenderView& view) {
        return std::dynamic_pointer_cast<TextRenderModel>(view.editRenderModel())->renderData->data;
    }

    // Declared ahead of the server, so it is destroyed after it and the handler does not outlive
    // the bytes it sends.
    std::string fontFile;
    testkit::LoopbackServer resourceHost;
};

TEST_F(TextScreenFlowTest, ATypedStyledTextLandsInItsFontAndEditsAndUndoesAsSteps) {
    open();
    // Opening may leave records of its own, so the later checks count from here: one more after
    // adding the text, two more after editing it.
    const auto start = screen->history().records().size();
    const auto* tool = textTool();
    ASSERT_NE(tool, nullptr);
    tap(*tool);
    settle();
    auto typing = textScreen();
    ASSERT_TRUE(typing);
    EXPECT_EQ(typing->modalPresentationStyle(), ui::ModalPresentationStyle::Custom);

    // The keyboard is up as the screen opens.
    type("Hello");
    // A reference to the live view: later calls to data() show the text as it then is, while
    // `plain` and `confirmed` below are copies that stay put.
    const auto& preview = *typing->textRenderView();
    ASSERT_EQ(preview.data()->title, "Hello");

    tap(*typing->styleButton);
    runTurns();
    const auto& strip = *typing->textStyleView()->innerTextStyleView();
    ASSERT_FALSE(strip.dataArray().empty());
    // Cell 2 carries the first entry of dataArray(), so a preset's cell is its index plus two.
    auto* preset = strip.collectionView()->cellForItem({0, 2});
    ASSERT_NE(preset, nullptr);
    // Copied before the tap, because the expected result is worked out by applying the preset to
    // the unstyled text.
    const text::TextModel plain = *preview.data();
    tap(*preset);
    runTurns();
    // The preview takes the preset's colours, outline and shadow.
    const auto styled = text::applyTextStyle(plain, text::TextStyleModel::preset(strip.dataArray()[0]));
    ASSERT_TRUE(styled);
    EXPECT_EQ(preview.data()->text, styled->text);
    EXPECT_EQ(preview.data()->outline, styled->outline);
    EXPECT_EQ(preview.data()->shadow, styled->shadow);
    // Guards the three checks above: a preset that left the outline alone could let them pass
    // without the tap having done anything.
    EXPECT_NE(preview.data()->outline, plain.outline);

    tap(*typing->fontButton);
    runTurns(2);
    const auto& list = *typing->fontListView();
    // Stays -1 when the list lacks the font, which the assertion after the loop turns into a stop
    // before the index is used.
    int item = -1;
    for (std::size_t i = 0; i < list.fonts().size(); ++i)
        if (list.fonts()[i].fontName == kFontName)
            item = int(i);
    ASSERT_GE(item, 0);
    // The font may be far down the list. Scrolling without animation and laying out at once gives
    // its row a cell before one is asked for.
    list.collectionView()->scrollToItem({0, item}, ui::CollectionView::CenteredVertically, false);
    list.collectionView()->layoutIfNeeded();
    auto* fontCell = list.collectionView()->cellForItem({0, item});
    ASSERT_NE(fontCell, nullptr);
    runTurns();
    tap(*fontCell);
    // The file comes over HTTP, so the name changes at some later turn of the run loop. A fixed
    // number of turns would race with the download.
    ASSERT_TRUE(runUntil([&] { return preview.data()->fontName == kFontName; }, 20));
    const text::TextModel confirmed = *preview.data();

    tap(*typing->confirmButton.lock());
    settle();
    EXPECT_FALSE(screen->presentedViewController());
    // The photo the editor opened with is layer 0 and the new text is layer 1.
    ASSERT_EQ(screen->renderViews().size(), 2u);
    const auto layer = std::dynamic_pointer_cast<TextRenderView>(layerView(1));
    ASSERT_TRUE(layer);
    EXPECT_EQ(layerText(*layer), confirmed);
    const auto& drawing = *std::dynamic_pointer_cast<TextRenderModel>(layer->editRenderModel())->renderData;
    // Checks the font really used for drawing. With a substitute font the model could still say
    // "DejaVuSerif" while this name differed.
    EXPECT_EQ(drawing.font.postScriptName(), kFontName);
    // Typing, the preset and the font together make one record, so a single undo can remove the
    // whole text.
    ASSERT_EQ(screen->history().records().size(), start + 1);
    EXPECT_EQ(kinds().back(), EditRecordType::addItem);

    // The layer's edit button opens the screen on its text.
    ASSERT_EQ(selected(), layer);
    const auto& corners = screen->editOperationView->actionViewOptions();
    ASSERT_TRUE(corners && corners->topLeft);
    tap(*corners->topLeft);
    settle();
    auto editing = textScreen();
    ASSERT_TRUE(editing);
    EXPECT_EQ(editing->textRenderView()->data()->fontName, kFontName);
    // Takes "ello" off "Hello", and the "i" typed next makes "Hi". This relies on the caret being
    // at the end when the screen opens.
    host().deleteBackward(4);
    type("i");
    ASSERT_EQ(editing->textRenderView()->data()->title, "Hi");
    tap(*editing->confirmButton.lock());
    settle();
    EXPECT_FALSE(screen->presentedViewController());
    ASSERT_EQ(screen->renderViews().size(), 2u);
    EXPECT_EQ(layerText(*layer).title, "Hi");
    EXPECT_EQ(layerText(*layer).fontName, kFontName);
    EXPECT_EQ(layerText(*layer).text, confirmed.text);
    ASSERT_EQ(screen->history().records().size(), start + 2);
    EXPECT_EQ(kinds().back(), EditRecordType::editText);

    tap(*screen->undoButton);
    settle();
    ASSERT_EQ(screen->renderViews().size(), 2u);
    // Looked up again by index, so the check does not depend on undo keeping the same view object.
    EXPECT_EQ(layerText(*layerView(1)).title, "Hello");
    // The second undo takes back the adding itself and leaves the photo alone on the canvas.
    tap(*screen->undoButton);
    settle();
    EXPECT_EQ(screen->renderViews().size(), 1u);
}

TEST_F(TextScreenFlowTest, CancellingAnEditLeavesTheCanvasAsItWas) {
    open();
    tap(*textTool());
    settle();
    type("Stay");
    tap(*textScreen()->confirmButton.lock());
    settle();
    // Counted after "Stay" has been confirmed, so a difference later can come only from the
    // cancelled edit.
    const auto records = screen->history().records().size();
    const auto layer = layerView(1);
    ASSERT_TRUE(std::dynamic_pointer_cast<TextRenderView>(layer));
    const text::TextModel before = layerText(*layer);
    const auto canvasBefore = snapshot();

    tap(*screen->editOperationView->actionViewOptions()->topLeft);
    settle();
    auto editing = textScreen();
    ASSERT_TRUE(editing);
    // Had the edit leaked, the layer would read "Stay away". Cancelling from the style panel also
    // covers leaving the screen with the keyboard not in front.
    type(" away");
    tap(*editing->styleButton);
    runTurns();
    tap(*editing->cancelButton.lock());
    settle();
    EXPECT_FALSE(screen->presentedViewController());
    EXPECT_EQ(layerText(*layer), before);
    EXPECT_EQ(screen->history().records().size(), records);
    const auto canvasAfter = snapshot();
    // Converted to window coordinates for sampling the snapshots. The loops start 2 in from the
    // edges and step by 7, so a canvas 300 wide gives 43 columns, from 2 to 296. The first
    // differing sample ends the test.
    const gfx::Rect canvas = screen->centerView->convert(screen->centerView->bounds(), nullptr);
    // Within the rounding of a redraw: the edited text would change whole glyphs.
    for (double y = canvas.minY() + 2; y < canvas.maxY(); y += 7)
        for (double x = canvas.minX() + 2; x < canvas.maxX(); x += 7)
            ASSERT_TRUE(pixelNear(*canvasAfter, x, y, pixelAt(*canvasBefore, x, y))) << x << ", " << y;
}

} // namespace
} // namespace editor
