// RGB2HSL and HSL2RGB: the colours the looks shade, pinned unit for unit,
// and round trips that must give the colour back.
#include "platform/draw/ColorSpaces.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct Conversion {
  RGBColor rgb;
  HSLColor hsl;
};

TEST(ColorSpacesTest, ColoursConvertToTheirHueSaturationAndLightness) {
  const Conversion cases[] = {
      // Greys: no hue and no saturation, the channel as the lightness.
      {{0x4040, 0x4040, 0x4040}, {0, 0, 0x4040}},
      {{0x0000, 0x0000, 0x0000}, {0, 0, 0}},
      {{0xFFFF, 0xFFFF, 0xFFFF}, {0, 0, 0xFFFF}},
      // The primaries at a third of a turn apart, fully saturated.
      {{0xFFFF, 0x0000, 0x0000}, {0x0000, 0xFFFF, 0x8000}},
      {{0x0000, 0xFFFF, 0x0000}, {0x5555, 0xFFFF, 0x8000}},
      {{0x0000, 0x0000, 0xFFFF}, {0xAAAA, 0xFFFF, 0x8000}},
      // The accent blues: two thirds of a turn, lighter and darker.
      {{0x6363, 0x6363, 0xCECE}, {0xAAAA, 0x859E, 0x9919}},
      {{0x3131, 0x3131, 0x9C9C}, {0xAAAA, 0x859E, 0x66E7}},
      {{0x0000, 0x0000, 0x8C8C}, {0xAAAA, 0xFFFF, 0x4646}},
  };
  for (const Conversion& c : cases) {
    HSLColor hsl{1, 2, 3};
    RGB2HSL(&c.rgb, &hsl);
    EXPECT_EQ(hsl.hue, c.hsl.hue) << std::hex << c.rgb.red << " " << c.rgb.green << " "
                                  << c.rgb.blue;
    EXPECT_EQ(hsl.saturation, c.hsl.saturation) << std::hex << c.rgb.blue;
    EXPECT_EQ(hsl.lightness, c.hsl.lightness) << std::hex << c.rgb.blue;
  }
}

TEST(ColorSpacesTest, AColourAtAnotherLightnessKeepsItsHueAndSaturation) {
  struct Case {
    RGBColor base;
    UInt16 lightness;
    RGBColor expected;
  } cases[] = {
      // A grey at any lightness is the grey of that lightness, exactly.
      {{0x4040, 0x4040, 0x4040}, 0xDDDD, {0xDDDD, 0xDDDD, 0xDDDD}},
      {{0x8888, 0x8888, 0x8888}, 0x1111, {0x1111, 0x1111, 0x1111}},
      // The accent blue darkened to 0x3333 and lightened to 0xEEEE.
      {{0x6363, 0x6363, 0xCECE}, 0x3333, {0x187A, 0x187A, 0x4DEC}},
      {{0x6363, 0x6363, 0xCECE}, 0xEEEE, {0xE606, 0xE606, 0xF7D6}},
      // A red at half lightness is the pure red (0x8000 is a hair above
      // half, hence the unit of green and blue); at full lightness white.
      {{0xFFFF, 0x0000, 0x0000}, 0x8000, {0xFFFF, 0x0001, 0x0001}},
      {{0x8080, 0x2020, 0x2020}, 0xFFFF, {0xFFFF, 0xFFFF, 0xFFFF}},
  };
  for (const Case& c : cases) {
    HSLColor hsl;
    RGB2HSL(&c.base, &hsl);
    hsl.lightness = c.lightness;
    RGBColor out{1, 2, 3};
    HSL2RGB(&hsl, &out);
    EXPECT_EQ(out.red, c.expected.red) << std::hex << c.base.blue << " at " << c.lightness;
    EXPECT_EQ(out.green, c.expected.green) << std::hex << c.base.blue << " at " << c.lightness;
    EXPECT_EQ(out.blue, c.expected.blue) << std::hex << c.base.blue << " at " << c.lightness;
  }
}

TEST(ColorSpacesTest, RoundTripsGiveTheColourBack) {
  // The sixteen greys of a ramp come back exactly.
  for (int k = 0; k <= 16; ++k) {
    const UInt16 channel = UInt16(std::min(0xFFFF, 0x1111 * k));
    const RGBColor grey = {channel, channel, channel};
    HSLColor hsl;
    RGB2HSL(&grey, &hsl);
    RGBColor back;
    HSL2RGB(&hsl, &back);
    EXPECT_EQ(back.red, channel) << k;
    EXPECT_EQ(back.green, channel) << k;
    EXPECT_EQ(back.blue, channel) << k;
  }
  // Colours come back to within two units of each channel: the hue is kept
  // to a 65535th of a turn, which moves a channel by up to six times the
  // colour's span of that. Hues near a full turn included (one that would
  // round to a full turn is red again).
  const RGBColor colours[] = {{0xEFEF, 0xEFEF, 0xFFFF}, {0x9C9C, 0x9C9C, 0xFFFF},
                              {0x0000, 0x0000, 0x5252}, {0x1234, 0xABCD, 0x5678},
                              {0xFFFF, 0x0000, 0x0001}, {0xFFFF, 0xFFFE, 0xFFFF},
                              {0x0001, 0x0000, 0x0000}};
  for (const RGBColor& c : colours) {
    HSLColor hsl;
    RGB2HSL(&c, &hsl);
    EXPECT_NE(hsl.hue, 0xFFFF);
    RGBColor back;
    HSL2RGB(&hsl, &back);
    EXPECT_LE(std::abs(int(back.red) - int(c.red)), 2) << std::hex << c.red << c.green << c.blue;
    EXPECT_LE(std::abs(int(back.green) - int(c.green)), 2) << std::hex << c.green;
    EXPECT_LE(std::abs(int(back.blue) - int(c.blue)), 2) << std::hex << c.blue;
  }
}

}  // namespace
