// Every title of the photo picker and of the pages around the save shows whole in each language that has
// its own texts: the picker with full and with limited access, the crop page, the custom ratio dialog, the
// export size menu and the after-save result page.
#include "support/PickerFixture.h"

#include <photos/CustomAspectViewController.h>
#include <photos/ImageCropViewController.h>
#include <photos/ResolutionOptionViewController.h>
#include <photos/ResultController.h>

#include <foundation/LanguageUtil.h>
#include <foundation/testing/DisplayLanguage.h>

#include <gfx/Context.h>
#include <gfx/ImageRenderer.h>

#include <testkit/TruncatedTexts.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace photos::testing {
namespace {

using foundation::testing::DisplayLanguage;
using Status = media::PhotoAuthorizationStatus;

class PhotosLabelsFit : public PickerTest {
public:
    using PickerTest::settle;

    void openPicker(Status access) {
        authorizer->setAnswer(access, {});
        start();
    }
    // `page` pushed on a stack without a bar, as the app's pages are.
    void push(std::shared_ptr<ui::ViewController> page) {
        navigation = ui::make<ui::NavigationController>(ui::make<ui::ViewController>());
        navigation->setNavigationBarHidden(true, false);
        present(navigation);
        navigation->pushViewController(std::move(page), false);
        settle();
    }
    // A plain screen, with a view in its top bar's place for the export size menu to hang from.
    ui::ViewController& plain() {
        m_plain = ui::make<ui::ViewController>();
        present(m_plain);
        m_anchor = ui::make<ui::View>(gfx::Rect{300, 60, 40, 30});
        m_plain->view()->addSubview(m_anchor);
        settle();
        return *m_plain;
    }
    const std::shared_ptr<ui::View>& anchor() const { return m_anchor; }
    void keep(std::shared_ptr<void> object) { m_kept = std::move(object); }

    static std::shared_ptr<gfx::Image> photo() {
        return gfx::ImageRenderer({300, 400}, 1, true).image([](gfx::Context& context) {
            context.setFillColor(gfx::Color::rgb(0.3, 0.6, 0.9));
            context.fillRect({0, 0, 300, 400});
        });
    }

private:
    std::shared_ptr<ui::ViewController> m_plain;
    std::shared_ptr<ui::View> m_anchor;
    std::shared_ptr<void> m_kept;
};

struct Screen {
    const char* name;
    std::function<void(PhotosLabelsFit&)> open;
};

const std::vector<Screen>& screens() {
    static const std::vector<Screen> table{
        {"picker", [](PhotosLabelsFit& t) { t.openPicker(Status::Authorized); }},
        {"picker, limited access", [](PhotosLabelsFit& t) { t.openPicker(Status::Limited); }},
        {"picker, no access", [](PhotosLabelsFit& t) { t.openPicker(Status::Denied); }},
        {"crop page",
         [](PhotosLabelsFit& t) {
             auto crop = ui::make<ImageCropViewController>();
             crop->image = PhotosLabelsFit::photo();
             crop->originalAspect = 0.75;
             t.push(crop);
         }},
        {"custom ratio dialog",
         [](PhotosLabelsFit& t) {
             t.keep(CustomAspectViewController::present(t.plain(), [](std::optional<double>) {}));
             t.settle();
         }},
        {"export size menu",
         [](PhotosLabelsFit& t) {
             auto& screen = t.plain();
             t.keep(ResolutionOptionViewController::show(t.anchor(), screen, [](double) {}));
             t.settle();
         }},
        {"result page", [](PhotosLabelsFit& t) { t.push(ui::make<ResultController>()); }},
    };
    return table;
}

class EachScreen : public PhotosLabelsFit,
                   public ::testing::WithParamInterface<std::tuple<std::size_t, std::string>> {};

TEST_P(EachScreen, EveryTitleShowsWhole) {
    const auto& [index, language] = GetParam();
    DisplayLanguage shown(language);
    ASSERT_EQ(foundation::LanguageUtil::currentLanguage(), language);
    screens()[index].open(*this);
    if (HasFatalFailure())
        return;
    snapshot();
    EXPECT_EQ(testkit::truncatedTexts(window()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Screens, EachScreen,
                         ::testing::Combine(::testing::Range<std::size_t>(0, screens().size()),
                                            ::testing::ValuesIn(DisplayLanguage::all())),
                         [](const auto& info) {
                             return DisplayLanguage::screenTestName(screens()[std::get<0>(info.param)].name,
                                                                    std::get<1>(info.param));
                         });

} // namespace
} // namespace photos::testing
