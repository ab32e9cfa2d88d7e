#include <host/SdlHost.h>

#include "SdlWaiter.h"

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
#include <vector>

namespace host {

struct SdlHost::Sdl {
    SDL_Window* window{nullptr};
    SDL_Renderer* renderer{nullptr};
    SDL_Texture* texture{nullptr};
    int pixelWidth{0};
    int pixelHeight{0};
    std::uint32_t wakeEvent{0};

    ~Sdl() {
        if (texture)
            SDL_DestroyTexture(texture);
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
};

namespace {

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
    if (m_sdl->window)
        m_sdl->renderer = SDL_CreateRenderer(m_sdl->window, -1, 0);
    if (m_sdl->renderer) {
        // Letterboxed scaling to the window; mouse events arrive in frame pixels.
        SDL_RenderSetLogicalSize(m_sdl->renderer, m_sdl->pixelWidth, m_sdl->pixelHeight);
        m_sdl->texture =
            SDL_CreateTexture(m_sdl->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                              m_sdl->pixelWidth, m_sdl->pixelHeight);
    }
    m_sdl->wakeEvent = SDL_RegisterEvents(1);
    if (!m_sdl->texture || m_sdl->wakeEvent == std::uint32_t(-1)) {
        m_error = std::string("SDL could not open a window: ") + SDL_GetError();
        core::Logger::error(m_error);
        return;
    }
    SDL_StopTextInput();

    m_window = ui::make<ui::Window>(gfx::Rect{{0, 0}, m_options.size}, scale);
    m_window->makeKeyAndVisible();
    m_window->setKeyboardHeight(m_options.keyboardHeight);
    m_window->onDisplay = [this](ui::Window& window) { present(window); };

    auto& loop = core::RunLoop::main();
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
    if (frame.empty() || window.framePixelWidth() != m_sdl->pixelWidth ||
        window.framePixelHeight() != m_sdl->pixelHeight)
        return;
    // The texture keeps the last frame: only what was composited again goes up.
    const int stride = window.framePixelWidth() * 4;
    m_lastUploadedPixels = 0;
    for (const auto& r : dirty) {
        m_lastUploadedPixels += r.width() * r.height();
        SDL_Rect area{int(r.minX()), int(r.minY()), int(r.width()), int(r.height())};
        SDL_UpdateTexture(m_sdl->texture, &area,
                          frame.data() + std::size_t(area.y) * stride + std::size_t(area.x) * 4, stride);
    }
    SDL_SetRenderDrawColor(m_sdl->renderer, 0, 0, 0, 255);
    SDL_RenderClear(m_sdl->renderer);
    SDL_RenderCopy(m_sdl->renderer, m_sdl->texture, nullptr, nullptr);
    if (keyboardShown()) {
        int height = int(std::round(window.keyboardHeight() * window.scale()));
        SDL_Rect area{0, m_sdl->pixelHeight - height, m_sdl->pixelWidth, height};
        SDL_SetRenderDrawBlendMode(m_sdl->renderer, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(m_sdl->renderer, 209, 212, 219, 245);
        SDL_RenderFillRect(m_sdl->renderer, &area);
    }
    if (m_options.keepPresentedPixels) {
        std::vector<std::uint8_t> pixels(std::size_t(m_sdl->pixelWidth) * m_sdl->pixelHeight * 4);
        if (SDL_RenderReadPixels(m_sdl->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                                 m_sdl->pixelWidth * 4) == 0) {
            m_presentedPixels =
                gfx::Image::fromBuffer(gfx::Image::Format::BGRA8Premultiplied, m_sdl->pixelWidth,
                                       m_sdl->pixelHeight, std::move(pixels));
        }
    }
    SDL_RenderPresent(m_sdl->renderer);
    ++m_framesPresented;

    // Keep frames coming while something moves.
    auto& loop = core::RunLoop::main();
    if (!m_frameRequested && window.layer()->hasRunningAnimations(loop.now())) {
        m_frameRequested = true;
        loop.schedule(loop.now() + 1.0 / 60.0, [this] { m_frameRequested = false; });
    }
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
    auto toPoints = [scale](int x, int y) { return gfx::Point{x / scale, y / scale}; };
    bool exposed = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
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
    if (exposed)
        present(*m_window);
}

} // namespace host
