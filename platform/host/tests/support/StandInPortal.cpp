/*
 * Plays the settings portal on a D-Bus connection served by one dedicated thread. start() launches
 * that thread and waits until it has connected, registered the object and gained the name, or
 * failed. Reads then arrive on the thread's main context and are answered at once or from a timer
 * there, while the test's threads change the setting and emit signals. The mutex covers the colour
 * scheme and the read counter, which both sides use.
 */
#include "StandInPortal.h"

#include <gio/gio.h>

#include <future>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

namespace {

constexpr const char* kName = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kInterface = "org.freedesktop.portal.Settings";
constexpr const char* kAppearance = "org.freedesktop.appearance";
constexpr const char* kColorScheme = "color-scheme";
// RequestName's "do not queue" flag and its "primary owner" reply.
constexpr guint32 kDoNotQueue = 4;
constexpr guint32 kPrimaryOwner = 1;

constexpr const char* kWithReadOne = R"(<node><interface name="org.freedesktop.portal.Settings">
  <method name="ReadOne"><arg type="s" name="namespace" direction="in"/><arg type="s" name="key" direction="in"/>
    <arg type="v" name="value" direction="out"/></method>
  <method name="Read"><arg type="s" name="namespace" direction="in"/><arg type="s" name="key" direction="in"/>
    <arg type="v" name="value" direction="out"/></method>
  <signal name="SettingChanged"><arg type="s" name="namespace"/><arg type="s" name="key"/><arg type="v" name="value"/></signal>
  <property name="version" type="u" access="read"/>
</interface></node>)";
// Without ReadOne in the description, GDBus itself rejects a call to it, so such a call neither
// reaches called() nor counts as a read.
constexpr const char* kReadOnly = R"(<node><interface name="org.freedesktop.portal.Settings">
  <method name="Read"><arg type="s" name="namespace" direction="in"/><arg type="s" name="key" direction="in"/>
    <arg type="v" name="value" direction="out"/></method>
  <signal name="SettingChanged"><arg type="s" name="namespace"/><arg type="s" name="key"/><arg type="v" name="value"/></signal>
  <property name="version" type="u" access="read"/>
</interface></node>)";

gboolean quitLoop(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

} // namespace

// Owns the thread, its main context and loop, and the bus connection. The thread works with a
// reference to this object, so the destructor has to join it before anything is released.
struct StandInPortal::Service {
    Service(std::string givenAddress, Setup givenSetup)
        : address(std::move(givenAddress)), setup(givenSetup), context(g_main_context_new()),
          loop(g_main_loop_new(context, FALSE)) {}

    ~Service() {
        if (thread.joinable()) {
            // Quitting from a source in the context works even if the thread has reported success
            // but not yet entered the loop: the source waits until the loop runs. Calling
            // g_main_loop_quit directly at that moment would be lost, and the join would hang.
            // After a failed start the loop never runs and the join returns anyway.
            GSource* quit = g_idle_source_new();
            g_source_set_callback(quit, quitLoop, loop, nullptr);
            g_source_attach(quit, context);
            g_source_unref(quit);
            thread.join();
        }
        g_main_loop_unref(loop);
        g_main_context_unref(context);
    }

    // The thread's body: on the bus, then serving until the loop quits. `ready` gets "" or what failed.
    void serve(std::promise<std::string>& ready) {
        // Must come before join(): GDBus delivers an object's method calls to the context that is
        // the thread's default when the object is registered.
        g_main_context_push_thread_default(context);
        std::string failure = join();
        ready.set_value(failure);
        if (failure.empty())
            g_main_loop_run(loop);
        // Also reached when join() fails halfway, so the connection and the registration are
        // checked separately. Closing the connection gives up the name.
        if (connection) {
            if (registration)
                g_dbus_connection_unregister_object(connection, registration);
            g_dbus_connection_close_sync(connection, nullptr, nullptr);
            g_object_unref(connection);
        }
        g_main_context_pop_thread_default(context);
    }

    // Returns an empty string on success. The object is registered before the name is requested,
    // so a client that sees the name owned finds the settings already there.
    std::string join() {
        GError* error = nullptr;
        connection = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        if (!connection)
            return failed("cannot connect", error);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(setup.readOne ? kWithReadOne : kReadOnly, &error);
        if (!node)
            return failed("bad interface description", error);
        static const GDBusInterfaceVTable vtable{called, property, nullptr, {}};
        registration = g_dbus_connection_register_object(connection, kPath, node->interfaces[0], &vtable,
                                                         this, nullptr, &error);
        // The registration keeps its own reference to the interface description, so the node can
        // go now.
        g_dbus_node_info_unref(node);
        if (!registration)
            return failed("cannot register the settings", error);
        GVariant* reply = g_dbus_connection_call_sync(
            connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", kName, kDoNotQueue), G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
        if (!reply)
            return failed("cannot own the portal's name", error);
        guint32 answer = 0;
        g_variant_get(reply, "(u)", &answer);
        g_variant_unref(reply);
        // If the name is taken, the call itself succeeds with another reply code, so that case has
        // to be reported here.
        return answer == kPrimaryOwner ? std::string() : "the portal's name has another owner";
    }

    // Takes over the error and frees it.
    static std::string failed(const char* what, GError* error) {
        std::string text = std::string(what) + ": " + (error ? error->message : "unknown error");
        if (error)
            g_error_free(error);
        return text;
    }

    static void called(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                       GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
        auto& self = *static_cast<Service*>(data);
        const gchar* space = nullptr;
        const gchar* key = nullptr;
        // The & formats borrow the strings from parameters, so they are not freed and are used
        // only during this call.
        g_variant_get(parameters, "(&s&s)", &space, &key);
        std::optional<std::uint32_t> scheme;
        {
            std::lock_guard lock(self.mutex);
            // Counted on arrival, so a delayed read is included before its answer is sent. The
            // scheme is captured here too: a change during the delay does not affect this answer.
            ++self.answered;
            if (std::string_view(space) == kAppearance && std::string_view(key) == kColorScheme)
                scheme = self.setup.colorScheme;
        }
        auto reply = std::make_unique<Reply>(Reply{invocation, scheme, std::string_view(method) == "Read"});
        if (self.setup.answerAfterSeconds <= 0) {
            answer(reply.get());
            return;
        }
        // A timer rather than a sleep keeps the thread free for other calls meanwhile; 0.25
        // seconds becomes 250 ms.
        GSource* later = g_timeout_source_new(guint(self.setup.answerAfterSeconds * 1000));
        // The source owns the reply from here: freed with it, sent or not.
        g_source_set_callback(later, answer, reply.release(), forget);
        g_source_attach(later, self.context);
        g_source_unref(later);
    }

    // A read's answer, kept until it is sent.
    struct Reply {
        GDBusMethodInvocation* invocation;
        std::optional<std::uint32_t> scheme;
        bool read;
        // Sending hands the invocation over to GDBus; this flag tells forget() whether it still
        // has a reference to drop.
        bool sent{false};
    };

    // Runs when the timer source is destroyed, either after answer() has fired or with the context
    // while the reply is still pending.
    static void forget(gpointer data) {
        std::unique_ptr<Reply> reply(static_cast<Reply*>(data));
        if (!reply->sent)
            g_object_unref(reply->invocation);
    }

    static gboolean answer(gpointer data) {
        auto* reply = static_cast<Reply*>(data);
        reply->sent = true;
        if (!reply->scheme) {
            g_dbus_method_invocation_return_dbus_error(
                reply->invocation, "org.freedesktop.portal.Error.NotFound", "Requested setting not found");
            return G_SOURCE_REMOVE;
        }
        // With scheme 1, ReadOne returns a variant holding the number 1, and Read returns a
        // variant holding that variant.
        GVariant* value = g_variant_new_uint32(*reply->scheme);
        // Read wraps the value once more than ReadOne.
        if (reply->read)
            value = g_variant_new_variant(value);
        g_dbus_method_invocation_return_value(reply->invocation, g_variant_new("(v)", value));
        return G_SOURCE_REMOVE;
    }

    // No name check is needed, as version is the only property described.
    static GVariant* property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                              GError**, gpointer data) {
        return g_variant_new_uint32(static_cast<Service*>(data)->setup.readOne ? 2 : 1);
    }

    void signal(const std::string& space, const std::string& key, std::uint32_t value) {
        g_dbus_connection_emit_signal(
            connection, nullptr, kPath, kInterface, "SettingChanged",
            g_variant_new("(ssv)", space.c_str(), key.c_str(), g_variant_new_uint32(value)), nullptr);
        // Waits until the signal has been written out, so it is not left in a queue when the
        // caller goes on.
        g_dbus_connection_flush_sync(connection, nullptr, nullptr);
    }

    const std::string address;
    mutable std::mutex mutex;
    Setup setup;
    int answered{0};
    // Declared before loop because members are initialised in this order and the loop is built
    // from the context.
    GMainContext* const context;
    GMainLoop* const loop;
    GDBusConnection* connection{nullptr};
    guint registration{0};
    std::thread thread;
};

StandInPortal::StandInPortal(std::unique_ptr<Service> service) : m_service(std::move(service)) {}

StandInPortal::~StandInPortal() = default;

std::unique_ptr<StandInPortal> StandInPortal::start(const std::string& address, Setup setup,
                                                    std::string& why) {
    auto service = std::make_unique<Service>(address, setup);
    std::promise<std::string> ready;
    auto joined = ready.get_future();
    // The thread refers to the Service object itself, which stays in place when the unique_ptr is
    // moved below.
    service->thread = std::thread([&service = *service, &ready] { service.serve(ready); });
    why = joined.get();
    // Dropping the service here joins the thread, which has skipped its loop.
    if (!why.empty())
        return nullptr;
    return std::unique_ptr<StandInPortal>(new StandInPortal(std::move(service)));
}

void StandInPortal::setColorScheme(std::uint32_t scheme) {
    {
        // The value is stored before the signal goes out, so a client that reads again on
        // SettingChanged gets the new one. The lock is released first, so reads are not held up by
        // the flush.
        std::lock_guard lock(m_service->mutex);
        m_service->setup.colorScheme = scheme;
    }
    m_service->signal(kAppearance, kColorScheme, scheme);
}

void StandInPortal::announce(const std::string& space, const std::string& key, std::uint32_t value) {
    m_service->signal(space, key, value);
}

int StandInPortal::reads() const {
    std::lock_guard lock(m_service->mutex);
    return m_service->answered;
}
