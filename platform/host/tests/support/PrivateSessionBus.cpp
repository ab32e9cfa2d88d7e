#include "PrivateSessionBus.h"

#include <glib.h>

#include <csignal>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Only session-bus basics: no service directories, so nothing is ever started on demand, and no
// limits on what the test's own connections say to each other.
constexpr const char* kConfiguration =
    R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=@SOCKET@</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// In the child between fork and exec: the bus dies with the test program, even one that crashes (an
// orphan would keep the program's output pipe open and leave ctest waiting).
void dieWithParent(gpointer parent) {
    if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != pid_t(GPOINTER_TO_INT(parent)))
        _exit(127);
}

std::string escaped(const std::filesystem::path& path) {
    gchar* text = g_markup_escape_text(path.c_str(), -1);
    std::string result = text;
    g_free(text);
    return result;
}

} // namespace

std::unique_ptr<PrivateSessionBus> PrivateSessionBus::start(std::string& why, double timeoutSeconds) {
    std::unique_ptr<PrivateSessionBus> bus(new PrivateSessionBus);
    std::string configuration = kConfiguration;
    configuration.replace(configuration.find("@SOCKET@"), 8, escaped(bus->folder() / "bus"));
    const auto configFile = bus->m_folder.write("session.conf", configuration);

    std::string option = "--config-file=" + configFile.string();
    std::string program = "dbus-daemon";
    std::string nofork = "--nofork";
    std::string print = "--print-address";
    char* argv[] = {program.data(), option.data(), nofork.data(), print.data(), nullptr};
    GPid pid = 0;
    int output = -1;
    GError* error = nullptr;
    if (!g_spawn_async_with_pipes(
            nullptr, argv, nullptr,
            GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDERR_TO_DEV_NULL),
            dieWithParent, GINT_TO_POINTER(int(getpid())), &pid, nullptr, &output, nullptr, &error)) {
        why = std::string("cannot run dbus-daemon: ") + error->message;
        g_error_free(error);
        return nullptr;
    }
    bus->m_pid = pid;

    // The daemon prints its address, then a line end, once it listens.
    std::string line;
    pollfd waiting{output, POLLIN, 0};
    int remainingMs = int(timeoutSeconds * 1000);
    while (remainingMs > 0 && (line.empty() || line.back() != '\n')) {
        const int ready = poll(&waiting, 1, 100);
        remainingMs -= 100;
        if (ready <= 0)
            continue;
        char buffer[256];
        const ssize_t got = read(output, buffer, sizeof buffer);
        if (got <= 0)
            break; // it ended without a bus
        line.append(buffer, std::size_t(got));
    }
    close(output);
    while (!line.empty() && (line.back() == '\n' || line.back() == ' '))
        line.pop_back();
    if (line.empty()) {
        why = "dbus-daemon reported no address";
        return nullptr;
    }
    bus->m_address = line;
    return bus;
}

PrivateSessionBus::~PrivateSessionBus() {
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
}

std::string PrivateSessionBus::deadAddress() const {
    return "unix:path=" + (folder() / "nobody-listens").string();
}
