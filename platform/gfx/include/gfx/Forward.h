/*
 * Names gfx types without defining them, so headers can mention them by pointer or reference
 * without including their definitions.
 */
#pragma once

namespace gfx {

struct AffineTransform;
struct EdgeInsets;
struct Point;
struct Rect;
struct Size;

class AttributedString;
class BitmapContext;
class Color;
class ColorLookup;
class Context;
class ExposureAdjust;
class Font;
class GaussianBlur;
class Gradient;
class Image;
class ImageDecoder;
class ImageEncoder;
class ImageRenderer;
class Path;
class PixelKernel;
class TextLayout;

struct ColorMatrix;
struct GradientOptions;
struct ImageMetadata;
struct ParagraphStyle;
struct TextAttributes;
struct TextShadow;

// Without a stated base, a scoped enum's underlying type is int, so these can already be held by
// value; a definition with another base would not compile.
enum class BlendMode;
enum class FillRule;
enum class InterpolationQuality;
enum class LineBreakMode;
enum class LineCap;
enum class LineJoin;
enum class TextAlignment;
enum class TextDrawingMode;

enum class UserInterfaceStyle;

} // namespace gfx
