#include <gtest/gtest.h>

#include "editor/widgets/ComponentProperties.h"

TEST(ComponentProperties, MissingKeysReadTheirDefaults)
{
    juce::Component c;
    EXPECT_FALSE(ZorvProperty::get(c, ZorvProperty::modActive));
    EXPECT_EQ(ZorvProperty::get(c, ZorvProperty::ioActivation), 1.0);
    EXPECT_EQ(ZorvProperty::get(c, ZorvProperty::tabColour), 0xff58cbfdu);
    EXPECT_EQ(ZorvProperty::get(c, ZorvProperty::tranceAutoMode), 0);
}

TEST(ComponentProperties, ValuesRoundTripAndOtherTypesConvert)
{
    juce::Component c;
    // An ARGB colour with the top bit set is stored as a negative int and must come back whole.
    ZorvProperty::set(c, ZorvProperty::tabColour, juce::uint32(0xff8e63ff));
    EXPECT_EQ(ZorvProperty::get(c, ZorvProperty::tabColour), 0xff8e63ffu);
    EXPECT_EQ(static_cast<int>(c.getProperties()["zorvTabColour"]), static_cast<int>(0xff8e63ff));

    ZorvProperty::set(c, ZorvProperty::modDepth, -0.3);
    EXPECT_DOUBLE_EQ(ZorvProperty::get(c, ZorvProperty::modDepth), -0.3);

    // Widgets may write numbers where a flag is read: non-zero is on.
    c.getProperties().set("tinyBypass", 2);
    EXPECT_TRUE(ZorvProperty::get(c, ZorvProperty::tinyBypass));
    c.getProperties().set("zorvTranceAutoMode", 5.0);
    EXPECT_EQ(ZorvProperty::get(c, ZorvProperty::tranceAutoMode), 5);
}
