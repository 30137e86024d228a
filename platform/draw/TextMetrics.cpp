#include "platform/draw/TextMetrics.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/TextEncoding.h"
#include "platform/draw/Fonts.h"

namespace {

constexpr const char* kDejaVuFolder = "/usr/share/fonts/truetype/dejavu/";

// One face read once: the header numbers and the advance of each Mac Roman
// byte, all in design units, so that scaling is ours and exact.
struct FaceMeasures {
  bool loaded = false;
  SInt32 unitsPerEm = 2048;
  SInt32 ascender = 0;
  SInt32 descender = 0;  // positive: below the baseline
  SInt32 lineHeight = 0;
  SInt32 maxAdvance = 0;
  std::array<SInt32, 256> advance{};
  // The advances in whole pixels by size, made when a size is first
  // measured: a width is then one table read a byte.
  std::unordered_map<SInt16, std::array<SInt32, 256>> pixels;
  // Characters outside the byte table (text drawn as UTF-16), in design
  // units, read from the face when first asked.
  std::string path;
  FT_Face open = nullptr;  // opened at the first such character, kept
  std::unordered_map<UInt32, SInt32> charAdvance;
};

struct TextMetricsState {
  FT_Library library = nullptr;
  std::map<std::string, std::unique_ptr<FaceMeasures>> faces;
  // The face measured last (family after the system and application fonts
  // are resolved, and boldness), found again without naming its file.
  SInt16 lastFamily = 0;
  bool lastBold = false;
  FaceMeasures* last = nullptr;
};

TextMetricsState& MetricsState() {
  static TextMetricsState state;
  return state;
}

std::string FaceFileFor(SInt16 family, bool boldFace) {
  switch (family) {
    case 4: return boldFace ? "DejaVuSansMono-Bold.ttf" : "DejaVuSansMono.ttf";
    case 20: return boldFace ? "DejaVuSerif-Bold.ttf" : "DejaVuSerif.ttf";
    default: return boldFace ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
  }
}

void ReadFace(const std::string& path, SInt16 family, FaceMeasures* m) {
  TextMetricsState& state = MetricsState();
  m->path = path;
  if (!state.library && FT_Init_FreeType(&state.library) != 0) return;
  FT_Face face = nullptr;
  if (FT_New_Face(state.library, path.c_str(), 0, &face) != 0) return;
  m->unitsPerEm = face->units_per_EM ? face->units_per_EM : 2048;
  m->ascender = face->ascender;
  m->descender = -face->descender;
  m->lineHeight = face->height;
  m->maxAdvance = face->max_advance_width;
  for (int b = 0; b < 256; ++b) {
    const UniChar c = platform::FamilyByteToUnicode(family, UInt8(b));
    const FT_UInt glyph = c != 0 ? FT_Get_Char_Index(face, c) : 0;
    FT_Fixed units = 0;
    // Control characters have no ink and no advance.
    if (c >= 0x20 && glyph != 0 &&
        FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING, &units) == 0)
      m->advance[b] = SInt32(units);
  }
  FT_Done_Face(face);
  m->loaded = true;
}

FaceMeasures& MeasuresFor(SInt16 font, Style face) {
  if (font == systemFont) font = GetSysFont();
  if (font == applicationFont) font = GetAppFont();
  const bool boldFace = (face & bold) != 0;
  TextMetricsState& state = MetricsState();
  if (state.last && state.lastFamily == font && state.lastBold == boldFace) return *state.last;
  const std::string file = FaceFileFor(font, boldFace);
  // The symbol family reads its face through its own byte table.
  auto& slot = state.faces[font == kMenuSymbolFamily ? file + "#symbols" : file];
  if (!slot) {
    slot = std::make_unique<FaceMeasures>();
    ReadFace(kDejaVuFolder + file, font, slot.get());
  }
  state.lastFamily = font;
  state.lastBold = boldFace;
  state.last = slot.get();
  return *slot;
}

SInt16 EffectiveSize(SInt16 size) { return size > 0 ? size : GetDefFontSize(); }

// value * size / unitsPerEm rounded to the nearest pixel (halves up).
SInt32 ScaleRound(SInt64 value, SInt16 size, SInt32 upem) {
  return SInt32((value * size * 2 + upem) / (SInt64(upem) * 2));
}

const std::array<SInt32, 256>& PixelAdvances(FaceMeasures& m, SInt16 size) {
  auto [it, made] = m.pixels.try_emplace(size);
  if (made)
    for (int b = 0; b < 256; ++b)
      it->second[size_t(b)] = ScaleRound(m.advance[size_t(b)], size, m.unitsPerEm);
  return it->second;
}
// The design advance of a character of the face: 0 for control
// characters; a character the face lacks takes its missing glyph's.
SInt32 CharAdvanceUnits(FaceMeasures& m, UInt32 c) {
  if (c < 0x20) return 0;
  const auto known = m.charAdvance.find(c);
  if (known != m.charAdvance.end()) return known->second;
  SInt32 units = 0;
  TextMetricsState& state = MetricsState();
  if (!m.open && (state.library || FT_Init_FreeType(&state.library) == 0) &&
      FT_New_Face(state.library, m.path.c_str(), 0, &m.open) != 0)
    m.open = nullptr;
  FT_Fixed advance = 0;
  if (m.open && FT_Get_Advance(m.open, FT_Get_Char_Index(m.open, c),
                               FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING, &advance) == 0)
    units = SInt32(advance);
  m.charAdvance.emplace(c, units);
  return units;
}

SInt32 ScaleCeil(SInt64 value, SInt16 size, SInt32 upem) {
  return value <= 0 ? 0 : SInt32((value * size + upem - 1) / upem);
}

struct PortText {
  SInt16 font, size;
  Style face;
};
PortText CurrentPortText() {
  GrafPtr port = nullptr;
  GetPort(&port);
  if (!port) return {0, 0, 0};
  return {GetPortTextFont(port), GetPortTextSize(port), GetPortTextFace(port)};
}

}  // namespace

namespace platform {

std::string FacePathFor(SInt16 font, Style face) {
  if (font == systemFont) font = GetSysFont();
  if (font == applicationFont) font = GetAppFont();
  return kDejaVuFolder + FaceFileFor(font, (face & bold) != 0);
}

void FontMetricsFor(SInt16 font, SInt16 size, Style face, FontInfo* info) {
  if (!info) return;
  if (UsesTestFont(font)) {
    TestFontMetrics(size, &info->ascent, &info->descent, &info->widMax, &info->leading);
    return;
  }
  const FaceMeasures& m = MeasuresFor(font, face);
  const SInt16 s = EffectiveSize(size);
  info->ascent = SInt16(ScaleCeil(m.ascender, s, m.unitsPerEm));
  info->descent = SInt16(ScaleCeil(m.descender, s, m.unitsPerEm));
  info->widMax = SInt16(ScaleCeil(m.maxAdvance, s, m.unitsPerEm));
  const SInt32 line = ScaleRound(m.lineHeight, s, m.unitsPerEm);
  info->leading = SInt16(std::max<SInt32>(0, line - info->ascent - info->descent));
}

SInt32 TextWidthFor(SInt16 font, SInt16 size, Style face, const UInt8* text, SInt32 count) {
  if (!text || count <= 0) return 0;
  if (UsesTestFont(font)) {
    SInt32 width = 0;
    for (SInt32 i = 0; i < count; ++i) width += TestFontAdvance(size, TestFontByte(font, text[i]));
    return width;
  }
  const std::array<SInt32, 256>& advance =
      PixelAdvances(MeasuresFor(font, face), EffectiveSize(size));
  SInt32 width = 0;
  for (SInt32 i = 0; i < count; ++i) width += advance[text[i]];
  return width;
}

SInt32 CharAdvanceFor(SInt16 font, SInt16 size, Style face, UInt32 c) {
  if (c <= 0xFFFF && font != kMenuSymbolFamily) {
    UInt8 byte = 0;
    if (UnicodeToMacRoman(UniChar(c), &byte) && FamilyByteToUnicode(font, byte) == c)
      return TextWidthFor(font, size, face, &byte, 1);
  }
  if (UsesTestFont(font)) return c < 0x20 ? 0 : TestFontAdvance(size, kUnmappedCharByte);
  FaceMeasures& m = MeasuresFor(font, face);
  return ScaleRound(CharAdvanceUnits(m, c), EffectiveSize(size), m.unitsPerEm);
}

}  // namespace platform

void GetFontInfo(FontInfo* info) {
  const PortText t = CurrentPortText();
  platform::FontMetricsFor(t.font, t.size, t.face, info);
}

SInt16 TextWidth(const void* textBuf, SInt16 firstByte, SInt16 byteCount) {
  if (!textBuf || firstByte < 0 || byteCount <= 0) return 0;
  const PortText t = CurrentPortText();
  const SInt32 w = platform::TextWidthFor(
      t.font, t.size, t.face, static_cast<const UInt8*>(textBuf) + firstByte, byteCount);
  return SInt16(std::min<SInt32>(w, 32767));
}

SInt16 StringWidth(ConstStr255Param s) { return s ? TextWidth(s, 1, s[0]) : SInt16(0); }

SInt16 CharWidth(SInt16 ch) {
  const UInt8 byte = UInt8(ch);
  return TextWidth(&byte, 0, 1);
}
