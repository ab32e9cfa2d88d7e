#pragma once

// Declarations of platform_net's types, for headers that only name them.
namespace net {

class HttpHeaders;
struct HttpRequest;
struct HttpResponse;
struct HttpError;
struct HttpProgress;
class HttpOwner;
class HttpTask;
class HttpClient;
class MultipartForm;
class Reachability;
class ReachabilitySource;
class RouteReachabilitySource;
class ManualReachabilitySource;
class RemoteConfig;
class RemoteConfigValue;
struct NetworkSettings;
class CloudStorage;
struct StorageMetadata;
class StorageUploadTask;
class ImageLoader;
class ImageMemoryCache;
class ImageDiskCache;
class ImageLoadHandle;

} // namespace net
