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
class Context;
class Font;
class Gradient;
class Image;
class ImageRenderer;
class Path;
class TextLayout;

enum class UserInterfaceStyle;

} // namespace gfx
