#pragma once

// Declarations of platform_host's types, for headers that only name them.
namespace host {

class HeadlessHost;
class SdlHost;

} // namespace host
