#pragma once

#include <ui/View.h>

#include <gfx/Forward.h>
#include <gfx/Point.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

namespace ui {

// The shared status overlay: a rounded box in the middle of the key window
// with an indeterminate spinner, a progress ring, a status mark (success,
// error, info) or an image, and an optional status text. One HUD at a time:
// each show replaces what the last one showed. Class operations only; the
// window holds the overlay while it is up. Main thread.
//
// Toasts (a mark or an image with a text) dismiss themselves after
// displayDuration(status); spinners and progress stay until dismiss().
// The defaults set here stay in force for every later HUD.
class ProgressHUD : public View {
public:
    enum class Style { Light, Dark };
    enum class MaskType {
        None,  // the screen beneath stays touchable
        Clear, // touches are blocked, nothing is dimmed
        Black, // touches are blocked, the screen is dimmed
    };

    // ---- Process-wide defaults -------------------------------------------
    static void setDefaultStyle(Style style);
    static Style defaultStyle();
    static void setDefaultMaskType(MaskType mask);
    static MaskType defaultMaskType();
    // Bounds of a toast's display time, in seconds.
    static void setMinimumDismissTimeInterval(double seconds);
    static double minimumDismissTimeInterval();
    static void setMaximumDismissTimeInterval(double seconds);
    static double maximumDismissTimeInterval();
    // Where the box sits relative to the middle of the free area (the window
    // above the keyboard, when that is up).
    static void setOffsetFromCenter(gfx::Point offset);
    static gfx::Point offsetFromCenter();
    // On: toast images are drawn in the style's foreground colour (as a
    // template); off: with their own colours.
    static void setImagesTinted(bool tinted);
    static bool imagesTinted();

    // ---- Showing ---------------------------------------------------------
    static void show(std::string_view status = {});
    // `progress` in 0...1, drawn as a ring.
    static void showProgress(double progress, std::string_view status = {});
    static void showSuccess(std::string_view status);
    static void showError(std::string_view status);
    static void showInfo(std::string_view status);
    static void showImage(std::shared_ptr<const gfx::Image> image, std::string_view status);
    // Fades the HUD out; `completion` runs once it is gone (at once when no
    // HUD is up).
    static void dismiss(std::function<void()> completion = {});
    static void dismiss(double delay, std::function<void()> completion = {});
    // True from a show until the fade-out after the dismissal has ended.
    static bool isVisible();

    // How long a toast with this text stays: longer for longer texts, kept
    // within the minimum and maximum intervals (the maximum wins).
    static double displayDuration(std::string_view status);

    // The overlay now on screen, if any.
    static std::shared_ptr<ProgressHUD> current();

    enum class Content { Spinner, Progress, Success, Error, Info, Image };
    Content content() const { return m_content; }
    const std::string& status() const { return m_status; }
    double progress() const { return m_progress; }
    Style style() const { return m_style; }
    MaskType maskType() const { return m_mask; }
    // The box, in the overlay's (the window's) space.
    gfx::Rect boxFrame() const;

    static constexpr double fadeDuration = 0.15;

    // The overlay swallows the touches it receives (only with a mask).
    void touchesBegan(const TouchSet&, const Event&) override {}
    void touchesMoved(const TouchSet&, const Event&) override {}
    void touchesEnded(const TouchSet&, const Event&) override {}
    void touchesCancelled(const TouchSet&, const Event&) override {}

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    class Box;
    static std::shared_ptr<ProgressHUD> showing(Content content, std::string_view status,
                                                std::shared_ptr<const gfx::Image> image, double progress);
    void apply(Content content, std::string_view status, std::shared_ptr<const gfx::Image> image,
               double progress);
    void scheduleDismiss(double delay, std::function<void()> completion);
    void fadeOut(std::function<void()> completion);
    void cancelTimer();

    std::shared_ptr<Box> m_box;
    Content m_content{Content::Spinner};
    std::string m_status;
    std::shared_ptr<const gfx::Image> m_image;
    double m_progress{0};
    Style m_style{Style::Dark};
    MaskType m_mask{MaskType::None};
    gfx::Point m_offset;
    bool m_tinted{true};
    bool m_dismissing{false};
    std::uint64_t m_timer{0};
    // Counts shows, so a fade-out started for an earlier show does not
    // remove a later one.
    std::uint64_t m_generation{0};
};

} // namespace ui
