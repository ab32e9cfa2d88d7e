/*
 * Checks how colours compare, take a new alpha and resolve for light and dark styles. Plain
 * colours carry components and a kind; dynamic ones hold a provider that is asked for a colour
 * when a style is given. The tests share no state and can run in any order.
 */
#include <gfx/Color.h>

#include <gtest/gtest.h>

using namespace gfx;

TEST(Color, RgbAndGreyComponents) {
    EXPECT_EQ(Color::rgb(0.1, 0.2, 0.3, 0.4).components(), (Color::Components{0.1, 0.2, 0.3, 0.4}));
    EXPECT_EQ(Color::grey(0.5).components(), (Color::Components{0.5, 0.5, 0.5, 1}));
    EXPECT_EQ(Color::rgb(1, 0, 0).kind(), Color::Kind::Rgb);
    EXPECT_EQ(Color::grey(1).kind(), Color::Kind::Grey);
    EXPECT_EQ(Color{}.components(), (Color::Components{0, 0, 0, 0}));
    EXPECT_EQ(Color::clear(), Color{});
    // Both have the components 1, 1, 1, 1; the kind alone tells them apart, so equality has to
    // take it in.
    EXPECT_NE(Color::grey(1), Color::rgb(1, 1, 1));
}

TEST(Color, WithAlphaComponentKeepsTheColour) {
    Color c = Color::rgb(0.2, 0.4, 0.6).withAlphaComponent(0.25);
    EXPECT_EQ(c, Color::rgb(0.2, 0.4, 0.6, 0.25));
    EXPECT_EQ(Color::grey(0.3, 1).withAlphaComponent(0), Color::grey(0.3, 0));
}

TEST(Color, DynamicResolvesAgainstTheStyle) {
    Color light = Color::rgb(1, 1, 1);
    Color dark = Color::rgb(0, 0, 0);
    Color dyn = Color::dynamic(light, dark);
    EXPECT_TRUE(dyn.isDynamic());
    EXPECT_EQ(dyn.resolved(UserInterfaceStyle::Light), light);
    EXPECT_EQ(dyn.resolved(UserInterfaceStyle::Dark), dark);
    // An unspecified style falls back to the light variant.
    EXPECT_EQ(dyn.resolved(UserInterfaceStyle::Unspecified), light);
    EXPECT_EQ(dyn.components(UserInterfaceStyle::Dark), dark.components());
    EXPECT_EQ(light.resolved(UserInterfaceStyle::Dark), light);

    // The new alpha is carried into both variants while the colour stays dynamic; resolving early
    // would freeze one style.
    Color faded = dyn.withAlphaComponent(0.5);
    EXPECT_TRUE(faded.isDynamic());
    EXPECT_EQ(faded.resolved(UserInterfaceStyle::Dark), Color::rgb(0, 0, 0, 0.5));
    EXPECT_EQ(faded.resolved(UserInterfaceStyle::Light), Color::rgb(1, 1, 1, 0.5));

    // Equality of dynamic colours is identity of the provider.
    Color copy = dyn;
    EXPECT_EQ(copy, dyn);
    EXPECT_NE(Color::dynamic(light, dark), dyn);
}

TEST(Color, NestedDynamicProvidersResolveToAPlainColour) {
    Color inner = Color::dynamic(Color::grey(0.9), Color::grey(0.1));
    Color outer = Color::dynamic([inner](UserInterfaceStyle) { return inner; });
    EXPECT_EQ(outer.resolved(UserInterfaceStyle::Dark), Color::grey(0.1));
    // A chain deeper than the resolver follows ends in clear rather than looping.
    Color chain = Color::grey(0.5);
    // Capturing by value matters: each provider keeps the previous link, whereas a reference would
    // make it return the reassigned chain, itself.
    for (int i = 0; i < 20; ++i)
        chain = Color::dynamic([chain](UserInterfaceStyle) { return chain; });
    EXPECT_EQ(chain.resolved(UserInterfaceStyle::Light), Color::clear());
}
