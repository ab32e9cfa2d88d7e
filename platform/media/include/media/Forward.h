#pragma once

// Declarations of platform_media's types, for headers that only name them.
namespace media {

class AnimationImageProvider;
class AnimationPlayer;
class AnimationView;
class CascadeFaceDetector;
class FaceDetector;
class FakeFaceDetector;
class FakeImageManager;
class FakePhotoAuthorizer;
class FolderImageManager;
class FolderImageProvider;
class FolderPhotoAuthorizer;
class Haptics;
class ImageManager;
class LoopingVideoView;
class NullHaptics;
class PhotoChange;
class PhotoChangeRequest;
class PhotoLibrary;
class PhotoLibraryChangeObserver;
class RecordingHaptics;
class SdlHaptics;

} // namespace media
