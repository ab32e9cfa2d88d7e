/*
 * Lets a header use these types in pointers, references and function declarations without
 * including their definitions; code that creates an object or calls a member needs the full
 * header.
 */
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
class Task;
template <typename T> class Continuation;
class CancellationError;
// Keyed struct like its definition, since some compilers warn when the two differ.
struct Notification;
class NotificationCenter;
class PropertyValue;
class PropertyList;
class UserDefaults;
class FileManager;
class Bundle;
class StringsTable;
class Date;
class DateFormatter;
class UUID;
class URL;
class Md5;
class Sha256;
class Aes128;
class ZipArchive;
struct Error;

} // namespace core
