#pragma once

#include <ui/Touch.h>
#include <ui/View.h>

#include <gfx/EdgeInsets.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ui {

class KeptBackdrop;
class TouchDispatcher;
struct KeyboardInfo;

// The root of a view tree shown on a screen: a view at the origin of the
// screen, with the screen's scale and safe-area insets. It receives touches
// and text from its host, runs the layout pass of every run-loop turn and
// renders its layer tree into frames. Create with make<Window>(frame, scale).
// Main thread only.
class Window : public View {
public:
    explicit Window(const gfx::Rect& frame = {0, 0, 390, 844}, double scale = 3.0);
    ~Window() override;

    // Pixels per point of the screen.
    double scale() const { return m_scale; }
    void setScale(double scale);

    // The parts of the screen covered by system bars or rounded corners.
    const gfx::EdgeInsets& safeAreaInsets() const { return m_safeAreaInsets; }
    void setSafeAreaInsets(const gfx::EdgeInsets& insets);

    // The view filling the window (sized with it in the layout pass).
    const std::shared_ptr<View>& rootView() const { return m_rootView; }
    void setRootView(std::shared_ptr<View> view);

    // The controller whose view fills the window. Setting it sends the
    // appearance calls to the old and the new one (dismissing what the old
    // one presented).
    const std::shared_ptr<ViewController>& rootViewController() const { return m_rootViewController; }
    void setRootViewController(std::shared_ptr<ViewController> controller);

    // Makes this the application's key window (the one receiving text) and
    // shows it.
    void makeKeyAndVisible();
    bool isKeyWindow() const;

    // The appearance the system asks for (views and the window may override it).
    gfx::UserInterfaceStyle systemUserInterfaceStyle() const { return m_systemStyle; }
    void setSystemUserInterfaceStyle(gfx::UserInterfaceStyle style);

    // The responder receiving typed text; null when none. Responders change
    // it through becomeFirstResponder() and resignFirstResponder().
    Responder* firstResponder() const;

    // Host input.
    struct TouchInput {
        std::int64_t identifier;
        Touch::Phase phase;
        gfx::Point location; // window coordinates, points
    };
    // Delivers touches that changed at `timestamp` (clock seconds).
    void sendTouches(double timestamp, std::span<const TouchInput> touches);
    // Sends wheel scrolling to the view under `location`.
    void sendScroll(gfx::Point location, gfx::Point delta);
    // Sends text (or deletion) to the first responder.
    void insertText(std::string_view text) override;
    void deleteBackward() override;
    void sendKeyCommand(KeyCommand command);

    // The simulated on-screen keyboard: an area of keyboardHeight() points
    // across the bottom of the window, up while the first responder is a
    // text input (Responder::isTextInput()). Coming and going, it posts the
    // notifications of <ui/KeyboardNotifications.h>. Hosts draw it.
    static constexpr double defaultKeyboardHeight = 291;
    static constexpr double keyboardAnimationDuration = 0.25;
    double keyboardHeight() const { return m_keyboardHeight; }
    // A change while the keyboard is up posts will/did show with the new frame.
    void setKeyboardHeight(double height);
    bool isKeyboardVisible() const { return m_keyboardVisible; }
    // Where the keyboard is while up (window coordinates).
    gfx::Rect keyboardFrame() const;

    // Renders the layer tree as shown at the clock's now (presentation
    // values) and returns it as a premultiplied BGRA image of the window's
    // pixel size. The image shares the frame buffer's pixels; the next frame
    // copies them first if the image is still held, so it never changes.
    std::shared_ptr<gfx::Image> render();

    // Brings the window's frame buffer up to date and returns the pixel
    // rectangles composited again (none when nothing changed). The buffer is
    // kept from frame to frame and made anew only when the window's pixel size
    // changes; a change marks what its layer covers on screen, before and
    // after, and only those pixels are composited again. The result is the
    // same, byte for byte, as compositing the whole window.
    std::vector<gfx::Rect> renderFrame();
    // Makes the next frame composite the whole window.
    void setNeedsFullRedraw() {
        m_fullRedraw = true;
        m_needsRender = true;
    }
    // The frame buffer: premultiplied BGRA, rows of framePixelWidth() * 4
    // bytes; empty before the first frame.
    std::span<const std::uint8_t> frameBuffer() const;
    int framePixelWidth() const { return m_frameWidth; }
    int framePixelHeight() const { return m_frameHeight; }
    // What the last frame did.
    struct RenderStats {
        bool full{false};
        // Pixels composited and the rectangle around them.
        double compositedPixels{0};
        gfx::Rect dirtyBounds{gfx::Rect::null()};
        int layersDrawn{0};
        // Layers whose place on screen was worked out again: all that show, or, when nothing but running
        // animations changed, those animated and their sublayers.
        int layersWalked{0};
        // Layers' contents images drawn.
        int contentsDrawn{0};
        // Pictures of rasterized layers made anew (see Layer::shouldRasterize).
        int layersRasterized{0};
        // Shadows made at a reduced resolution while their layer changes frame after frame.
        int shadowsReduced{0};
        // Shadow images made anew, and shadows stretched from the one made when their shape began to
        // change size frame after frame.
        int shadowsMade{0};
        int shadowsStretched{0};
        // Kept pictures moved to their layer's new place while it moves, turns or scales frame after frame.
        int picturesMoved{0};
        // Backgrounds left out because a sublayer's opaque background covers all that the frame draws.
        int backgroundsLeftOut{0};
        // Nothing but time changed: the frame started from the kept pixels of what lies beneath its
        // animated layers and painted only from them on.
        bool fromKeptBackdrop{false};
    };
    const RenderStats& lastRenderStats() const { return m_renderStats; }
    // True when the picture changed since the last render, or the last frame showed animations still
    // running (or a picture to be made whole once its layer stops changing). Animations of hidden,
    // see-through, off-screen or covered layers (under an opaque one painted after them) do not count:
    // nothing of them shows.
    bool needsRender() const;
    // Whether the last frame showed a running animation.
    bool isAnimatingOnScreen() const { return m_animatingOnScreen; }
    // The display's frame interval: what moves by itself is drawn at whole multiples of it on the run
    // loop's clock.
    static constexpr double frameInterval = 1.0 / 60;
    // Goes up whenever the layer tree's picture changes (not for animation
    // frames): lets a view tell whether what it copied from the window is
    // still current.
    std::uint64_t pictureChangeCount() const { return m_pictureChanges; }
    // Called in the display phase of a turn (hosts present a frame here): in
    // the turn of a change to the picture, and while animations show (or a
    // picture is to be made whole) at the display's next frame time, which the
    // window schedules on the run loop itself. A window whose picture does not
    // change is not called.
    std::function<void(Window&)> onDisplay;

    Responder* nextResponder() const override;

    TouchDispatcher& touchDispatcher() { return *m_touches; }

protected:
    void initialize() override;
    void layoutSubviews() override;
    void layerTreeDidChange(Layer&) override {
        m_needsRender = true;
        ++m_pictureChanges;
    }

private:
    friend class View;

    void viewLeavingWindow(View& view);
    void setFirstResponder(Responder* responder);
    // Brings the keyboard up or down to match the first responder; held off
    // while one responder hands over to another.
    void updateKeyboard();
    void postKeyboardDid(bool show, const KeyboardInfo& info);
    // The display phase of a turn: presents a frame through onDisplay when one is due, and asks the run
    // loop for the next frame time while something on screen moves.
    void display();

    double m_keyboardHeight{defaultKeyboardHeight};
    bool m_keyboardVisible{false};
    int m_responderHandOver{0};
    std::uint64_t m_keyboardDidTimer{0};

    double m_scale;
    gfx::EdgeInsets m_safeAreaInsets;
    std::shared_ptr<View> m_rootView;
    std::shared_ptr<ViewController> m_rootViewController;
    gfx::UserInterfaceStyle m_systemStyle{gfx::UserInterfaceStyle::Light};
    std::weak_ptr<Object> m_firstResponder;
    std::unique_ptr<TouchDispatcher> m_touches;
    std::uint64_t m_layoutObserver{0};
    std::uint64_t m_displayObserver{0};
    bool m_needsRender{true};
    // The last frame showed a running animation / a picture to be made whole in the next frame.
    bool m_animatingOnScreen{false};
    bool m_refineNext{false};
    // A frame time came since the last frame; the run-loop deadline of the next one.
    bool m_frameDue{false};
    std::uint64_t m_frameTimer{0};
    std::uint64_t m_pictureChanges{0};

    // The frame buffer and what each layer covered in it at the last frame.
    struct LayerRecord {
        std::weak_ptr<const Object> layer;
        std::uint64_t changeCount{0};
        gfx::Rect pixels;
        bool animating{false};
        bool whole{false};
        // Where it is painted among the frame's layers (those painted later come after).
        std::size_t order{0};
        // It or a superlayer of it animates.
        bool moving{false};
    };
    // A layer of a frame, where it is painted among them, and its pixels.
    struct Painted {
        const Layer* layer;
        std::size_t order;
        gfx::Rect pixels;
    };
    // Whether every layer of the tree with an animation running at `time` animated in the last frame.
    bool animationsKnown(double time) const;
    // Shared with the images render() returns (see there).
    std::shared_ptr<gfx::Image> m_frame;
    int m_frameWidth{0};
    int m_frameHeight{0};
    double m_frameScale{0};
    bool m_fullRedraw{true};
    // Changed with every full frame: rasterized layers make their pictures anew.
    std::uint64_t m_rasterGeneration{0};
    std::unordered_map<const Layer*, LayerRecord> m_records;
    // The records hold every layer the last frame showed.
    bool m_walked{false};
    // The animated layers without an animated superlayer and how many layers they and their sublayers
    // showed; the whole pixels of the opaque layers, apart from those and among them (see Painted).
    std::vector<const Layer*> m_animationTops;
    std::size_t m_movingCount{0};
    std::vector<Painted> m_covers;
    std::vector<Painted> m_movingCovers;
    // What lies beneath the animations where they change the frame, while nothing but time changes.
    std::unique_ptr<KeptBackdrop> m_backdrop;
    RenderStats m_renderStats;

    static std::weak_ptr<Window> s_keyWindow;
};

} // namespace ui
