#pragma once

// Declarations of platform_services' types, for headers that only name them.
namespace services {

class Analytics;
class JsonLinesAnalytics;
class RecordingAnalytics;
class CrashReporter;

} // namespace services
