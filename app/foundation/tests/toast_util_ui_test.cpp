/*
 * Shows the two ready-made toasts and inspects the shared progress HUD they appear on: text,
 * picture, style, mask and display time. Time moves only through the fixture's advance calls. The
 * HUD's settings are shared by the whole program, so the fixture sets them to other values first
 * and dismisses the HUD at the end.
 */
#include <foundation/LanguageUtil.h>
#include <foundation/ToastUtil.h>

#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <ui/ProgressHUD.h>
#include <ui/View.h>

#include <core/Bundle.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace foundation {
namespace {

class ToastTest : public testkit::ScreenTest {
protected:
    ToastTest() {
        auto root = ui::make<ui::View>(gfx::Rect{0, 0, 390, 844});
        window().setRootView(root);
        runTurns(1);
        // Defaults another program part might have left.
        ui::ProgressHUD::setDefaultStyle(ui::ProgressHUD::Style::Light);
        // Style, mask and tinting are the opposite of what the first test expects, so it passes
        // only if the toasts set them themselves.
        ui::ProgressHUD::setDefaultMaskType(ui::ProgressHUD::MaskType::Black);
        ui::ProgressHUD::setImagesTinted(true);
        ui::ProgressHUD::setMaximumDismissTimeInterval(5);
    }
    ~ToastTest() override {
        ui::ProgressHUD::dismiss();
        // Lets the dismissal finish, so that no HUD is carried into the next test.
        settle();
    }

    struct Toast {
        const char* name;
        std::function<void()> show;
        const char* key;
    };
    static std::vector<Toast> toasts() {
        return {{"network unavailable", ToastUtil::showNetworkUnavailable, "network_unavailable_topic"},
                {"download failed", ToastUtil::showDownloadFailed, "download_failed"}};
    }

    // The toast has faded out by the end of its display time plus the fade.
    void expectGoneInTime() {
        // Looks 0.05 seconds before the limit, when the toast must still be there, and again 0.01
        // seconds after limit and fade have passed.
        advance(ToastUtil::kMaximumDisplayTime - 0.05);
        EXPECT_TRUE(ui::ProgressHUD::isVisible());
        advance(0.05 + ui::ProgressHUD::fadeDuration + 0.01);
        EXPECT_FALSE(ui::ProgressHUD::isVisible());
    }
};

TEST_F(ToastTest, BothToastsShowTheirTextWithTheUntintedPictureOnADarkUnmaskedHud) {
    for (const auto& toast : toasts()) {
        SCOPED_TRACE(toast.name);
        toast.show();
        auto hud = ui::ProgressHUD::current();
        ASSERT_TRUE(hud);
        EXPECT_EQ(hud->content(), ui::ProgressHUD::Content::Image);
        EXPECT_EQ(hud->status(), LanguageUtil::stringWithKey(toast.key));
        EXPECT_NE(hud->status(), toast.key) << "the text is localised";
        EXPECT_EQ(hud->style(), ui::ProgressHUD::Style::Dark);
        EXPECT_EQ(hud->maskType(), ui::ProgressHUD::MaskType::None);
        EXPECT_FALSE(ui::ProgressHUD::imagesTinted());
        EXPECT_LE(ui::ProgressHUD::displayDuration(hud->status()), ToastUtil::kMaximumDisplayTime);
        // Also clears the screen for the next round, whose current HUD must not be this one.
        expectGoneInTime();
    }
}

TEST_F(ToastTest, WithoutThePictureBothShowAnErrorToastWithTheSameText) {
    auto original = core::Bundle::main().bundlePath();
    testkit::TemporaryFolder empty;
    for (const auto& toast : toasts()) {
        SCOPED_TRACE(toast.name);
        // Looked up while the usual bundle is in place, so the expected text does not depend on
        // the empty folder.
        auto text = LanguageUtil::stringWithKey(toast.key);
        core::Bundle::setMainBundleFolder(empty.path());
        toast.show();
        // Put back before the assertions, because a failing ASSERT leaves the test at once and
        // later tests would then run with the empty bundle.
        core::Bundle::setMainBundleFolder(original);
        auto hud = ui::ProgressHUD::current();
        ASSERT_TRUE(hud);
        EXPECT_EQ(hud->content(), ui::ProgressHUD::Content::Error);
        EXPECT_EQ(hud->status(), text);
        expectGoneInTime();
    }
}

} // namespace
} // namespace foundation
