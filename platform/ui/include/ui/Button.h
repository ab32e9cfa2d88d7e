#pragma once

#include <ui/Control.h>

#include <gfx/AttributedString.h>
#include <gfx/Color.h>
#include <gfx/EdgeInsets.h>
#include <gfx/Forward.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace ui {

class ImageView;
class Label;

// A control showing a title and an image over an optional background image,
// each chosen by the current state: the value set for the exact state, else
// the one for Normal.
//
// Layout: the content rectangle is the bounds inset by contentEdgeInsets. The
// image and the title sit side by side (image first), centred as a group; the
// image is placed within the content rectangle inset by imageEdgeInsets and
// the title within it inset by titleEdgeInsets (so insets of -10 left and 10
// right move a part 10 points left). An image larger than its area shrinks
// to fit it, aspect kept. Subclasses change the placement by overriding
// contentRect(), titleRect(), imageRect() or backgroundRect(), and the touch
// area by overriding pointInside().
//
// Custom buttons (the default) show titles in white and images in their own
// colours, darkened while highlighted when adjustsImageWhenHighlighted holds.
// System buttons show titles in the tint colour and images as templates, and
// fade while highlighted. Create with make<Button>() or
// make<Button>(Button::Type::System).
class Button : public Control {
public:
    enum class Type { Custom, System };

    explicit Button(Type type = Type::Custom) : m_type(type) {}
    explicit Button(const gfx::Rect& frame, Type type = Type::Custom) : Control(frame), m_type(type) {}
    ~Button() override;

    Type buttonType() const { return m_type; }

    // Per-state content; none clears the state's own value.
    void setTitle(std::optional<std::string> title, ControlState state);
    std::optional<std::string> title(ControlState state) const;
    // An attributed title wins over the plain title of the same state.
    void setAttributedTitle(std::optional<gfx::AttributedString> title, ControlState state);
    std::optional<gfx::AttributedString> attributedTitle(ControlState state) const;
    void setTitleColor(std::optional<gfx::Color> color, ControlState state);
    // The colour set for the state, else for Normal, else the type's default.
    gfx::Color titleColor(ControlState state) const;
    void setImage(std::shared_ptr<gfx::Image> image, ControlState state);
    std::shared_ptr<gfx::Image> image(ControlState state) const;
    void setBackgroundImage(std::shared_ptr<gfx::Image> image, ControlState state);
    std::shared_ptr<gfx::Image> backgroundImage(ControlState state) const;

    // The values for the current state.
    std::optional<std::string> currentTitle() const { return title(state()); }
    std::optional<gfx::AttributedString> currentAttributedTitle() const { return attributedTitle(state()); }
    gfx::Color currentTitleColor() const { return titleColor(state()); }
    std::shared_ptr<gfx::Image> currentImage() const { return image(state()); }
    std::shared_ptr<gfx::Image> currentBackgroundImage() const { return backgroundImage(state()); }

    // The views showing the title and the image (set their font, content
    // mode and the like; their text and image follow the state).
    const std::shared_ptr<Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ImageView>& imageView() const { return m_imageView; }

    const gfx::EdgeInsets& contentEdgeInsets() const { return m_contentInsets; }
    void setContentEdgeInsets(const gfx::EdgeInsets& insets);
    const gfx::EdgeInsets& imageEdgeInsets() const { return m_imageInsets; }
    void setImageEdgeInsets(const gfx::EdgeInsets& insets);
    const gfx::EdgeInsets& titleEdgeInsets() const { return m_titleInsets; }
    void setTitleEdgeInsets(const gfx::EdgeInsets& insets);

    bool adjustsImageWhenHighlighted() const { return m_adjustsImageWhenHighlighted; }
    void setAdjustsImageWhenHighlighted(bool adjusts);

    // Geometry hooks (bounds space).
    virtual gfx::Rect backgroundRect(const gfx::Rect& bounds) const;
    virtual gfx::Rect contentRect(const gfx::Rect& bounds) const;
    virtual gfx::Rect titleRect(const gfx::Rect& contentRect) const;
    virtual gfx::Rect imageRect(const gfx::Rect& contentRect) const;

    // Image and title side by side plus the content insets.
    gfx::Size sizeThatFits(gfx::Size size) const override;
    gfx::Size intrinsicContentSize() const override;

protected:
    void constructParts() override;
    void layoutSubviews() override;
    void stateDidChange() override;
    void tintColorDidChange() override;

private:
    template <class T> using PerState = std::map<ControlState, T>;
    template <class T> static const T* lookup(const PerState<T>& values, ControlState state);

    void updateContent();
    gfx::Size titleSize() const;
    gfx::Size imageSize() const;
    // The image and title rectangles of the default layout.
    gfx::Rect defaultRect(const gfx::Rect& contentRect, bool forImage) const;

    Type m_type;
    std::shared_ptr<Label> m_titleLabel;
    std::shared_ptr<ImageView> m_imageView;
    std::shared_ptr<ImageView> m_backgroundView;

    PerState<std::string> m_titles;
    PerState<gfx::AttributedString> m_attributedTitles;
    PerState<gfx::Color> m_titleColors;
    PerState<std::shared_ptr<gfx::Image>> m_images;
    PerState<std::shared_ptr<gfx::Image>> m_backgroundImages;

    gfx::EdgeInsets m_contentInsets;
    gfx::EdgeInsets m_imageInsets;
    gfx::EdgeInsets m_titleInsets;
    bool m_adjustsImageWhenHighlighted{true};

    // The darkened copy of the last image shown highlighted.
    std::shared_ptr<gfx::Image> m_darkenedSource;
    std::shared_ptr<gfx::Image> m_darkened;
};

} // namespace ui
