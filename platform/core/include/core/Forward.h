#pragma once

// Declarations of platform_core's types, for headers that only name them.
namespace core {

class Clock;
class SteadyClock;
class ManualClock;
class RunLoop;
class RunLoopWaiter;
class DispatchQueue;
class DispatchWorkItem;
class DispatchGroup;
class OperationQueue;
class Timer;
class Logger;

} // namespace core
