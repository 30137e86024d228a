/*
 * Checks styles by their defaults, their exact stored bytes, a write and read round trip, merging,
 * and reading of damaged chunks, then the two justification functions. One sample style serves as
 * the common starting point, so its values reappear in the expected bytes and merge results.
 * Chunks are written inside a form in memory and the first chunk is handed back to the reader.
 * Changing the sample therefore means changing the literal expectations as well.
 */
#include "reports/quickreport/QRFontInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/layout/CIFF_File.h"
#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/VSystem.h"
#include "platform/DamagedInputs.h"
#include "reports/quickreport/QRChunksForTests.h"

namespace quickreport {
namespace {

using test::Id;
using test::ReadFirstChunk;
using test::Text;
using test::WriteInForm;

// Uses non-fatal checks, so one run reports every field that differs.
void ExpectSame(const CQR_FontInfo& a, const CQR_FontInfo& b) {
  EXPECT_EQ(a.textColor, b.textColor);
  EXPECT_EQ(a.backColor, b.backColor);
  EXPECT_EQ(a.altBackColor, b.altBackColor);
  EXPECT_EQ(a.fontNumber, b.fontNumber);
  EXPECT_EQ(a.fontSize, b.fontSize);
  EXPECT_EQ(a.justification, b.justification);
  EXPECT_EQ(a.style, b.style);
  EXPECT_EQ(Text(a.fontName), Text(b.fontName));
}

// A style with every field away from its default: the bundled mono family.
CQR_FontInfo SampleStyle() {
  CQR_FontInfo info;
  info.textColor = 0x00112233;
  info.backColor = 0x00EEDDCC;
  info.altBackColor = 0x00F0F0F0;
  // Goes through the setter so that the name changes with the number; assigning the field alone
  // would leave the application font's name in place.
  info.SetFontNumber(4);
  info.fontSize = 9;
  info.justification = kQRJustifyCentre;
  // The bits add up to 19, the face value expected in the chunk bytes.
  info.style = 1 | 2 | 16;
  return info;
}

// The style tests need the framework fixture because merely constructing a style asks VSystem for
// a font name.
class QRFontInfoTest : public FrameworkTest {};

TEST_F(QRFontInfoTest, DefaultsNameTheApplicationFont) {
  const CQR_FontInfo info;
  VStr<63> appFont;
  VSystem::GetFontName(1, appFont);
  // Without this, two empty names would compare equal and the next check would prove nothing.
  EXPECT_FALSE(Text(appFont).empty());
  EXPECT_EQ(Text(info.fontName), Text(appFont));
  EXPECT_EQ(info.fontNumber, 1);
  EXPECT_EQ(info.fontSize, 12);
  EXPECT_EQ(info.textColor, 0);
  EXPECT_EQ(info.backColor, 0x00FFFFFF);
  EXPECT_EQ(info.altBackColor, -1);
  EXPECT_EQ(info.justification, 0);
  EXPECT_EQ(info.style, 0);
  EXPECT_EQ(Text(SampleStyle().fontName), "DejaVu Sans Mono");
}

// The style chunk written byte by byte: words most significant byte first,
// the face in the low byte of its word, the name as a string field.
TEST_F(QRFontInfoTest, StyleChunkBytes) {
  const std::vector<UInt8> file =
      WriteInForm([](forms::CIFF_File& f) { return SampleStyle().WriteToIFF(f, Id("Tfon")); });
  // The form's id, size and type take four bytes each, so the first chunk's id starts at offset
  // 12.
  const std::vector<UInt8> header(file.begin() + 12, file.begin() + 16);
  EXPECT_EQ(header, (std::vector<UInt8>{'T', 'f', 'o', 'n'}));
  // Text colour as four bytes, then font number 4, size 9, justification 11 and face 19 as two
  // bytes each: 12 bytes in all.
  std::vector<UInt8> want = {0x00, 0x11, 0x22, 0x33, 0, 4, 0, 9, 0, 11, 0, 19};
  const std::string name = "DejaVu Sans Mono";
  // The length counts bytes, not characters: 16 characters at two bytes each give 32. The second
  // four bytes hold the string's set.
  std::vector<UInt8> nameField = {0, 0, 0, UInt8(name.size() * 2), 0, 0, 0, 2};
  for (char c : name) {
    nameField.push_back(0);
    nameField.push_back(UInt8(c));
  }
  want.insert(want.end(), nameField.begin(), nameField.end());
  want.insert(want.end(), {0x00, 0xEE, 0xDD, 0xCC, 0x00, 0xF0, 0xF0, 0xF0});
  // The name goes out in the string's own set: UTF-16 for the style's.
  EXPECT_EQ(test::FirstChunkData(file), want);
}

TEST_F(QRFontInfoTest, StylesReadBackInBothByteOrders) {
  // The sample is compared in full both times, so the byte order of the file must not show in any
  // field.
  for (bool swapped : {false, true}) {
    SCOPED_TRACE(swapped);
    const std::vector<UInt8> file = WriteInForm(
        [](forms::CIFF_File& f) { return SampleStyle().WriteToIFF(f, Id("Font")); }, swapped);
    CQR_FontInfo read;
    EXPECT_EQ(ReadFirstChunk(file, [&](forms::CIFF_File& f) { return read.ReadFromIFF(f); }), 0);
    ExpectSame(read, SampleStyle());
  }
}

// The number follows the stored name; a chunk that ends after the name is
// an older file's, with white and no alternate colour.
TEST_F(QRFontInfoTest, ReadingTakesTheNumberFromTheNameAndOlderChunksEndEarly) {
  // The stored number and the expected number are separate so that the cases can disagree: 1
  // stored with a name that belongs to 20 must read as 20, and an unknown name gives 0 even though
  // 4 was stored.
  struct Case {
    const char* what;
    SInt16 storedNumber;
    const char* name;
    bool older;
    SInt16 number;
  } cases[] = {
      {"the name wins over the number", 1, "DejaVu Serif", false, 20},
      {"a name not installed", 4, "No Such Family", false, 0},
      {"an older chunk", 4, "DejaVu Sans Mono", true, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built by hand because WriteToIFF always adds both colours and so cannot produce the older,
    // shorter chunk.
    const std::vector<UInt8> file = WriteInForm([&](forms::CIFF_File& f) {
      VStr<63> name(c.name);
      SInt32 r = f.PushChunk(Id("Lfon"), forms::kIFFPendingSize);
      if (r == 0) r = f.WriteLong(0x00010203);
      if (r == 0) r = f.WriteShort(c.storedNumber);
      if (r == 0) r = f.WriteShort(10);
      if (r == 0) r = f.WriteShort(9);
      if (r == 0) r = f.WriteShort(SInt16(0x7F04));  // only the low byte is the face
      if (r == 0) r = f.WriteString(name);
      // Both colours are left out together, so no bytes remain after the name and the reader takes
      // its older-file branch.
      if (r == 0 && !c.older) r = f.WriteLong(0x00102030);
      if (r == 0 && !c.older) r = f.WriteLong(0x00405060);
      if (r == 0) r = f.PopChunk();
      return r;
    });
    CQR_FontInfo read;
    // Zeroed first because the constructor already sets white and no alternate colour; otherwise
    // the older case would pass even if the reader left these fields alone.
    read.backColor = 0;
    read.altBackColor = 0;
    EXPECT_EQ(ReadFirstChunk(file, [&](forms::CIFF_File& f) { return read.ReadFromIFF(f); }), 0);
    EXPECT_EQ(read.fontNumber, c.number);
    EXPECT_EQ(Text(read.fontName), c.name);
    EXPECT_EQ(read.style, 4);
    EXPECT_EQ(read.fontSize, 10);
    EXPECT_EQ(read.justification, 9);
    EXPECT_EQ(read.backColor, c.older ? 0x00FFFFFF : 0x00102030);
    EXPECT_EQ(read.altBackColor, c.older ? -1 : 0x00405060);
  }
}

TEST_F(QRFontInfoTest, MergingMarksWhatDiffers) {
  // Each case changes a copy of the sample and then inspects the merged result. The lambdas
  // capture nothing, which lets them be stored as plain function pointers.
  struct Case {
    const char* what;
    void (*change)(CQR_FontInfo&);
    void (*expect)(const CQR_FontInfo&);
  } cases[] = {
      {"only the justification", [](CQR_FontInfo& o) { o.justification = kQRJustifyRight; },
       [](const CQR_FontInfo& m) { ExpectSame(m, SampleStyle()); }},
      {"the size", [](CQR_FontInfo& o) { o.fontSize = 10; },
       [](const CQR_FontInfo& m) { EXPECT_EQ(m.fontSize, -1); }},
      {"the font", [](CQR_FontInfo& o) { o.SetFontNumber(20); },
       [](const CQR_FontInfo& m) {
         EXPECT_EQ(m.fontNumber, QRMixedFont);
         EXPECT_EQ(Text(m.fontName), "");
       }},
      {"the colours",
       [](CQR_FontInfo& o) {
         // All three differ from the sample. The -1 here means no alternate colour, yet it still
         // counts as a difference and gives the mixed marker.
         o.textColor = 1;
         o.backColor = 2;
         o.altBackColor = -1;
       },
       [](const CQR_FontInfo& m) {
         EXPECT_EQ(m.textColor, -1);
         EXPECT_EQ(m.backColor, QRMixedColor);
         EXPECT_EQ(m.altBackColor, QRMixedColor);
         // The size was not touched, so it must come through without a marker.
         EXPECT_EQ(m.fontSize, 9);
       }},
      {"the face keeps the common bits", [](CQR_FontInfo& o) { o.style = 2 | 4 | 16; },
       [](const CQR_FontInfo& m) { EXPECT_EQ(m.style, 2 | 16); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CQR_FontInfo other = SampleStyle();
    c.change(other);
    CQR_FontInfo merged = SampleStyle();
    merged.MergeWith(other);
    c.expect(merged);
    // Holds for every case, including the first, where the other style is justified right.
    EXPECT_EQ(merged.justification, kQRJustifyCentre);
  }
}

TEST(QRJustificationTest, AlignmentCodesAndAutomaticJustification) {
  // Covers both ends of the table and the values just outside: -1 and 12 are looked up, while -2
  // and 13 fall back to 0.
  const std::pair<SInt16, UInt8> align[] = {{-2, 0}, {-1, 2}, {0, 0},  {1, 1},  {2, 0},
                                            {9, 2},  {10, 0}, {11, 1}, {12, 0}, {13, 0}};
  for (const auto& [justification, code] : align)
    EXPECT_EQ(JustificationToTextAlign(justification), code) << justification;
  const std::pair<UInt8, SInt16> resolved[] = {{1, 9},  {8, 9},  {9, 9},  {25, 9},
                                               {0, 10}, {2, 10}, {4, 10}, {11, 10}};
  // The type is printed as an int because a UInt8 would be streamed as a character.
  for (const auto& [type, justification] : resolved)
    EXPECT_EQ(ResolveJustification(kQRJustifyAuto, type), justification) << int(type);
  // Type 1 would resolve to right, so this shows that an explicit choice wins over the value type.
  EXPECT_EQ(ResolveJustification(kQRJustifyCentre, 1), kQRJustifyCentre);
}

// Damaged style chunks: the reader answers or fails without reading past
// what it was given, and a name it takes fits the style's 63 characters.
TEST_F(QRFontInfoTest, DamagedStyleChunksAreReadSafely) {
  // The undamaged file fixes the offsets used below: the chunk's size is at 16 and its data at 20,
  // and the name field follows 12 bytes of fixed words, putting its length at 32 and its set at
  // 36.
  const std::vector<UInt8> sound =
      WriteInForm([](forms::CIFF_File& f) { return SampleStyle().WriteToIFF(f, Id("Font")); });
  // The FORM's size, the chunk's size, the name's length and set.
  platform::damage::InputDamager damager(sound, {{4, 4}, {16, 4}, {32, 4}, {36, 4}}, 117);
  // The loop counter selects the damage, and its description goes into the trace so that a failing
  // input can be identified.
  for (UInt32 n = 0; n < 300; ++n) {
    std::string what;
    const std::vector<UInt8> bytes = damager.Make(n, &what);
    SCOPED_TRACE(what);
    // A fresh style for each input keeps one read from affecting the next. The result is discarded
    // because success and failure are both acceptable here.
    CQR_FontInfo read;
    (void)ReadFirstChunk(bytes, [&](forms::CIFF_File& f) { return read.ReadFromIFF(f); });
    // Checked after failed reads too, since the name may have been replaced before the error.
    EXPECT_LE(read.fontName.GetLength(), 63);
  }
}

}  // namespace
}  // namespace quickreport
