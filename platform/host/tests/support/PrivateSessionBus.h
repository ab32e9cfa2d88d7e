#pragma once

#include <testkit/TemporaryFolder.h>

#include <filesystem>
#include <memory>
#include <string>
#include <sys/types.h>

// A D-Bus session bus of a test's own: dbus-daemon with a configuration written for it (its socket in a
// temporary folder, no service started on demand, the test's own connections free to talk to each other).
// It ends with this object, and with the test program should that crash. Tests never reach the user's bus
// through it.
class PrivateSessionBus {
public:
    // Null when dbus-daemon cannot be started; `why` then says what went wrong.
    static std::unique_ptr<PrivateSessionBus> start(std::string& why, double timeoutSeconds = 15);
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // The bus's D-Bus address.
    const std::string& address() const { return m_address; }
    // The address of a socket in the bus's folder where nothing listens.
    std::string deadAddress() const;
    // The bus's folder (the caller may put other sockets there).
    const std::filesystem::path& folder() const { return m_folder.path(); }

private:
    PrivateSessionBus() = default;

    testkit::TemporaryFolder m_folder;
    pid_t m_pid{-1};
    std::string m_address;
};
