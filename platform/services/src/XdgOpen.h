#pragma once

#include <functional>
#include <string>

namespace services {

// Hands a file or an address to the desktop with "xdg-open". Without a desktop environment xdg-open runs the
// program itself and waits until it is closed, so a launch still running kTakenAfterSeconds after its start
// means a program has taken what it was handed: it is reported as opened then, and left running (it is the
// user's). An earlier exit is judged by its status. The completion runs on the main queue, never inside the
// call.
class XdgOpen {
public:
    static constexpr double kTakenAfterSeconds = 2;

    static void handOff(const std::string& target, std::function<void(bool)> completion);
};

} // namespace services
