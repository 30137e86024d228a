// UTF-16 text in a port: what the byte table holds draws exactly as its
// bytes do (pixels, pen, picture bytes), what it lacks draws from the face
// through the comment that pictures record and play again, and a surrogate
// pair is one character.
#include "platform/draw/UnicodeText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/TextEncoding.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextMetrics.h"

namespace {

constexpr SInt16 kSans = 3, kSerif = 20;
const RGBColor kInk{0, 0, 0};
const RGBColor kPaper{0xFFFF, 0xFFFF, 0xFFFF};

class UnicodeTextTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (GWorldPtr world : worlds_) DisposeGWorld(world);
    platform::sim::ResetFonts();
    platform::sim::ResetPorts();
  }
  // A new 32-bit world of 160 x 40, erased white, made current.
  GWorldPtr NewWorld() {
    const Rect bounds{0, 0, 40, 160};
    GWorldPtr world = nullptr;
    EXPECT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), noErr);
    if (world == nullptr) return nullptr;
    worlds_.push_back(world);
    SetGWorld(world, nullptr);
    RGBForeColor(&kInk);
    RGBBackColor(&kPaper);
    EraseRect(&bounds);
    return world;
  }
  static std::vector<UInt8> Pixels(GWorldPtr world) {
    PixMapHandle pm = GetGWorldPixMap(world);
    const auto* base = reinterpret_cast<const UInt8*>(GetPixBaseAddr(pm));
    const Rect& b = (**pm).bounds;
    return std::vector<UInt8>(base, base + GetPixRowBytes(pm) * (b.bottom - b.top));
  }
  static bool Inked(GWorldPtr world, SInt32 h, SInt32 v) {
    PixMapHandle pm = GetGWorldPixMap(world);
    const auto* p = reinterpret_cast<const UInt8*>(GetPixBaseAddr(pm)) +
                    SInt64(v) * GetPixRowBytes(pm) + SInt64(h) * 4;
    return p[1] < 0x80;
  }
  static int InkCount(GWorldPtr world) {
    int n = 0;
    for (SInt32 v = 0; v < 40; ++v)
      for (SInt32 h = 0; h < 160; ++h) n += Inked(world, h, v) ? 1 : 0;
    return n;
  }
  static void UseFont(SInt16 font, SInt16 size, Style face) {
    TextFont(font);
    TextSize(size);
    TextFace(face);
  }
  static std::vector<UInt8> Bytes(PicHandle picture) {
    const auto* p = reinterpret_cast<const UInt8*>(*picture);
    return std::vector<UInt8>(p, p + GetHandleSize(Handle(picture)));
  }
  std::vector<GWorldPtr> worlds_;
};

std::u16string Units(const char16_t* text) { return std::u16string(text); }

// Text whose every character the byte table holds: the UTF-16 call draws
// the same pixels, moves the pen as far and records the same picture as
// DrawText of its Mac Roman bytes, in the test font and in the faces.
TEST_F(UnicodeTextTest, TextTheByteTableHoldsDrawsAsItsBytes) {
  struct Case {
    const char* what;
    bool testFont;
    SInt16 font, size;
    Style face;
    const char16_t* text;
  };
  const Case cases[] = {
      {"test font", true, kTestFontFamily, 12, 0, u"Hello, world"},
      {"sans bold, symbols Mac Roman has", false, kSans, 12, bold, u"\u03A9mega \u2260 \u20AC5"},
      {"serif italic, accents", false, kSerif, 10, italic, u"caf\u00E9 na\u00EFve"},
      {"underlined, with a tab", false, kSans, 9, underline, u"a\tb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.testFont) platform::sim::RegisterTestFont();
    const std::u16string text = Units(c.text);
    std::string bytes;
    for (char16_t u : text) {
      UInt8 b = 0;
      ASSERT_TRUE(UnicodeToMacRoman(u, &b));
      bytes.push_back(char(b));
    }
    std::vector<UInt8> pixels[2], recorded[2];
    Point pens[2];
    for (int way = 0; way < 2; ++way) {
      GWorldPtr world = NewWorld();
      ASSERT_NE(world, nullptr);
      UseFont(c.font, c.size, c.face);
      const auto draw = [&] {
        MoveTo(4, 20);
        if (way == 0)
          DrawText(bytes.data(), 0, SInt16(bytes.size()));
        else
          DrawUnicodeText(reinterpret_cast<const UniChar*>(text.data()), SInt32(text.size()));
      };
      draw();
      GetPen(&pens[way]);
      pixels[way] = Pixels(world);
      const Rect frame{0, 0, 40, 160};
      PicHandle picture = OpenPicture(&frame);
      ASSERT_NE(picture, nullptr);
      draw();
      ClosePicture();
      recorded[way] = Bytes(picture);
      KillPicture(picture);
    }
    EXPECT_EQ(pixels[0], pixels[1]);
    EXPECT_EQ(pens[0].h, pens[1].h);
    EXPECT_EQ(pens[0].h - 4,
              UnicodeTextWidth(reinterpret_cast<const UniChar*>(text.data()), SInt32(text.size())));
    EXPECT_EQ(recorded[0], recorded[1]);
    platform::sim::ResetFonts();
  }
}

// Greek letters have no byte: they draw from the face (not as the
// conversion's '?'), the pen moves by the face's advances, and the draw log
// shows one text comment at the pen with the characters.
TEST_F(UnicodeTextTest, CharactersWithoutAByteDrawFromTheFace) {
  const std::u16string greek = u"\u03B1\u03B2\u03B3";  // αβγ
  const auto* units = reinterpret_cast<const UniChar*>(greek.data());
  GWorldPtr world = NewWorld();
  ASSERT_NE(world, nullptr);
  UseFont(kSans, 14, 0);
  platform::sim::ClearPortDrawLog(world);
  MoveTo(10, 25);
  DrawUnicodeText(units, 3);
  Point pen;
  GetPen(&pen);
  SInt32 advances = 0;
  for (char16_t c : greek) {
    const SInt32 advance = platform::CharAdvanceFor(kSans, 14, 0, c);
    EXPECT_GT(advance, 2);
    advances += advance;
  }
  EXPECT_EQ(pen.h - 10, advances);
  EXPECT_EQ(UnicodeTextWidth(units, 3), advances);
  const std::vector<UInt8> drawn = Pixels(world);
  EXPECT_GT(InkCount(world), 20);

  const auto log = platform::sim::PortDrawLog(world);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].kind, platform::sim::DrawKind::kComment);
  EXPECT_EQ(log[0].mode, kUnicodeTextComment);
  EXPECT_EQ(log[0].text, "\xCE\xB1\xCE\xB2\xCE\xB3");
  EXPECT_EQ(log[0].pen.pnLoc.h, 10);
  EXPECT_EQ(log[0].pen.pnLoc.v, 25);
  EXPECT_EQ(log[0].textState.size, 14);

  // What a conversion to bytes would have drawn instead.
  GWorldPtr asBytes = NewWorld();
  ASSERT_NE(asBytes, nullptr);
  UseFont(kSans, 14, 0);
  MoveTo(10, 25);
  DrawString(reinterpret_cast<const UInt8*>("\003???"));
  EXPECT_NE(Pixels(asBytes), drawn);
}

// A picture records a mixed text's byte run as text and its Greek run as
// the comment; played at its frame it draws the same pixels, and played at
// a frame moved by (7, 3) the same ink moved by as much.
TEST_F(UnicodeTextTest, APictureRecordsTheRunAndPlaysItWhereItWasDrawn) {
  const std::u16string mixed = u"Ab \u03A3\u03C6\u0436 z";  // "Ab Σφж z"
  const auto* units = reinterpret_cast<const UniChar*>(mixed.data());
  const auto draw = [&] {
    UseFont(kSerif, 12, bold);
    MoveTo(6, 22);
    DrawUnicodeText(units, SInt32(mixed.size()));
  };
  GWorldPtr direct = NewWorld();
  ASSERT_NE(direct, nullptr);
  draw();
  const std::vector<UInt8> expected = Pixels(direct);

  const Rect frame{0, 0, 40, 160};
  PicHandle picture = OpenPicture(&frame);
  ASSERT_NE(picture, nullptr);
  draw();
  ClosePicture();
  const std::vector<UInt8> bytes = Bytes(picture);
  // The long comment: opcode 00A1, the kind, its size, the place, the units.
  const UInt8 head[] = {0x00, 0xA1, UInt8(kUnicodeTextComment >> 8), UInt8(kUnicodeTextComment)};
  auto at = std::search(bytes.begin(), bytes.end(), std::begin(head), std::end(head));
  ASSERT_NE(at, bytes.end());
  const size_t offset = size_t(at - bytes.begin()) + 4;
  ASSERT_LE(offset + 2 + 4 + 6, bytes.size());
  EXPECT_EQ(platform::ReadBE16(&bytes[offset]), 4 + 3 * 2);  // Σφж
  EXPECT_EQ(platform::ReadBE16(&bytes[offset + 2]), 22);
  EXPECT_EQ(platform::ReadBE16(&bytes[offset + 6]), 0x03A3);

  GWorldPtr played = NewWorld();
  ASSERT_NE(played, nullptr);
  DrawPicture(picture, &frame);
  EXPECT_EQ(Pixels(played), expected);

  GWorldPtr moved = NewWorld();
  ASSERT_NE(moved, nullptr);
  const Rect shifted{3, 7, 43, 167};
  DrawPicture(picture, &shifted);
  int same = 0, differ = 0;
  for (SInt32 v = 0; v + 3 < 40; ++v)
    for (SInt32 h = 0; h + 7 < 160; ++h)
      (Inked(direct, h, v) == Inked(moved, h + 7, v + 3) ? same : differ)++;
  EXPECT_EQ(differ, 0);
  EXPECT_GT(InkCount(moved), 40);
  KillPicture(picture);
}

// A surrogate pair measures as one character (its second unit adds
// nothing); the test font, which knows bytes only, measures and draws a
// character without a byte as '?'; a comment's data shorter than its place
// or of an odd size is refused.
TEST_F(UnicodeTextTest, PairsTheTestFontAndDamagedComments) {
  GWorldPtr world = NewWorld();
  ASSERT_NE(world, nullptr);
  UseFont(kSans, 12, 0);
  const UniChar pair[] = {'a', 0xD835, 0xDC00, 'b'};  // a, U+1D400, b
  SInt32 positions[5] = {};
  MeasureUnicodeText(pair, 4, positions);
  const SInt32 a = platform::CharAdvanceFor(kSans, 12, 0, 'a');
  const SInt32 wide = platform::CharAdvanceFor(kSans, 12, 0, 0x1D400);
  EXPECT_EQ(positions[1], a);
  EXPECT_EQ(positions[2], a + wide);
  EXPECT_EQ(positions[3], a + wide);
  EXPECT_EQ(positions[4], UnicodeTextWidth(pair, 4));

  platform::sim::RegisterTestFont();
  UseFont(kTestFontFamily, 12, 0);
  const UniChar omega[] = {0x03C9};
  EXPECT_EQ(UnicodeTextWidth(omega, 1), platform::TestFontAdvance(12, '?'));
  MoveTo(5, 20);
  DrawUnicodeText(omega, 1);
  const std::vector<UInt8> drawn = Pixels(world);
  GWorldPtr asQuestion = NewWorld();
  ASSERT_NE(asQuestion, nullptr);
  UseFont(kTestFontFamily, 12, 0);
  MoveTo(5, 20);
  DrawChar('?');
  EXPECT_EQ(Pixels(asQuestion), drawn);

  const UInt8 data[] = {0, 1, 0, 2, 0, 0x41};
  Point place{0, 0};
  std::u16string text;
  EXPECT_TRUE(platform::draw::ReadUnicodeTextComment(data, 6, &place, &text));
  EXPECT_EQ(place.v, 1);
  EXPECT_EQ(place.h, 2);
  EXPECT_EQ(text, u"A");
  EXPECT_FALSE(platform::draw::ReadUnicodeTextComment(data, 3, &place, &text));
  EXPECT_FALSE(platform::draw::ReadUnicodeTextComment(data, 5, &place, &text));
  EXPECT_FALSE(platform::draw::ReadUnicodeTextComment(nullptr, 6, &place, &text));
  EXPECT_EQ(platform::draw::NewUnicodeTextComment(place, omega, 0), nullptr);
  EXPECT_EQ(platform::draw::NewUnicodeTextComment(place, omega, kUnicodeTextCommentUnits + 1),
            nullptr);
}

}  // namespace
