#include <host/DesktopAppearance.h>

#include <core/DispatchQueue.h>
#include <core/Logger.h>

#include <gio/gio.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <thread>

namespace host {

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* kAppearanceNamespace = "org.freedesktop.appearance";
constexpr const char* kColorSchemeKey = "color-scheme";
constexpr std::uint32_t kDark = 1;

// The number inside a setting's value: ReadOne wraps it in one variant, the older Read in two.
std::optional<std::uint32_t> colorSchemeIn(GVariant* value) {
    GVariant* inner = g_variant_ref(value);
    while (g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
        GVariant* next = g_variant_get_variant(inner);
        g_variant_unref(inner);
        inner = next;
    }
    std::optional<std::uint32_t> scheme;
    if (g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32))
        scheme = g_variant_get_uint32(inner);
    g_variant_unref(inner);
    return scheme;
}

gboolean quitLoop(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

} // namespace

// Everything below but the constructor and destructor runs on the worker's thread, in its own GLib main
// context, where GIO delivers the replies and signals.
struct DesktopAppearance::Worker {
    Worker(Options givenOptions, Observer given)
        : options(std::move(givenOptions)), observer(std::make_shared<Observer>(std::move(given))),
          weakObserver(observer), context(g_main_context_new()), loop(g_main_loop_new(context, FALSE)),
          cancellable(g_cancellable_new()) {
        thread = std::thread([this] { run(); });
    }

    ~Worker() {
        observer.reset();
        // Attached to the context, the quit runs once its loop does, however early this is.
        GSource* quit = g_idle_source_new();
        g_source_set_callback(quit, quitLoop, loop, nullptr);
        g_source_attach(quit, context);
        g_source_unref(quit);
        thread.join();
        g_object_unref(cancellable);
        g_main_loop_unref(loop);
        g_main_context_unref(context);
    }

    void run() {
        g_main_context_push_thread_default(context);
        if (options.busAddress.empty()) {
            report(std::nullopt);
        } else {
            timeout = g_timeout_source_new(guint(options.timeoutSeconds * 1000));
            g_source_set_callback(timeout, timedOut, this, nullptr);
            g_source_attach(timeout, context);
            ++pending;
            g_dbus_connection_new_for_address(
                options.busAddress.c_str(),
                GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                     G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, cancellable, connected, this);
            g_main_loop_run(loop);
        }
        // What is still under way ends as cancelled, its callback run here before anything goes.
        g_cancellable_cancel(cancellable);
        while (pending > 0)
            g_main_context_iteration(context, TRUE);
        if (timeout) {
            g_source_destroy(timeout);
            g_source_unref(timeout);
        }
        if (connection) {
            for (guint each : {subscription, ownerSubscription})
                if (each)
                    g_dbus_connection_signal_unsubscribe(connection, each);
            g_object_unref(connection);
        }
        g_main_context_pop_thread_default(context);
    }

    // Hands an answer to the main queue.
    void report(std::optional<std::uint32_t> scheme) {
        const auto style = styleFor(scheme);
        reported = true;
        core::DispatchQueue::main().async([weak = weakObserver, style] {
            if (auto shown = weak.lock())
                (*shown)(style);
        });
    }

    // The read has no time limit of its own: a portal slow to start answers late, and its answer still
    // counts (light stands in meanwhile, from the time-out source).
    void read(const char* method) {
        ++pending;
        g_dbus_connection_call(connection, kPortalName, kPortalPath, kSettingsInterface, method,
                               g_variant_new("(ss)", kAppearanceNamespace, kColorSchemeKey),
                               G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, G_MAXINT, cancellable,
                               std::string_view(method) == "ReadOne" ? readOneDone : readDone, this);
    }

    static void connected(GObject*, GAsyncResult* result, gpointer data) {
        auto& self = *static_cast<Worker*>(data);
        --self.pending;
        GError* error = nullptr;
        self.connection = g_dbus_connection_new_for_address_finish(result, &error);
        if (!self.connection) {
            self.fail("no session bus", error);
            return;
        }
        // Subscribed before the read, so that no change can fall between the two.
        self.subscription = g_dbus_connection_signal_subscribe(
            self.connection, kPortalName, kSettingsInterface, "SettingChanged", kPortalPath,
            kAppearanceNamespace, G_DBUS_SIGNAL_FLAGS_NONE, changed, data, nullptr);
        // A portal that comes onto the bus later (started late at login, or again after a crash) is
        // asked then.
        self.ownerSubscription = g_dbus_connection_signal_subscribe(
            self.connection, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
            "/org/freedesktop/DBus", kPortalName, G_DBUS_SIGNAL_FLAGS_NONE, ownerChanged, data, nullptr);
        self.read("ReadOne");
    }

    static void readOneDone(GObject*, GAsyncResult* result, gpointer data) {
        auto& self = *static_cast<Worker*>(data);
        --self.pending;
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(self.connection, result, &error);
        // Portals before version 2 have only Read.
        if (!reply && g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD)) {
            g_error_free(error);
            self.read("Read");
            return;
        }
        self.answer(reply, error);
    }

    static void readDone(GObject*, GAsyncResult* result, gpointer data) {
        auto& self = *static_cast<Worker*>(data);
        --self.pending;
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(self.connection, result, &error);
        self.answer(reply, error);
    }

    void answer(GVariant* reply, GError* error) {
        if (!reply) {
            fail("the desktop portal gave no colour scheme", error);
            return;
        }
        GVariant* value = g_variant_get_child_value(reply, 0);
        report(colorSchemeIn(value));
        g_variant_unref(value);
        g_variant_unref(reply);
    }

    static void changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                        GVariant* parameters, gpointer data) {
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)")))
            return;
        const gchar* space = nullptr;
        const gchar* key = nullptr;
        GVariant* value = nullptr;
        g_variant_get(parameters, "(&s&sv)", &space, &key, &value);
        if (std::string_view(space) == kAppearanceNamespace && std::string_view(key) == kColorSchemeKey)
            static_cast<Worker*>(data)->report(colorSchemeIn(value));
        g_variant_unref(value);
    }

    static void ownerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                             GVariant* parameters, gpointer data) {
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sss)")))
            return;
        const gchar* name = nullptr;
        const gchar* oldOwner = nullptr;
        const gchar* newOwner = nullptr;
        g_variant_get(parameters, "(&s&s&s)", &name, &oldOwner, &newOwner);
        if (std::string_view(name) == kPortalName && *newOwner)
            static_cast<Worker*>(data)->read("ReadOne");
    }

    static gboolean timedOut(gpointer data) {
        auto& self = *static_cast<Worker*>(data);
        if (!self.reported)
            self.report(std::nullopt);
        // A bus that does not even finish connecting is given up.
        if (!self.connection)
            g_cancellable_cancel(self.cancellable);
        g_source_unref(self.timeout);
        self.timeout = nullptr;
        return G_SOURCE_REMOVE;
    }

    // No answer: light, unless something was reported already (the time ran out first).
    void fail(const char* what, GError* error) {
        if (error && !g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
            core::Logger::info(std::string("desktop appearance: ") + what + " (" + error->message +
                               "); light is shown");
        if (error)
            g_error_free(error);
        if (!reported)
            report(std::nullopt);
    }

    const Options options;
    // Reset by the destructor on the main thread; the main-queue calls hold it weakly.
    std::shared_ptr<Observer> observer;
    const std::weak_ptr<Observer> weakObserver;
    GMainContext* const context;
    GMainLoop* const loop;
    GCancellable* const cancellable;
    std::thread thread;

    // The worker thread's own.
    GSource* timeout{nullptr};
    GDBusConnection* connection{nullptr};
    guint subscription{0};
    guint ownerSubscription{0};
    int pending{0};
    bool reported{false};
};

DesktopAppearance::DesktopAppearance(Options options, Observer observer)
    : m_worker(std::make_unique<Worker>(std::move(options), std::move(observer))) {}

DesktopAppearance::~DesktopAppearance() = default;

std::string DesktopAppearance::sessionBusAddress() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return address;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const auto socket = std::filesystem::path(runtime) / "bus";
        std::error_code error;
        if (std::filesystem::is_socket(socket, error)) {
            gchar* escaped = g_dbus_address_escape_value(socket.c_str());
            std::string address = std::string("unix:path=") + escaped;
            g_free(escaped);
            return address;
        }
    }
    return {};
}

gfx::UserInterfaceStyle DesktopAppearance::styleFor(std::optional<std::uint32_t> colorScheme) {
    return colorScheme == kDark ? gfx::UserInterfaceStyle::Dark : gfx::UserInterfaceStyle::Light;
}

} // namespace host
