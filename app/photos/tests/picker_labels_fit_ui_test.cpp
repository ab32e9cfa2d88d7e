// Every title of the photo picker and of the pages around the save shows whole in each language that has
// its own texts: the picker with full and with limited access, the crop page, the custom ratio dialog, the
// export size menu and the after-save result page.
#include "support/PickerFixture.h"

#include <photos/CustomAspectViewController.h>
#include <photos/ImageCropViewController.h>
#include <photos/ResolutionOptionViewController.h>
#include <photos/ResultController.h>

#include <foundation/testing/EachScreenInEachLanguage.h>

#include <gfx/Context.h>
#include <gfx/ImageRenderer.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace photos::testing {
namespace {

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

using Screen = foundation::testing::ScreenRow<PhotosLabelsFit>;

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

class EachScreen : public foundation::testing::EachScreenInEachLanguage<PhotosLabelsFit> {};

TEST_P(EachScreen, EveryTitleShowsWhole) {
    expectEveryTitleWhole(screens());
}

INSTANTIATE_TEST_SUITE_P(Screens, EachScreen, foundation::testing::everyRowInEveryLanguage(screens().size()),
                         foundation::testing::rowNames(screens));

} // namespace
} // namespace photos::testing
