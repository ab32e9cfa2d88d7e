#pragma once

#include <gfx/Forward.h>
#include <gfx/UserInterfaceStyle.h>

#include <functional>
#include <memory>

namespace gfx {

// A colour value: RGB(A), grey(A), a pattern (an image tile repeated from the origin) or a dynamic
// colour that is resolved against the current appearance when used. Components are 0..1 and
// are not clamped here (extended values are clamped where they are drawn).
class Color {
public:
    enum class Kind {
        Rgb,
        Grey,
        Pattern,
        Dynamic,
    };

    struct Components {
        double red{0};
        double green{0};
        double blue{0};
        double alpha{0};
        bool operator==(const Components&) const = default;
    };

    using Provider = std::function<Color(UserInterfaceStyle)>;

    // Transparent black.
    Color() = default;

    static Color rgb(double red, double green, double blue, double alpha = 1);
    static Color grey(double white, double alpha = 1);
    static Color pattern(std::shared_ptr<const Image> tile, double alpha = 1);
    // The provider is called on every resolution.
    static Color dynamic(Provider provider);
    // Light for Light and Unspecified, dark for Dark.
    static Color dynamic(const Color& light, const Color& dark);

    static Color clear() { return {}; }
    static Color black() { return grey(0); }
    static Color white() { return grey(1); }

    Kind kind() const { return m_kind; }
    bool isDynamic() const { return m_kind == Kind::Dynamic; }

    // The colour for an appearance: a dynamic colour asks its provider (Unspecified counts as
    // Light); every other kind is returned as is.
    Color resolved(UserInterfaceStyle style) const;

    // RGBA of the colour resolved for `style`. A pattern gives black with its alpha; draw it
    // through its tile instead.
    Components components(UserInterfaceStyle style = UserInterfaceStyle::Light) const;
    double alpha(UserInterfaceStyle style = UserInterfaceStyle::Light) const {
        return components(style).alpha;
    }

    // Same colour with another alpha; a dynamic colour stays dynamic.
    Color withAlphaComponent(double alpha) const;

    // The tile of a pattern colour, else null.
    const std::shared_ptr<const Image>& patternImage() const { return m_tile; }

    // Same kind and components; patterns and dynamic colours compare by identity of their tile or
    // provider.
    bool operator==(const Color& other) const;

private:
    Kind m_kind{Kind::Rgb};
    Components m_components{};
    std::shared_ptr<const Image> m_tile;
    std::shared_ptr<const Provider> m_provider;
};

} // namespace gfx
