#pragma once

// The worker's side of its socket: its hello first, then requests read (RequestReader.h), handed to the
// handler of their kind and answered, one at a time, until the app closes its end. Whatever a handler does
// to the process (a crash, running out of memory, running over its CPU limit) ends it, and the app sees
// that; an allocation that fails for the address-space limit is answered as such first, so the app can tell
// it from a crash.

#include "KindHandler.h"

#include <sandbox/Confinement.h>

#include <span>

namespace sandbox::worker {

// Sends the worker's hello, which says what of its sandbox held; false when it could not be sent.
bool sendHello(int socket, const Confinement& confinement);

// Says hello and serves requests on `socket` with `handlers` until the socket closes; returns the program's
// exit status.
int serve(int socket, std::span<KindHandler* const> handlers, const Confinement& confinement);

} // namespace sandbox::worker
