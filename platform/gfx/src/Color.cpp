/*
 * Builds colour values and turns them into plain components. Rgb, Grey and Pattern colours hold
 * their data directly, while a Dynamic one holds a shared function that is asked for a colour once
 * the interface style is known. Reading components goes through resolved() for dynamic colours, so
 * callers get numbers for either sort.
 */
#include <gfx/Color.h>

#include <utility>

namespace gfx {

Color Color::rgb(double red, double green, double blue, double alpha) {
    Color c;
    c.m_kind = Kind::Rgb;
    c.m_components = {red, green, blue, alpha};
    return c;
}

Color Color::grey(double white, double alpha) {
    Color c;
    c.m_kind = Kind::Grey;
    c.m_components = {white, white, white, alpha};
    return c;
}

Color Color::pattern(std::shared_ptr<const Image> tile, double alpha) {
    Color c;
    c.m_kind = Kind::Pattern;
    c.m_components = {0, 0, 0, alpha};
    c.m_tile = std::move(tile);
    return c;
}

Color Color::dynamic(Provider provider) {
    Color c;
    c.m_kind = Kind::Dynamic;
    c.m_provider = std::make_shared<const Provider>(std::move(provider));
    return c;
}

Color Color::dynamic(const Color& light, const Color& dark) {
    return dynamic([light, dark](UserInterfaceStyle style) {
        return style == UserInterfaceStyle::Dark ? dark.resolved(style) : light.resolved(style);
    });
}

Color Color::resolved(UserInterfaceStyle style) const {
    if (m_kind != Kind::Dynamic)
        return *this;
    // Providers called below thus get a definite style; Unspecified counts as Light.
    if (style == UserInterfaceStyle::Unspecified)
        style = UserInterfaceStyle::Light;
    // Providers may answer with another dynamic colour; follow a few levels, never loop.
    Color result = *this;
    for (int depth = 0; result.m_kind == Kind::Dynamic && depth < 8; ++depth)
        result = (*result.m_provider)(style);
    // After eight provider calls, a colour that is still dynamic is given up for a default Color.
    return result.m_kind == Kind::Dynamic ? Color{} : result;
}

Color::Components Color::components(UserInterfaceStyle style) const {
    if (m_kind == Kind::Dynamic)
        return resolved(style).m_components;
    return m_components;
}

Color Color::withAlphaComponent(double alpha) const {
    if (m_kind == Kind::Dynamic) {
        // The lambda shares the provider, not this object, so it may outlive this colour.
        auto provider = m_provider;
        return dynamic([provider, alpha](UserInterfaceStyle style) {
            return (*provider)(style).withAlphaComponent(alpha);
        });
    }
    Color c = *this;
    c.m_components.alpha = alpha;
    return c;
}

bool Color::operator==(const Color& other) const {
    // Providers are compared by pointer: copies of a dynamic colour are equal, two built
    // separately are not.
    return m_kind == other.m_kind && m_components == other.m_components && m_tile == other.m_tile &&
           m_provider == other.m_provider;
}

} // namespace gfx
