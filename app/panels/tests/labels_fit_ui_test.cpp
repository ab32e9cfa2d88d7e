// Every title of the editor's sheets shows whole in each language that has its own texts: each sheet with a
// button title of its own, on each of its tabs, at the bottom of the screen as the editor shows it.
#include <panels/BackgroundSettingsView.h>
#include <panels/BorderSettingView.h>
#include <panels/FilterSettingView.h>
#include <panels/FilterTintSettingView.h>
#include <panels/Interfaces.h>
#include <panels/OpacitySettingView.h>
#include <panels/ShadowSettingView.h>

#include <foundation/Interfaces.h>
#include <foundation/testing/EachScreenInEachLanguage.h>

#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace panels {
namespace {

// Created during static initialisation, before any test runs, and alive until the program ends, so
// home-folder access during the tests goes to a temporary folder.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

class SheetLabelsFit : public testkit::ScreenTest {
public:
    SheetLabelsFit() {
        foundation::registerInterfaces();
        registerInterfaces();
        m_root = ui::make<ui::View>(gfx::Rect{0, 0, 390, 844});
        m_root->setBackgroundColor(gfx::Color::white());
        window().setRootView(m_root);
    }

    // `sheet` along the bottom of the screen, `height` high.
    template <class Sheet> std::shared_ptr<Sheet> show(std::shared_ptr<Sheet> sheet, double height) {
        // The sheet's top is measured from the screen's bottom: a height of 240 starts at 844 -
        // 240 = 604. The frame is set before the sheet is attached, so the layout that follows
        // already works with its final size.
        sheet->setFrame({0, 844 - height, 390, height});
        m_root->addSubview(sheet);
        m_root->layoutIfNeeded();
        settle();
        return sheet;
    }

    using testkit::ScreenTest::settle;

private:
    std::shared_ptr<ui::View> m_root;
};

using Screen = foundation::testing::ScreenRow<SheetLabelsFit>;

// The table is a function-local static because the suite's instantiation below asks for its size
// during static initialisation; it is built on that first call, whatever the order. Its rows only
// hold functions, so no view is made until a test runs one.
const std::vector<Screen>& screens() {
    static const std::vector<Screen> table{
        {"filter sheet, filters", [](SheetLabelsFit& t) { t.show(ui::make<FilterSettingView>(), 240); }},
        {"filter sheet, adjustments",
         [](SheetLabelsFit& t) {
             auto sheet = t.show(ui::make<FilterSettingView>(), 240);
             // `show` has already laid out and settled the first state, so after changing the tab
             // the row must settle again before titles are measured.
             sheet->selectTab(false, false);
             t.settle();
         }},
        {"tint, highlights",
         [](SheetLabelsFit& t) {
             auto panel = t.show(ui::make<FilterTintSettingView>(), 178);
             panel->selectTab(true, false);
             t.settle();
         }},
        {"tint, shadows",
         [](SheetLabelsFit& t) {
             auto panel = t.show(ui::make<FilterTintSettingView>(), 178);
             panel->selectTab(false, false);
             t.settle();
         }},
        {"shadow sheet", [](SheetLabelsFit& t) { t.show(ui::make<ShadowSettingView>(), 178); }},
        {"outline sheet", [](SheetLabelsFit& t) { t.show(ui::make<BorderSettingView>(), 178); }},
        {"opacity sheet", [](SheetLabelsFit& t) { t.show(ui::make<OpacitySettingView>(), 178); }},
        {"background sheet",
         [](SheetLabelsFit& t) {
             // Uses the smallest height the view declares for itself, the tightest case for its
             // titles.
             t.show(ui::make<BackgroundSettingsView>(), BackgroundSettingsView::kMinimumHeight);
         }},
    };
    return table;
}

class EachScreen : public foundation::testing::EachScreenInEachLanguage<SheetLabelsFit> {};

// Row and language come from the test parameter, so each pair runs and fails as a test of its own.
TEST_P(EachScreen, EveryTitleShowsWhole) {
    expectEveryTitleWhole(screens());
}

// The table's size sets the number of rows, so a new sheet only needs a new entry in `screens()`.
INSTANTIATE_TEST_SUITE_P(Screens, EachScreen, foundation::testing::everyRowInEveryLanguage(screens().size()),
                         foundation::testing::rowNames(screens));

} // namespace
} // namespace panels
