#include <host/SdlHost.h>

#include "SdlWaiter.h"
#include "X11Presenter.h"
#include "X11Waiter.h"

#include <host/SdlClipboard.h>

#include <ui/Application.h>
#include <ui/Layer.h>
#include <ui/Pasteboard.h>

#include <core/Logger.h>
#include <core/RunLoop.h>

#include <gfx/Image.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace host {

struct SdlHost::Sdl {
    SDL_Window* window{nullptr};
    int pixelWidth{0};
    int pixelHeight{0};
    std::uint32_t wakeEvent{0};
    // Where the frame last went in the window's surface, and at what factor (the frame is letterboxed
    // into a resized window).
    SDL_Rect target{0, 0, 0, 0};
    double factor{1};
    // The window's pixels cannot be trusted (first frame, exposed, resized, keyboard area changed): the
    // next frame is put up whole.
    bool wholeNext{true};
    bool keyboardDrawn{false};
    // The frame buffer as a surface to blit from, kept while the buffer stays (it is the window's own from
    // frame to frame), and the rectangles of the last update.
    SDL_Surface* source{nullptr};
    std::vector<SDL_Rect> updated;
    // Puts frames up on an X server without waiting for it (null: through SDL's window surface).
    std::unique_ptr<X11Presenter> presenter;
    // The run loop's sleep on X, which knows when SDL's events are worth reading (null: SDL's own wait).
    std::shared_ptr<X11Waiter> x11Waiter;

    SDL_Surface* screen() {
        if (presenter) {
            if (SDL_Surface* shared = presenter->surface())
                return shared;
            // The server's shared memory failed (a window too large for a segment): SDL's window surface
            // from now on, whole.
            presenter.reset();
            wholeNext = true;
        }
        return SDL_GetWindowSurface(window);
    }
    void update(std::span<const SDL_Rect> rects) {
        if (presenter)
            presenter->put(rects);
        else
            SDL_UpdateWindowSurfaceRects(window, rects.data(), int(rects.size()));
    }

    // A surface over `frame`, made anew only when the buffer or its size changed.
    SDL_Surface* sourceFor(std::span<const std::uint8_t> frame, int width, int height) {
        if (source && source->pixels == frame.data() && source->w == width && source->h == height)
            return source;
        if (source)
            SDL_FreeSurface(source);
        source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(frame.data()), width, height,
                                                    32, width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (source)
            SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
        return source;
    }

    ~Sdl() {
        presenter.reset();
        if (source)
            SDL_FreeSurface(source);
        if (window)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
};

namespace {

// The simulated keyboard's backdrop, laid over the bottom of the screen in each appearance.
struct KeyboardShade {
    Uint8 r, g, b, a;
};
constexpr KeyboardShade kLightKeyboard{209, 212, 219, 245};
constexpr KeyboardShade kDarkKeyboard{43, 43, 45, 245};

// The display's pixels per point, from its DPI (96 dpi = 1).
double displayScale() {
    float dpi = 0;
    if (SDL_GetDisplayDPI(0, nullptr, &dpi, nullptr) != 0 || dpi <= 0)
        return 1.0;
    return std::clamp(std::round(dpi / 96.0), 1.0, 3.0);
}

constexpr double fingerArm = 50.0;

std::optional<ui::KeyCommand> keyCommand(SDL_Keycode key) {
    switch (key) {
    case SDLK_LEFT:
        return ui::KeyCommand::Left;
    case SDLK_RIGHT:
        return ui::KeyCommand::Right;
    case SDLK_UP:
        return ui::KeyCommand::Up;
    case SDLK_DOWN:
        return ui::KeyCommand::Down;
    case SDLK_HOME:
        return ui::KeyCommand::Home;
    case SDLK_END:
        return ui::KeyCommand::End;
    default:
        return std::nullopt;
    }
}

} // namespace

SdlHost::SdlHost(Options options) : m_options(std::move(options)), m_sdl(std::make_unique<Sdl>()) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        m_error = std::string("SDL could not start: ") + SDL_GetError();
        core::Logger::error(m_error);
        return;
    }
    double scale = m_options.scale > 0 ? m_options.scale : displayScale();
    m_sdl->pixelWidth = int(std::ceil(m_options.size.width * scale));
    m_sdl->pixelHeight = int(std::ceil(m_options.size.height * scale));
    m_sdl->window = SDL_CreateWindow(m_options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     m_sdl->pixelWidth, m_sdl->pixelHeight, SDL_WINDOW_RESIZABLE);
    // Frames go straight into the window's own surface, and only the parts the window composited again
    // are sent to the screen: a small animation costs a small update, not a redraw of the whole window.
    // On X11 that surface is the server's shared memory; SDL would otherwise put it behind an OpenGL
    // texture, which redraws the whole window for every update (and, without a graphics card, draws it
    // in software). The environment's SDL_FRAMEBUFFER_ACCELERATION still wins.
    if (const char* driver = SDL_GetCurrentVideoDriver(); driver && std::string_view(driver) == "x11")
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* surface = m_sdl->window ? SDL_GetWindowSurface(m_sdl->window) : nullptr;
    m_sdl->wakeEvent = SDL_RegisterEvents(1);
    if (!surface || m_sdl->wakeEvent == std::uint32_t(-1)) {
        m_error = std::string("SDL could not open a window: ") + SDL_GetError();
        core::Logger::error(m_error);
        return;
    }
    // SDL's window surface waits for the X server after every update.
    if (const char* driver = SDL_GetCurrentVideoDriver(); driver && std::string_view(driver) == "x11")
        m_sdl->presenter = X11Presenter::open(m_sdl->window);
    SDL_StopTextInput();

    m_window = ui::make<ui::Window>(gfx::Rect{{0, 0}, m_options.size}, scale);
    m_window->makeKeyAndVisible();
    m_window->setKeyboardHeight(m_options.keyboardHeight);
    m_window->onDisplay = [this](ui::Window& window) { present(window); };

    auto& loop = core::RunLoop::main();
    m_sdl->x11Waiter = X11Waiter::open(m_sdl->window);
    if (m_sdl->x11Waiter)
        loop.setWaiter(m_sdl->x11Waiter);
    else
        loop.setWaiter(std::make_shared<SdlWaiter>(m_sdl->wakeEvent));
    m_inputObserver = loop.addObserver(core::TurnPhase::Input, [this] { pollEvents(); });
    m_open = true;
    ui::Pasteboard::general().setStore(std::make_shared<SdlClipboard>());
    ui::Application::shared().setTerminationHandler([this] { stop(); });
}

SdlHost::~SdlHost() {
    auto& loop = core::RunLoop::main();
    if (m_inputObserver)
        loop.removeObserver(m_inputObserver);
    if (m_open) {
        loop.setWaiter(nullptr);
        ui::Pasteboard::general().setStore(nullptr);
        ui::Application::shared().setTerminationHandler(nullptr);
    }
    if (m_window)
        m_window->onDisplay = nullptr;
    m_window = nullptr;
    m_sdl.reset();
}

void SdlHost::run() {
    if (!m_open)
        return;
    auto& app = ui::Application::shared();
    app.finishLaunching();
    app.becomeActive();
    core::RunLoop::main().run();
}

void SdlHost::stop() {
    core::RunLoop::main().stop();
}

bool SdlHost::keyboardShown() const {
    return m_window && m_window->isKeyboardVisible();
}

void SdlHost::present(ui::Window& window) {
    auto dirty = window.renderFrame();
    auto frame = window.frameBuffer();
    const int width = window.framePixelWidth();
    const int height = window.framePixelHeight();
    if (frame.empty() || width != m_sdl->pixelWidth || height != m_sdl->pixelHeight)
        return;
    SDL_Surface* screen = m_sdl->screen();
    if (!screen)
        return;
    SDL_Surface* source = m_sdl->sourceFor(frame, width, height);
    if (!source)
        return;

    // Letterboxed into the window at the largest factor that fits.
    const double factor = std::min(double(screen->w) / width, double(screen->h) / height);
    const int shownWidth = int(std::lround(width * factor));
    const int shownHeight = int(std::lround(height * factor));
    const SDL_Rect target{(screen->w - shownWidth) / 2, (screen->h - shownHeight) / 2, shownWidth,
                          shownHeight};
    const bool keyboard = keyboardShown();
    const bool whole = m_sdl->wholeNext || factor != 1 || keyboard || keyboard != m_sdl->keyboardDrawn ||
                       target.x != m_sdl->target.x || target.y != m_sdl->target.y ||
                       target.w != m_sdl->target.w || target.h != m_sdl->target.h;
    m_sdl->target = target;
    m_sdl->factor = factor;
    m_sdl->wholeNext = false;
    m_sdl->keyboardDrawn = keyboard;

    m_lastUploadedPixels = 0;
    for (const auto& r : dirty)
        m_lastUploadedPixels += r.width() * r.height();
    if (whole) {
        SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
        SDL_Rect into = target;
        SDL_BlitScaled(source, nullptr, screen, &into);
        if (keyboard) {
            const int keyboardPixels = int(std::round(window.keyboardHeight() * window.scale()));
            SDL_Rect area{target.x, target.y + int(std::lround((height - keyboardPixels) * factor)), target.w,
                          int(std::lround(keyboardPixels * factor))};
            SDL_Surface* shade = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_ARGB8888);
            if (shade) {
                // The keyboard follows the screen's appearance, as a phone's does.
                const bool dark =
                    window.traitCollection().userInterfaceStyle == gfx::UserInterfaceStyle::Dark;
                const KeyboardShade& colour = dark ? kDarkKeyboard : kLightKeyboard;
                SDL_FillRect(shade, nullptr,
                             SDL_MapRGBA(shade->format, colour.r, colour.g, colour.b, colour.a));
                SDL_SetSurfaceBlendMode(shade, SDL_BLENDMODE_BLEND);
                SDL_BlitScaled(shade, nullptr, screen, &area);
                SDL_FreeSurface(shade);
            }
        }
        const SDL_Rect all{0, 0, screen->w, screen->h};
        m_sdl->update({&all, 1});
    } else if (!dirty.empty()) {
        auto& updated = m_sdl->updated;
        updated.clear();
        for (const auto& r : dirty) {
            SDL_Rect from{int(r.minX()), int(r.minY()), int(r.width()), int(r.height())};
            SDL_Rect into{target.x + from.x, target.y + from.y, from.w, from.h};
            SDL_BlitSurface(source, &from, screen, &into);
            updated.push_back(into);
        }
        m_sdl->update(updated);
    }

    if (m_options.keepPresentedPixels) {
        // Read back from the window's surface, at the frame's pixel size.
        SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (shot) {
            SDL_Rect from = target;
            SDL_SetSurfaceBlendMode(screen, SDL_BLENDMODE_NONE);
            if (SDL_BlitScaled(screen, &from, shot, nullptr) == 0) {
                std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * 4);
                for (int y = 0; y < height; ++y) {
                    const auto* row =
                        static_cast<const std::uint8_t*>(shot->pixels) + std::size_t(y) * shot->pitch;
                    std::copy(row, row + std::size_t(width) * 4, pixels.begin() + std::size_t(y) * width * 4);
                }
                // The window has no transparency: every pixel is opaque.
                for (std::size_t i = 3; i < pixels.size(); i += 4)
                    pixels[i] = 255;
                m_presentedPixels = gfx::Image::fromBuffer(gfx::Image::Format::BGRA8Premultiplied, width,
                                                           height, std::move(pixels));
            }
            SDL_FreeSurface(shot);
        }
    }
    ++m_framesPresented;
    // The window itself asks for the next frame while something on it moves.
}

void SdlHost::sendFingers(ui::Touch::Phase phase) {
    gfx::Point offset = m_pointer - m_press;
    std::vector<ui::Window::TouchInput> inputs;
    switch (m_gesture) {
    case Gesture::None:
        return;
    case Gesture::OneFinger:
        inputs.push_back({m_fingerIds[0], phase, m_pointer});
        break;
    case Gesture::Pinch: {
        double half = fingerArm * std::exp(offset.x / 150.0);
        inputs.push_back({m_fingerIds[0], phase, m_press - gfx::Point{half, 0}});
        inputs.push_back({m_fingerIds[1], phase, m_press + gfx::Point{half, 0}});
        break;
    }
    case Gesture::Rotate: {
        double angle = offset.x / 100.0;
        gfx::Point arm = gfx::Point{std::cos(angle), std::sin(angle)} * fingerArm;
        inputs.push_back({m_fingerIds[0], phase, m_press - arm});
        inputs.push_back({m_fingerIds[1], phase, m_press + arm});
        break;
    }
    case Gesture::PinchRotate: {
        // The fingers sit on either side of the window's centre; the arm from
        // the centre follows the pointer, so pulling away spreads them and
        // circling turns them.
        gfx::Point center{m_window->bounds().midX(), m_window->bounds().midY()};
        gfx::Point start = m_press - center;
        if (std::hypot(start.x, start.y) < fingerArm / 2)
            start = {fingerArm, 0};
        gfx::Point arm = start + offset;
        inputs.push_back({m_fingerIds[0], phase, center - arm});
        inputs.push_back({m_fingerIds[1], phase, center + arm});
        break;
    }
    case Gesture::TwoFingerPan: {
        gfx::Point half{20, 0};
        inputs.push_back({m_fingerIds[0], phase, m_pointer - half});
        inputs.push_back({m_fingerIds[1], phase, m_pointer + half});
        break;
    }
    }
    m_window->sendTouches(core::RunLoop::main().now(), inputs);
}

void SdlHost::pollEvents() {
    if (!m_open)
        return;
    double scale = m_window->scale();
    // Window pixels to the frame's (the frame is letterboxed into the window), then to points.
    auto toPoints = [this, scale](int x, int y) {
        const double factor = m_sdl->factor > 0 ? m_sdl->factor : 1;
        return gfx::Point{(x - m_sdl->target.x) / factor / scale, (y - m_sdl->target.y) / factor / scale};
    };
    bool exposed = false;
    SDL_Event event;
    // Each read of SDL's events asks the server again; on X they are read when something may have come.
    const bool read = !m_sdl->x11Waiter || m_sdl->x11Waiter->eventsMayWait();
    while (read && SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            // The app may first ask whether to discard unsaved work; it terminates when done.
            ui::Application::shared().requestTermination();
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                ui::Application::shared().becomeActive();
            else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                ui::Application::shared().resignActive();
            else if (event.window.event == SDL_WINDOWEVENT_MINIMIZED)
                ui::Application::shared().enterBackground();
            // Restored also follows an unmaximise; only a window that was minimised comes back.
            else if (event.window.event == SDL_WINDOWEVENT_RESTORED &&
                     ui::Application::shared().applicationState() == ui::Application::State::Background)
                ui::Application::shared().becomeActive();
            else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                     event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                exposed = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button != SDL_BUTTON_LEFT || m_gesture != Gesture::None)
                break;
            {
                SDL_Keymod mods = SDL_GetModState();
                m_gesture = (mods & KMOD_CTRL) && (mods & KMOD_ALT) ? Gesture::PinchRotate
                            : (mods & KMOD_CTRL)                    ? Gesture::Pinch
                            : (mods & KMOD_ALT)                     ? Gesture::Rotate
                            : (mods & KMOD_SHIFT)                   ? Gesture::TwoFingerPan
                                                                    : Gesture::OneFinger;
                m_press = m_pointer = toPoints(event.button.x, event.button.y);
                m_fingerIds[0] = ++m_nextTouchId;
                m_fingerIds[1] = ++m_nextTouchId;
                sendFingers(ui::Touch::Phase::Began);
            }
            break;
        case SDL_MOUSEMOTION:
            m_hover = toPoints(event.motion.x, event.motion.y);
            if (m_gesture != Gesture::None) {
                m_pointer = m_hover;
                sendFingers(ui::Touch::Phase::Moved);
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button != SDL_BUTTON_LEFT || m_gesture == Gesture::None)
                break;
            m_pointer = toPoints(event.button.x, event.button.y);
            sendFingers(ui::Touch::Phase::Ended);
            m_gesture = Gesture::None;
            break;
        case SDL_MOUSEWHEEL: {
            double direction = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0 : 1.0;
            // A wheel notch scrolls about three lines.
            gfx::Point delta{event.wheel.x * 40.0 * direction, -event.wheel.y * 40.0 * direction};
            m_window->sendScroll(m_hover, delta);
            break;
        }
        case SDL_TEXTINPUT:
            m_window->insertText(event.text.text);
            break;
        case SDL_KEYDOWN:
            if (event.key.keysym.sym == SDLK_BACKSPACE)
                m_window->deleteBackward();
            else if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER)
                m_window->insertText("\n");
            else if (auto command = keyCommand(event.key.keysym.sym))
                m_window->sendKeyCommand(*command);
            break;
        default:
            break;
        }
    }
    bool wantsText = keyboardShown();
    if (wantsText != m_textInput) {
        m_textInput = wantsText;
        if (wantsText)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
        exposed = true; // the keyboard area appears or goes
    }
    if (exposed) {
        m_sdl->wholeNext = true;
        present(*m_window);
    }
}

} // namespace host
