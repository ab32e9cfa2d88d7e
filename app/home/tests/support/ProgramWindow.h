/*
 * Finds another program's window on an X display by its name and sends it made-up pointer and
 * close events over a connection of its own. find() polls the root's children and returns an
 * object holding that connection and the window's id; tap() and requestClose() then build events
 * and hand them to send(). Nothing here waits for the program to react, so a caller has to watch
 * for the effect itself.
 */
#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace hometest {

// The program's window on an X server, driven as a user would: taps in window points, and the close
// request a window manager's close button sends. Events are sent to the window itself (the server has no
// window manager); the program takes them as the server's own.
class ProgramWindow {
public:
    // Waits up to `timeout` for a top-level window whose name is `title`; none when no such window came
    // or the display cannot be opened.
    static std::optional<ProgramWindow> find(const std::string& display, std::string_view title,
                                             std::chrono::duration<double> timeout) {
        // xcb_connect() reports failure through xcb_connection_has_error() rather than a null
        // pointer, and even a failed connection must be released, which the deleter does.
        std::shared_ptr<xcb_connection_t> connection(xcb_connect(display.c_str(), nullptr), xcb_disconnect);
        if (!connection || xcb_connection_has_error(connection.get()))
            return std::nullopt;
        // The first screen of the display; windows on other screens are not searched.
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data;
        if (!screen)
            return std::nullopt;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        // The test comes last, so the window is looked for at least once, even with a timeout of
        // zero.
        do {
            if (auto window = named(connection.get(), screen->root, title))
                return ProgramWindow(connection, screen->root, *window);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (std::chrono::steady_clock::now() < deadline);
        return std::nullopt;
    }

    // A press and a release at (x, y) window points of a window `pointsWide` points wide.
    void tap(double x, double y, double pointsWide = 390) {
        // The width is asked for at each tap, so a resized window is still hit. In a window 780
        // pixels wide the scale is 780 / 390 = 2, and a tap at (100, 50) lands on pixel (200,
        // 100). The same scale serves both axes.
        const double scale = pixelWidth() / pointsWide;
        const auto px = static_cast<int16_t>(x * scale), py = static_cast<int16_t>(y * scale);
        // The pointer is moved first, so the program knows where it is before the button goes
        // down.
        xcb_motion_notify_event_t motion{};
        motion.response_type = XCB_MOTION_NOTIFY;
        fill(motion, px, py, 0);
        send(motion, XCB_EVENT_MASK_POINTER_MOTION);
        xcb_button_press_event_t press{};
        press.response_type = XCB_BUTTON_PRESS;
        press.detail = 1;
        fill(press, px, py, 0);
        send(press, XCB_EVENT_MASK_BUTTON_PRESS);
        xcb_button_release_event_t release{};
        release.response_type = XCB_BUTTON_RELEASE;
        release.detail = 1;
        // In X the state field tells what was held just before the event: nothing at the press,
        // button 1 at the release.
        fill(release, px, py, XCB_BUTTON_MASK_1);
        send(release, XCB_EVENT_MASK_BUTTON_RELEASE);
    }

    // WM_DELETE_WINDOW, as a window manager's close button sends it.
    void requestClose() {
        // The ICCCM form of the request: type WM_PROTOCOLS, 32-bit items, the protocol's atom
        // first and a timestamp second.
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = m_window;
        message.type = atom("WM_PROTOCOLS");
        message.data.data32[0] = atom("WM_DELETE_WINDOW");
        message.data.data32[1] = XCB_CURRENT_TIME;
        // With an empty mask the server delivers the event to the client that created the window,
        // whatever events it has selected.
        send(message, XCB_EVENT_MASK_NO_EVENT);
    }

private:
    ProgramWindow(std::shared_ptr<xcb_connection_t> connection, xcb_window_t root, xcb_window_t window)
        : m_connection(std::move(connection)), m_root(root), m_window(window) {}

    static std::optional<xcb_window_t> named(xcb_connection_t* connection, xcb_window_t root,
                                             std::string_view title) {
        // XCB replies are allocated with malloc() and belong to the caller, hence std::free. A
        // failed request gives null.
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr), &std::free);
        if (!tree)
            return std::nullopt;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            // Accepts any property type, so both STRING and UTF8_STRING names are read. The length
            // counts 32-bit units: 256 of them are 1024 bytes.
            std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> name(
                xcb_get_property_reply(connection,
                                       xcb_get_property(connection, 0, children[i], XCB_ATOM_WM_NAME,
                                                        XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                                       nullptr),
                &std::free);
            // A window can vanish between the tree query and this one, so it is skipped rather
            // than ending the search.
            if (!name)
                continue;
            // The property's bytes have no terminating zero, so the view takes its length from the
            // reply.
            const std::string_view value(static_cast<const char*>(xcb_get_property_value(name.get())),
                                         static_cast<size_t>(xcb_get_property_value_length(name.get())));
            if (value == title)
                return children[i];
        }
        return std::nullopt;
    }

    // Gives 0 when the window is gone, which makes tap() send its events to (0, 0).
    int pixelWidth() const {
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
            xcb_get_geometry_reply(m_connection.get(), xcb_get_geometry(m_connection.get(), m_window),
                                   nullptr),
            &std::free);
        return geometry ? geometry->width : 0;
    }

    // The 0 passed as only_if_exists makes the server create a missing atom, so XCB_ATOM_NONE
    // comes back only when the request fails.
    xcb_atom_t atom(const char* name) const {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(m_connection.get(),
                                  xcb_intern_atom(m_connection.get(), 0, uint16_t(std::strlen(name)), name),
                                  nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // One template serves motion, press and release, whose XCB structs name these fields alike.
    // The caller sets response_type and, for buttons, detail.
    template <class Event> void fill(Event& event, int16_t x, int16_t y, uint16_t state) const {
        event.time = XCB_CURRENT_TIME;
        event.root = m_root;
        event.event = m_window;
        event.child = XCB_NONE;
        event.event_x = x;
        event.event_y = y;
        event.root_x = x;
        event.root_y = y;
        event.state = state;
        event.same_screen = 1;
    }

    // Reaches only clients that selected an event in `mask`, unless the mask is empty. The flush
    // is needed because XCB buffers requests, and the event could otherwise stay in this process.
    template <class Event> void send(const Event& event, uint32_t mask) {
        // xcb_send_event() always reads 32 bytes from the pointer, so a shorter struct would be
        // read past its end.
        static_assert(sizeof(Event) == 32, "X events are 32 bytes");
        xcb_send_event(m_connection.get(), 0, m_window, mask, reinterpret_cast<const char*>(&event));
        xcb_flush(m_connection.get());
    }

    // Shared so that copies of this object use one connection, which closes with the last of them.
    std::shared_ptr<xcb_connection_t> m_connection;
    xcb_window_t m_root;
    xcb_window_t m_window;
};

} // namespace hometest
