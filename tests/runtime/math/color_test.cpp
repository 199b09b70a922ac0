/*
 * Pins down colour conversion, HTML hex parsing and formatting, interpolation, HSV and arithmetic
 * with tables of inputs and expected results. Color holds floats and Color32 holds bytes, and they
 * convert into each other implicitly, so many checks compare as Color32 to get exact byte
 * equality. Float to byte rounds and clamps, and the hex formatter shows the same rounding. Byte
 * interpolation truncates instead, so the two paths give different bytes for one half.
 */
#include <gtest/gtest.h>

#include <string>

#include "runtime/math/color.h"
#include "tests/runtime/math/math_test_helpers.h"

namespace rt {
namespace {

TEST(ColorConversion, EveryByteSurvivesRoundTrip) {
  for (int v = 0; v < 256; ++v) {
    auto b = static_cast<uint8_t>(v);
    // The channels move differently as v grows: 200 gives {200, 55, 200, 100}.
    Color32 c32{b, static_cast<uint8_t>(255 - v), b, static_cast<uint8_t>(v / 2)};
    Color c = c32;
    EXPECT_NEAR(c.r, v / 255.0f, 1e-6f);
    EXPECT_EQ(Color32(c), c32) << v;
  }
}

TEST(ColorConversion, FloatToByteRoundsAndClamps) {
  struct Case {
    float in;
    uint8_t out;
  };
  // The input is scaled by 255 and rounded: 0.5 gives 127.5 and so 128, 0.002 gives 0.51 and so 1,
  // 0.0019 gives 0.48 and so 0.
  const Case cases[] = {{0, 0},       {1, 255},    {0.5f, 128}, {0.25f, 64}, {0.002f, 1},
                        {0.0019f, 0}, {1.5f, 255}, {-0.2f, 0},  {100, 255}};
  for (const Case& c : cases) EXPECT_EQ(Color32(Color(c.in, 0, 0, 1)).r, c.out) << c.in;
}

TEST(ColorUtilityParse, AcceptsShortLongAndAlphaForms) {
  struct Case {
    const char* text;
    Color32 out;
  };
  // Short forms double each digit, so F80 reads as FF8800 and a final 4 becomes 0x44, or 68. The
  // hash is optional, and absent alpha means 255.
  const Case cases[] = {
      {"#FF8000", {255, 128, 0, 255}},  {"#ff8000", {255, 128, 0, 255}}, {"#0a0B0c", {10, 11, 12, 255}},
      {"#FF800040", {255, 128, 0, 64}}, {"#00000000", {0, 0, 0, 0}},     {"#F80", {255, 136, 0, 255}},
      {"#F804", {255, 136, 0, 68}},     {"00FF00", {0, 255, 0, 255}},    {"123456ab", {0x12, 0x34, 0x56, 0xab}}};
  for (const Case& c : cases) {
    Color out;
    ASSERT_TRUE(ColorUtility::TryParseHtmlString(c.text, out)) << c.text;
    EXPECT_EQ(Color32(out), c.out) << c.text;
  }
  Color named;
  ASSERT_TRUE(ColorUtility::TryParseHtmlString("red", named));
  EXPECT_EQ(named, Color::red);
}

TEST(ColorUtilityParse, RefusesMalformedTextAndLeavesOutputAlone) {
  // Several entries have an accepted length and fail on content alone: "#-10000" has six
  // characters after the hash, and "0x112233" has eight in total.
  const char* bad[] = {"",        "#",        "#GG0000",  "#12345",   "#1234567", "#FF00001",  "#FF 000",
                       "FF00 00", " #FF0000", "#FF0000 ", "##FF0000", "0x112233", "notacolor", "#-10000"};
  for (const char* text : bad) {
    // Unusual start values make a partial write show up when parsing fails.
    Color out{0.1f, 0.2f, 0.3f, 0.4f};
    EXPECT_FALSE(ColorUtility::TryParseHtmlString(text, out)) << '"' << text << '"';
    EXPECT_EQ(out, Color(0.1f, 0.2f, 0.3f, 0.4f)) << '"' << text << '"';
  }
}

TEST(ColorUtilityFormat, UppercaseHexThroughBytes) {
  EXPECT_EQ(ColorUtility::ToHtmlStringRGB(Color(1, 0.5f, 0)), "FF8000");
  EXPECT_EQ(ColorUtility::ToHtmlStringRGB(Color(0, 0, 0, 0)), "000000");
  EXPECT_EQ(ColorUtility::ToHtmlStringRGBA(Color(1, 0.5f, 0, 0.25f)), "FF800040");
  EXPECT_EQ(ColorUtility::ToHtmlStringRGBA(Color(10 / 255.0f, 171 / 255.0f, 1, 1)), "0AABFFFF");
  // Out-of-range channels clamp before formatting: 2 becomes FF and -1 becomes 00.
  EXPECT_EQ(ColorUtility::ToHtmlStringRGB(Color(2, -1, 0.5f)), "FF0080");
  EXPECT_EQ(ColorUtility::ToHtmlStringRGBA(Color(2, -1, 0.5f, 7)), "FF0080FF");
}

TEST(ColorUtilityFormat, FormatThenParseIsLossless) {
  const Color32 colours[] = {
      {0, 0, 0, 0}, {255, 255, 255, 255}, {1, 2, 3, 4}, {200, 100, 50, 25}, {0xAB, 0xCD, 0xEF, 0x12}};
  for (Color32 c32 : colours) {
    Color parsed;
    ASSERT_TRUE(ColorUtility::TryParseHtmlString("#" + ColorUtility::ToHtmlStringRGBA(c32), parsed));
    EXPECT_EQ(Color32(parsed), c32);
    // The RGB form drops alpha, so {1, 2, 3, 4} comes back as {1, 2, 3, 255}.
    ASSERT_TRUE(ColorUtility::TryParseHtmlString("#" + ColorUtility::ToHtmlStringRGB(c32), parsed));
    EXPECT_EQ(Color32(parsed), Color32(c32.r, c32.g, c32.b, 255));
  }
}

TEST(ColorLerp, ClampedFloatAndTruncatingBytes) {
  EXPECT_EQ(Color::Lerp(Color::black, Color::white, 0.25f), Color(0.25f, 0.25f, 0.25f, 1));
  EXPECT_EQ(Color::Lerp(Color::black, Color::white, 4), Color::white);
  EXPECT_EQ(Color::Lerp(Color::red, Color::blue, -1), Color::red);
  EXPECT_EQ(Color::LerpUnclamped(Color::black, Color::gray, 2), Color(1, 1, 1, 1));
  // Half of 255 is 127.5, which truncates to 127 here, where converting a float colour of 0.5
  // gives 128.
  EXPECT_EQ(Color32::Lerp({0, 0, 0, 0}, {255, 100, 10, 255}, 0.5f), Color32(127, 50, 5, 127));
  EXPECT_EQ(Color32::Lerp({200, 0, 0, 0}, {0, 0, 0, 0}, 2), Color32(0, 0, 0, 0));
}

TEST(ColorHsv, PrimariesAndRoundTrip) {
  struct Case {
    float h, s, v;
    Color rgb;
  };
  // Hue is a fraction of a full turn, so green sits at 1/3. The last row has zero saturation,
  // which makes its hue irrelevant.
  const Case cases[] = {
      {0, 1, 1, Color::red},          {1.0f / 3, 1, 1, Color::green},      {2.0f / 3, 1, 1, Color::blue},
      {1.0f / 6, 1, 1, {1, 1, 0, 1}}, {0.5f, 1, 0.5f, {0, 0.5f, 0.5f, 1}}, {0.3f, 0, 0.7f, {0.7f, 0.7f, 0.7f, 1}}};
  for (const Case& c : cases) {
    EXPECT_EQ(Color::HSVToRGB(c.h, c.s, c.v), c.rgb) << c.h;
    float h, s, v;
    // A grey has no hue to recover, so h is judged by the colour it rebuilds and not against c.h.
    Color::RGBToHSV(c.rgb, h, s, v);
    EXPECT_EQ(Color::HSVToRGB(h, s, v), c.rgb) << c.h;
    EXPECT_NEAR(v, c.v, 1e-5f);
    EXPECT_NEAR(s, c.s, 1e-5f);
  }
  float h, s, v;
  Color::RGBToHSV({0.2f, 0.6f, 0.4f, 1}, h, s, v);
  EXPECT_EQ(Color::HSVToRGB(h, s, v), Color(0.2f, 0.6f, 0.4f, 1));
}

TEST(ColorOps, ArithmeticAndEquality) {
  Color a{0.5f, 0.25f, 1, 1}, b{0.25f, 0.5f, 0, 0.5f};
  // Alpha takes part like the other channels and sums are not clamped: 1 + 0.5 stays 1.5.
  EXPECT_EQ(a + b, Color(0.75f, 0.75f, 1, 1.5f));
  EXPECT_EQ(a * b, Color(0.125f, 0.125f, 0, 0.5f));
  EXPECT_EQ(a * 2, Color(1, 0.5f, 2, 2));
  EXPECT_TRUE(a != b);
  EXPECT_NEAR(Color::white.grayscale(), 1, 1e-5f);
  EXPECT_EQ(a.maxColorComponent(), 1.0f);
}

}  // namespace
}  // namespace rt
