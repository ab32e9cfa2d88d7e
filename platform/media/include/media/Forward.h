#pragma once

// Declarations of platform_media's types, for headers that only name them.
namespace media {

class AnimationImageProvider;
class AnimationPlayer;
class AnimationView;
class CascadeFaceDetector;
class FaceDetector;
class FakeFaceDetector;
class FolderImageProvider;
class Haptics;
class LoopingVideoView;
class NullHaptics;
class RecordingHaptics;
class SdlHaptics;

} // namespace media
