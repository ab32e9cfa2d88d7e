/*
 * Puts prompt lists on a presented screen and checks which prompts they load, how the chips look
 * and what a tap does. The inputs are global: the stored language, the main bundle and the remote
 * values, so a test sets them before the list loads and TearDown puts them back. A list fills
 * itself when created, and loadData fills it again from the current inputs. Taps run through the
 * list to the recording delegate, whose answers then decide the look of the reloaded chips.
 */
#include "support/ProgramConfig.h"
#include "support/SnapshotFile.h"

#include <ai/AIAvatarPromptListCell.h>
#include <ai/AIAvatarPromptListDelegate.h>
#include <ai/AIAvatarPromptListView.h>

#include <foundation/ColorUtilities.h>
#include <foundation/LanguageUtil.h>

#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <ui/CollectionView.h>
#include <ui/CollectionViewFlowLayout.h>
#include <ui/IndexPath.h>
#include <ui/Label.h>
#include <ui/ViewController.h>

#include <gfx/Font.h>

#include <core/Bundle.h>
#include <core/UserDefaults.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ai {
namespace {

// One folder serves the whole file, so what one test writes here can still be there for the next.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

// Plays the owner of the selection: the list asks it how a chip should look instead of keeping
// that itself.
class RecordingDelegate : public AIAvatarPromptListDelegate {
public:
    void didSelectPrompt(AIAvatarPromptListView&, const std::string& prompt) override {
        // The vector keeps repeats, so two taps on one chip count as two reports, while the set
        // below holds the prompt once.
        reported.push_back(prompt);
        // What the prompt pages do: the tapped prompt becomes one of the text's items.
        selected.insert(prompt);
    }
    bool isPromptSelected(AIAvatarPromptListView&, const std::string& prompt) override {
        return selected.count(prompt) > 0;
    }
    std::vector<std::string> reported;
    std::set<std::string> selected;
};

class PromptListTest : public testkit::ScreenTest {
protected:
    void SetUp() override {
        testing::programReachability();
        root = ui::make<ui::ViewController>();
        present(root);
    }

    void TearDown() override {
        // The language helper holds a plain pointer to defaults that the fixture owns, so it must
        // let go before the fixture is destroyed.
        foundation::LanguageUtil::setUserDefaults(nullptr);
        foundation::LanguageUtil::reset();
        // A test without a language points the main bundle at a folder that goes away with the
        // fixture, so it returns to the folder of the running program.
        core::Bundle::setMainBundleFolder(std::filesystem::read_symlink("/proc/self/exe").parent_path());
        testing::setRemoteValues(nlohmann::json::object());
    }

    // The display language as the user's stored choice; none: no choice and a main bundle without
    // localisations.
    void setLanguage(const std::optional<std::string>& language) {
        // Detached first, because the next line destroys the defaults of an earlier call and the
        // helper would be left with a dangling pointer.
        foundation::LanguageUtil::setUserDefaults(nullptr);
        m_languageDefaults = std::make_unique<core::UserDefaults>(s_home / "LanguageDefaults.json");
        // The file is shared between calls, so a choice stored earlier would otherwise pass for
        // this one when no language is given.
        m_languageDefaults->removeObject("kUserLanguage");
        if (language)
            m_languageDefaults->setString("kUserLanguage", *language);
        else
            core::Bundle::setMainBundleFolder(m_emptyBundle.path());
        foundation::LanguageUtil::setUserDefaults(m_languageDefaults.get());
        // Comes last, when the new defaults and the bundle are both in place for the next lookup.
        foundation::LanguageUtil::reset();
    }

    // Set the language before calling this, since the new list loads the avatar prompts without a
    // loadData call. The two turns let the cells appear before a test asks for them.
    std::shared_ptr<AIAvatarPromptListView> addList(double y = 200) {
        auto list = ui::make<AIAvatarPromptListView>(gfx::Rect{0, y, 390, 30});
        root->view()->addSubview(list);
        runTurns(2);
        return list;
    }

    // Null when there is no cell for the item or it has another type. The pointer is not owned and
    // a reload may put another cell in its place, so fetch it again after a tap.
    AIAvatarPromptListCell* cell(const AIAvatarPromptListView& list, int item) {
        return dynamic_cast<AIAvatarPromptListCell*>(
            list.collectionView()->cellForItem(ui::IndexPath::forItem(item, 0)));
    }

    std::shared_ptr<ui::ViewController> root;

private:
    std::unique_ptr<core::UserDefaults> m_languageDefaults;
    testkit::TemporaryFolder m_emptyBundle;
};

TEST_F(PromptListTest, LoadDataChoosesTheLanguagesListThenItsAliasThenEnglishThenTheBuiltInList) {
    using List = std::vector<std::string>;
    const List german{"ein Ritter"}, chinese{"骑士"}, english{"a knight"};
    const List avatarBuiltIn = AIAvatarPromptListView::builtInAvatarPrompts();
    const List backgroundBuiltIn = AIAvatarPromptListView::builtInBackgroundPrompts();
    struct Case {
        const char* name;
        std::optional<std::string> language;
        nlohmann::json values;
        bool isBackground;
        List expected;
    };
    // Chinese is stored under zh_CN alone, so zh-Hans can find it only through its alias, and fr
    // has no entry, which leads to the fallbacks.
    const nlohmann::json all = {{"de", german}, {"zh_CN", chinese}, {"en", english}};
    const std::vector<Case> cases{
        {"the language's own entry", "de", {{"AIAvatarPromptHintMap", all}}, false, german},
        {"the alias of the language",
         "zh-Hans",
         {{"AIAvatarPromptHintMap", {{"zh_CN", chinese}}}},
         false,
         chinese},
        {"English for a language without entry", "fr", {{"AIAvatarPromptHintMap", all}}, false, english},
        {"no entry and no English",
         "fr",
         {{"AIAvatarPromptHintMap", {{"de", german}}}},
         false,
         avatarBuiltIn},
        {"no language, even with English",
         std::nullopt,
         {{"AIAvatarPromptHintMap", all}},
         false,
         avatarBuiltIn},
        {"an empty map", "en", {{"AIAvatarPromptHintMap", nlohmann::json::object()}}, false, avatarBuiltIn},
        {"no map", "en", nlohmann::json::object(), false, avatarBuiltIn},
        {"the background reads its own map",
         "de",
         {{"AIAvatarPromptHintMap", all}, {"AIBGPromptHintMap", {{"de", {"ein Strand"}}}}},
         true,
         {"ein Strand"}},
        {"the background's built-in list", "de", {{"AIAvatarPromptHintMap", all}}, true, backgroundBuiltIn},
    };
    // One list runs through the whole table, so a load must also replace what the case before it
    // left behind.
    auto list = addList();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setLanguage(c.language);
        testing::setRemoteValues(c.values);
        list->loadData(c.isBackground);
        EXPECT_EQ(list->dataArray(), c.expected);
        EXPECT_EQ(list->collectionView()->numberOfItems(0), static_cast<int>(c.expected.size()));
        // Undoes the empty bundle of the case without a language. setLanguage does not do this
        // when it is given one, so the later cases would run with the wrong bundle.
        core::Bundle::setMainBundleFolder(std::filesystem::read_symlink("/proc/self/exe").parent_path());
    }
    // The expected lists above come from the same functions as the loaded ones, so two empty lists
    // would match. These checks pin the real content.
    EXPECT_EQ(backgroundBuiltIn.front(), "Sunrise");
    EXPECT_EQ(backgroundBuiltIn.size(), 12u);
    EXPECT_EQ(avatarBuiltIn.size(), 21u);
}

TEST_F(PromptListTest, ChipsAreAsWideAsTheirTextAndShowTheDelegatesSelection) {
    setLanguage("en");
    auto delegate = std::make_shared<RecordingDelegate>();
    // Item 2 of the built-in avatar list, selected before the cells are built and ask for it.
    delegate->selected = {"Synthwave"};
    auto list = addList();
    list->setDelegate(delegate);
    list->loadData(false);
    runTurns(2);

    for (int item : {0, 1, 2}) {
        auto* chip = cell(*list, item);
        ASSERT_TRUE(chip);
        // A separate label measures the text again, so the check does not lean on the list's own
        // measuring. A text 60 points wide must give a chip of 84.
        auto label = ui::make<ui::Label>();
        label->setFont(gfx::Font::namedOrSystem("SFUIText-Medium", 12));
        label->setText(list->dataArray()[item]);
        double textWidth = label->sizeThatFits({0, 0}).width;
        EXPECT_DOUBLE_EQ(chip->frame().width(), textWidth + 24);
        EXPECT_DOUBLE_EQ(chip->frame().height(), 30);
        EXPECT_EQ(chip->textLabel()->text(), list->dataArray()[item]);
    }
    // "Wasteland Punk" is a longer chip than "Cyberpunk".
    EXPECT_GT(cell(*list, 1)->frame().width(), cell(*list, 0)->frame().width() + 10);
    // The row starts 16 points in.
    EXPECT_DOUBLE_EQ(list->collectionView()->convert(cell(*list, 0)->frame(), list.get()).minX(), 16);
    EXPECT_TRUE(cell(*list, 2)->hasSelected());
    EXPECT_FALSE(cell(*list, 0)->hasSelected());

    // Pixel probes: the chip's left inner edge (inside the rounding, left of the text).
    auto probe = [&](int item) {
        // The frame is in the collection view's coordinates and has to be converted for the pixel
        // check. Item 0 starts at 16, so its probe sits at x 22, before the text begins.
        auto frame = cell(*list, item)->frame();
        gfx::Point local{frame.minX() + 6, frame.midY()};
        return list->collectionView()->convert(local, nullptr);
    };
    EXPECT_TRUE(pixelNear(probe(2), {0xFC, 0x42, 0x6B, 255}));
    EXPECT_TRUE(pixelNear(probe(0), {0xFF, 0xE6, 0xEB, 255}));
    EXPECT_EQ(cell(*list, 2)->textLabel()->textColor(), gfx::Color::white());
    EXPECT_EQ(cell(*list, 0)->textLabel()->textColor(), gfx::Color::grey(0.28));

    root->view()->setBackgroundColor(gfx::Color::white());
    runTurns(1);
    ASSERT_TRUE(snapshot(testing::snapshotFile("prompt_chips_one_selected")));
}

TEST_F(PromptListTest, ATapReloadsThenReportsThePromptEveryTime) {
    setLanguage("en");
    auto delegate = std::make_shared<RecordingDelegate>();
    auto list = addList();
    list->setDelegate(delegate);
    runTurns(2);
    auto* chip = cell(*list, 1);
    ASSERT_TRUE(chip);
    EXPECT_FALSE(chip->hasSelected());

    tap(*chip);
    EXPECT_EQ(delegate->reported, std::vector<std::string>{"Wasteland Punk"});
    // The reloaded chip asks the delegate, which now counts the prompt as selected.
    EXPECT_TRUE(cell(*list, 1)->hasSelected());

    // A selected chip reports again; its look is still the delegate's answer.
    delegate->selected.clear();
    // Clearing the set does not repaint the chip. This tap inserts the prompt again, so the
    // rebuilt chip is selected because of the new answer and not its old look.
    tap(*cell(*list, 1));
    EXPECT_EQ(delegate->reported, (std::vector<std::string>{"Wasteland Punk", "Wasteland Punk"}));
    EXPECT_TRUE(cell(*list, 1)->hasSelected());
}

TEST_F(PromptListTest, WithoutADelegateChipsLookUnselectedAndATapOnlyReloads) {
    setLanguage("en");
    auto list = addList();
    for (int item = 0; item < 3; ++item) {
        ASSERT_TRUE(cell(*list, item));
        EXPECT_FALSE(cell(*list, item)->hasSelected());
    }
    // Written straight into the cell, behind the list's back, so only a reload can bring the
    // prompt's text back.
    cell(*list, 0)->textLabel()->setText("stale");
    tap(*cell(*list, 0));
    EXPECT_EQ(cell(*list, 0)->textLabel()->text(), "Cyberpunk") << "the tap reloads";
    EXPECT_FALSE(cell(*list, 0)->hasSelected());
}

TEST_F(PromptListTest, EveryListMeasuresWithTheOneSharedLabel) {
    setLanguage("en");
    auto first = addList(200);
    auto second = addList(300);
    // The background list starts with a different prompt, which makes it visible in the label's
    // text which list measured last.
    second->loadData(true);
    runTurns(2);
    auto& label = AIAvatarPromptListView::measuringLabel();
    // Asking for a size leaves the measured text in the shared label. A result has to be taken at
    // once, as the next list overwrites the label.
    auto size = [](AIAvatarPromptListView& list, int item) {
        return list.sizeForItem(*list.collectionView(), *list.collectionView()->collectionViewLayout(),
                                ui::IndexPath::forItem(item, 0));
    };
    ASSERT_TRUE(size(*first, 0));
    EXPECT_EQ(label.text(), "Cyberpunk");
    ASSERT_TRUE(size(*second, 0));
    EXPECT_EQ(label.text(), "Sunrise");
    EXPECT_EQ(&AIAvatarPromptListView::measuringLabel(), &label);
}

} // namespace
} // namespace ai
