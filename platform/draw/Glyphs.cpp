#include "platform/draw/Glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/TextEncoding.h"
#include "platform/draw/Fill.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/PortState.h"
#include "platform/draw/TextMetrics.h"

namespace {

SInt16 GlyphSize(SInt16 size) { return size > 0 ? size : GetDefFontSize(); }

// The test font's glyph: a frame one pixel narrower than the advance from
// the baseline up to the ascent, with the byte's bits as two columns of
// four dots inside (high nibble left, the most significant bit at the top)
// when the frame has room for them.
void DrawTestGlyph(SInt16 size, UInt8 byte, platform::draw::GlyphImage* g) {
  const SInt16 advance = platform::TestFontAdvance(size, byte);
  if (byte <= ' ' || advance < 2) return;
  SInt16 ascent = 0;
  platform::TestFontMetrics(size, &ascent, nullptr, nullptr, nullptr);
  g->width = advance - 1;
  g->height = ascent;
  g->top = ascent;
  g->ink.assign(size_t(g->width * g->height), 0);
  auto set = [g](SInt32 x, SInt32 y) { g->ink[size_t(y * g->width + x)] = 1; };
  for (SInt32 x = 0; x < g->width; ++x) {
    set(x, 0);
    set(x, g->height - 1);
  }
  for (SInt32 y = 0; y < g->height; ++y) {
    set(0, y);
    set(g->width - 1, y);
  }
  if (g->width < 5 || g->height < 7) return;
  for (SInt32 bit = 0; bit < 4; ++bit) {
    if (byte & (0x80 >> bit)) set(1, 1 + bit);
    if (byte & (0x08 >> bit)) set(3, 1 + bit);
  }
}

// The glyphs of one source (the test font, or a family and boldness) at one
// size, by byte: a text's glyphs are found with one lookup, not one a byte.
struct GlyphSet {
  std::array<platform::draw::GlyphImage, 256> glyphs;
  std::array<bool, 256> made{};
};

struct GlyphFaces {
  FT_Library library = nullptr;
  std::map<std::string, FT_Face> faces;
  // Keyed by the source and size; the sets never move once made.
  std::unordered_map<UInt64, std::unique_ptr<GlyphSet>> sets;
  ~GlyphFaces() {
    for (auto& [path, face] : faces)
      if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

GlyphFaces& Faces() {
  static GlyphFaces faces;
  return faces;
}

FT_Face FaceAt(const std::string& path) {
  GlyphFaces& all = Faces();
  auto it = all.faces.find(path);
  if (it != all.faces.end()) return it->second;
  FT_Face face = nullptr;
  if (!all.library && FT_Init_FreeType(&all.library) != 0) all.library = nullptr;
  if (all.library && FT_New_Face(all.library, path.c_str(), 0, &face) != 0) face = nullptr;
  all.faces[path] = face;
  return face;
}

// The face's rendered monochrome glyph as the glyph's byte mask.
void CopyMonoBitmap(FT_Face face, platform::draw::GlyphImage* g) {
  const FT_Bitmap& bm = face->glyph->bitmap;
  if (bm.pixel_mode != FT_PIXEL_MODE_MONO || bm.width == 0 || bm.rows == 0) return;
  g->left = face->glyph->bitmap_left;
  g->top = face->glyph->bitmap_top;
  g->width = SInt32(bm.width);
  g->height = SInt32(bm.rows);
  g->ink.assign(size_t(g->width * g->height), 0);
  for (SInt32 y = 0; y < g->height; ++y) {
    const unsigned char* row = bm.buffer + SInt64(y) * bm.pitch;
    for (SInt32 x = 0; x < g->width; ++x)
      g->ink[size_t(y * g->width + x)] = (row[x >> 3] >> (7 - (x & 7))) & 1;
  }
}

void RenderFaceGlyph(FT_Face face, SInt16 font, SInt16 size, UInt8 byte,
                     platform::draw::GlyphImage* g) {
  // Control bytes have no ink (and no advance); a byte the face lacks
  // draws the face's missing-glyph shape (glyph 0). A symbol code without
  // a symbol has neither.
  const UniChar c = platform::FamilyByteToUnicode(font, byte);
  if (!face || c < 0x20) return;
  if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(size)) != 0) return;
  const FT_UInt index = FT_Get_Char_Index(face, c);
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_TARGET_MONO) != 0) return;
  if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0) return;
  CopyMonoBitmap(face, g);
}

// Packs the byte mask into the glyph's word rows.
void PackGlyphBits(platform::draw::GlyphImage* g) {
  g->words = (g->width + 63) / 64;
  g->bits.assign(size_t(g->words) * size_t(g->height), 0);
  for (SInt32 y = 0; y < g->height; ++y)
    for (SInt32 x = 0; x < g->width; ++x)
      if (g->ink[size_t(y * g->width + x)])
        g->bits[size_t(y * g->words + x / 64)] |= UInt64(1) << (x % 64);
}

// The text's ink as rows of bits over a box of the port's local plane:
// column x of row y is bit (x - left) % 64 of word (x - left) / 64 of the
// row. Every row has one word to spare, so a glyph's words can be ORed in
// at any bit offset without a test; the columns from `width` on stay clear.
struct TextMask {
  SInt32 left = 0, top = 0, width = 0, height = 0, words = 0;
  std::vector<UInt64> bits;

  void Size(SInt32 l, SInt32 t, SInt32 w, SInt32 h) {
    left = l;
    top = t;
    width = w;
    height = h;
    words = (w + 63) / 64 + 1;
    bits.assign(size_t(words) * size_t(h), 0);
  }
  UInt64* Row(SInt32 y) { return bits.data() + size_t(y - top) * size_t(words); }
  // ORs n words of bits (column 0 first) into row y from column x.
  void Or(SInt32 y, SInt32 x, const UInt64* src, SInt32 n) {
    UInt64* row = Row(y);
    const SInt32 at = x - left, shift = at % 64;
    UInt64* out = row + at / 64;
    if (shift == 0) {
      for (SInt32 i = 0; i < n; ++i) out[i] |= src[i];
      return;
    }
    for (SInt32 i = 0; i < n; ++i) {
      out[i] |= src[i] << shift;
      out[i + 1] |= src[i] >> (64 - shift);
    }
  }
  // Sets columns [x0, x1) of row y, cut to the mask.
  void SetRun(SInt32 y, SInt32 x0, SInt32 x1) {
    x0 = std::max(x0 - left, 0);
    x1 = std::min(x1 - left, width);
    UInt64* row = Row(y);
    for (SInt32 x = x0; x < x1; ++x) row[x / 64] |= UInt64(1) << (x % 64);
  }
  // Clears the columns from `width` on in every row.
  void ClearTail() {
    const SInt32 full = width / 64, rest = width % 64;
    for (SInt32 y = 0; y < height; ++y) {
      UInt64* row = bits.data() + size_t(y) * size_t(words);
      if (rest) row[full] &= (UInt64(1) << rest) - 1;
      for (SInt32 i = full + (rest ? 1 : 0); i < words; ++i) row[i] = 0;
    }
  }
};

// A mask row moved one column right (bit x to x + 1) into out, and one
// column left (bit x + 1 to x).
void MaskRowRight1(const UInt64* row, UInt64* out, SInt32 words) {
  UInt64 carry = 0;
  for (SInt32 i = 0; i < words; ++i) {
    out[i] = (row[i] << 1) | carry;
    carry = row[i] >> 63;
  }
}
void MaskRowLeft1(const UInt64* row, UInt64* out, SInt32 words) {
  for (SInt32 i = 0; i < words; ++i)
    out[i] = (row[i] >> 1) | (i + 1 < words ? row[i + 1] << 63 : 0);
}

// Every pixel next to ink (the eight neighbours) that is not ink itself.
std::vector<UInt64> BorderOf(const TextMask& m) {
  const SInt32 words = m.words;
  // Each row spread one column either way, then three rows met.
  const size_t n = static_cast<size_t>(words);
  std::vector<UInt64> spread(m.bits.size()), right(n), leftOf(n);
  for (SInt32 y = 0; y < m.height; ++y) {
    const UInt64* row = m.bits.data() + size_t(y) * size_t(words);
    MaskRowRight1(row, right.data(), words);
    MaskRowLeft1(row, leftOf.data(), words);
    for (SInt32 i = 0; i < words; ++i)
      spread[size_t(y * words + i)] = row[i] | right[size_t(i)] | leftOf[size_t(i)];
  }
  std::vector<UInt64> border(m.bits.size(), 0);
  for (SInt32 y = 0; y < m.height; ++y)
    for (SInt32 i = 0; i < words; ++i) {
      UInt64 near = spread[size_t(y * words + i)];
      if (y > 0) near |= spread[size_t((y - 1) * words + i)];
      if (y + 1 < m.height) near |= spread[size_t((y + 1) * words + i)];
      border[size_t(y * words + i)] = near & ~m.bits[size_t(y * words + i)];
    }
  return border;
}

// The glyph set of a font, size and face (only the bold bit counts).
GlyphSet& GlyphSetFor(SInt16 font, SInt16 size, Style face) {
  const bool test = platform::UsesTestFont(font);
  // The test font's sets are shared by every family it stands in for, but
  // the symbol family draws other bytes of it.
  const UInt64 testKey = (UInt64(1) << 40) | (font == kMenuSymbolFamily ? UInt64(1) << 41 : 0);
  const UInt64 key = (test ? testKey : UInt64(UInt16(font)) << 24) |
                     (!test && (face & bold) ? UInt64(1) << 23 : 0) | UInt64(UInt16(size));
  std::unique_ptr<GlyphSet>& set = Faces().sets[key];
  if (!set) set = std::make_unique<GlyphSet>();
  return *set;
}

const platform::draw::GlyphImage& GlyphIn(GlyphSet& set, SInt16 font, SInt16 size, Style face,
                                          UInt8 byte) {
  platform::draw::GlyphImage& g = set.glyphs[byte];
  if (set.made[byte]) return g;
  set.made[byte] = true;
  if (platform::UsesTestFont(font))
    DrawTestGlyph(size, platform::TestFontByte(font, byte), &g);
  else
    RenderFaceGlyph(FaceAt(platform::FacePathFor(font, face)), font, size, byte, &g);
  PackGlyphBits(&g);
  g.advance = platform::TextWidthFor(font, size, Style(face & bold), &byte, 1);
  return g;
}

SInt32 TextFloorDiv(SInt64 a, SInt64 b) { return SInt32(a >= 0 ? a / b : -((-a + b - 1) / b)); }

// A factor of StdText's scaling; parts of 0 or less count as 1:1.
struct TextScale {
  SInt32 numer = 1, denom = 1;
  bool Identity() const { return numer == denom; }
};
TextScale ScaleOf(SInt16 numer, SInt16 denom) {
  if (numer <= 0 || denom <= 0) return {};
  return {numer, denom};
}
TextScale AcrossScale(Point numer, Point denom) {
  return numer.v <= 0 || denom.v <= 0 ? TextScale{} : ScaleOf(numer.h, denom.h);
}
TextScale DownScale(Point numer, Point denom) {
  return numer.h <= 0 || denom.h <= 0 ? TextScale{} : ScaleOf(numer.v, denom.v);
}

// The mask scaled about the pen (penH, baseline) by the nearest pixel: a
// destination pixel takes the source pixel its left top edge falls in.
TextMask ScaleMask(const TextMask& m, SInt32 penH, SInt32 baseline, TextScale across,
                   TextScale down) {
  const SInt32 left = penH + TextFloorDiv(SInt64(m.left - penH) * across.numer, across.denom);
  const SInt32 top = baseline + TextFloorDiv(SInt64(m.top - baseline) * down.numer, down.denom);
  const SInt32 right =
      penH - TextFloorDiv(-SInt64(m.left + m.width - penH) * across.numer, across.denom);
  const SInt32 bottom =
      baseline - TextFloorDiv(-SInt64(m.top + m.height - baseline) * down.numer, down.denom);
  TextMask out;
  out.Size(left, top, std::max<SInt32>(right - left, 0), std::max<SInt32>(bottom - top, 0));
  for (SInt32 y = out.top; y < out.top + out.height; ++y) {
    const SInt32 sy = baseline + TextFloorDiv(SInt64(y - baseline) * down.denom, down.numer);
    if (sy < m.top || sy >= m.top + m.height) continue;
    const UInt64* from = m.bits.data() + size_t(sy - m.top) * size_t(m.words);
    UInt64* to = out.Row(y);
    for (SInt32 x = 0; x < out.width; ++x) {
      const SInt32 sx =
          penH + TextFloorDiv(SInt64(out.left + x - penH) * across.denom, across.numer) - m.left;
      if (sx >= 0 && sx < m.width && ((from[sx / 64] >> (sx % 64)) & 1))
        to[x / 64] |= UInt64(1) << (x % 64);
    }
  }
  return out;
}

}  // namespace

namespace platform::draw {

SInt32 ScaledTextExtent(SInt32 length, Point numer, Point denom, bool across) {
  const TextScale s = across ? AcrossScale(numer, denom) : DownScale(numer, denom);
  return -TextFloorDiv(-SInt64(length) * s.numer, s.denom);
}

const GlyphImage& GlyphFor(SInt16 font, SInt16 size, Style face, UInt8 byte) {
  const SInt16 s = GlyphSize(size);
  return GlyphIn(GlyphSetFor(font, s, face), font, s, face, byte);
}

}  // namespace platform::draw

namespace {

using namespace platform::draw;

// Paints `count` glyphs, glyph(i) the i-th, with the port's text state, the
// pen at the left end of the baseline; each glyph moves the pen by its
// advance. Both kinds of text (bytes and UTF-16) come through here, so
// their faces, modes and scaling are one.
template <class GlyphAt>
void PaintGlyphs(GrafPtr port, SInt32 count, GlyphAt&& glyph, Point numer, Point denom) {
  const SInt16 font = port->txFont;
  const Style face = port->txFace;
  FontInfo info{};
  platform::FontMetricsFor(font, port->txSize, face, &info);
  const SInt32 penH = port->pen.pnLoc.h, baseline = port->pen.pnLoc.v;

  // The mask's box: every glyph at its place, with room for the slant,
  // the outline and shadow borders and the underline. The pen moves by
  // each byte's measured advance, so the last pen is the text's width.
  SInt32 minX = penH, maxX = penH, minY = baseline - info.ascent,
         maxY = baseline + std::max<SInt32>(info.descent, 2);
  SInt32 pen = penH;
  for (SInt32 i = 0; i < count; ++i) {
    const GlyphImage& g = glyph(i);
    if (!g.ink.empty()) {
      minX = std::min(minX, pen + g.left);
      maxX = std::max(maxX, pen + g.left + g.width);
      minY = std::min(minY, baseline - g.top);
      maxY = std::max(maxY, baseline - g.top + g.height);
    }
    pen += g.advance;
  }
  const SInt32 width = pen - penH;
  maxX = std::max(maxX, penH + width);
  const SInt32 slant = (maxY - minY) / 4 + 1;
  TextMask m;
  m.Size(minX - slant - 2, minY - 2, (maxX + slant + 2) - (minX - slant - 2),
         (maxY + 2) - (minY - 2));

  // Italic moves each row right by its height above the baseline over 4
  // (the row just above the baseline has height 0), rows below it left.
  const bool italicFace = (face & italic) != 0;
  auto slantOf = [&](SInt32 y) { return italicFace ? (baseline - 1 - y) / 4 : 0; };
  pen = penH;
  for (SInt32 i = 0; i < count; ++i) {
    const GlyphImage& g = glyph(i);
    for (SInt32 y = 0; y < g.height; ++y) {
      const SInt32 row = baseline - g.top + y;
      m.Or(row, pen + g.left + slantOf(row), g.bits.data() + size_t(y) * size_t(g.words), g.words);
    }
    pen += g.advance;
  }

  if (face & (outline | shadow)) {
    std::vector<UInt64> border = BorderOf(m);
    if (face & shadow) {
      // The border again one pixel right and down, then what is not ink.
      std::vector<UInt64> twice = border;
      std::vector<UInt64> moved(static_cast<size_t>(m.words));
      for (SInt32 y = 1; y < m.height; ++y) {
        MaskRowRight1(border.data() + size_t(y - 1) * size_t(m.words), moved.data(), m.words);
        for (SInt32 i = 0; i < m.words; ++i) twice[size_t(y * m.words + i)] |= moved[size_t(i)];
      }
      for (size_t i = 0; i < twice.size(); ++i) twice[i] &= ~m.bits[i];
      border.swap(twice);
    }
    m.bits.swap(border);
    m.ClearTail();
  }
  if (face & underline) m.SetRun(baseline + 1, penH, penH + width);

  // Ones paint the fore colour; the mode decides how.
  Pattern solid{};
  for (UInt8& row : solid.pat) row = 0xFF;
  SInt16 mode = port->txMode;
  Ink ink = PatternInk(solid);
  if (mode == grayishTextOr) {
    Pattern gray{};
    for (int row = 0; row < 8; ++row) gray.pat[row] = row % 2 ? 0x55 : 0xAA;
    ink = PatternInk(gray);
    mode = srcOr;
  } else if (mode < srcCopy || mode > notPatBic) {
    mode = srcOr;
  }
  Rect box{SInt16(baseline - info.ascent), SInt16(penH), SInt16(baseline + info.descent),
           SInt16(penH + width)};
  // The not-forms take the text's box, ascent to descent across the
  // advances, as their source: what has no ink there is what they paint.
  if (mode & 4) {
    TextMask boxMask;
    boxMask.Size(m.left, m.top, m.width, m.height);
    const SInt32 top = std::max<SInt32>(box.top, m.top),
                 bottom = std::min<SInt32>(box.bottom, m.top + m.height);
    for (SInt32 y = top; y < bottom; ++y) boxMask.SetRun(y, box.left, box.right);
    for (size_t i = 0; i < m.bits.size(); ++i) m.bits[i] = boxMask.bits[i] & ~m.bits[i];
    mode = SInt16(mode & ~4);
  }
  // Scaled text: the finished ink and the box, about the pen.
  const TextScale across = AcrossScale(numer, denom), down = DownScale(numer, denom);
  if (!across.Identity() || !down.Identity()) {
    m = ScaleMask(m, penH, baseline, across, down);
    box.left = SInt16(penH);
    box.right = SInt16(penH + ScaledTextExtent(width, numer, denom, true));
    box.top = SInt16(baseline - ScaledTextExtent(info.ascent, numer, denom, false));
    box.bottom = SInt16(baseline + ScaledTextExtent(info.descent, numer, denom, false));
  }
  // The copy forms paint the box with the back colour first.
  if ((mode & 3) == srcCopy) FillRect(port, box, ink, SInt16(mode | 4));

  FillBitMask(port, BitMask{m.left, m.top, m.width, m.height, m.words, m.bits.data()}, ink, mode);
}

// The glyphs of characters outside the byte table, by source, size and
// code point; made once each and never moved.
std::unordered_map<UInt64, std::unique_ptr<GlyphImage>>& CharGlyphs() {
  static std::unordered_map<UInt64, std::unique_ptr<GlyphImage>> glyphs;
  return glyphs;
}

// The code point at units[i] (a surrogate pair joined); *units the number of
// units it takes. A lone surrogate stands for itself.
UInt32 CodePointAt(const UniChar* text, SInt32 count, SInt32 i, SInt32* units) {
  const UniChar c = text[i];
  *units = 1;
  if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && text[i + 1] >= 0xDC00 &&
      text[i + 1] <= 0xDFFF) {
    *units = 2;
    return 0x10000u + ((UInt32(c) - 0xD800u) << 10) + (UInt32(text[i + 1]) - 0xDC00u);
  }
  return c;
}

}  // namespace

namespace platform::draw {

void PaintText(GrafPtr port, const UInt8* text, SInt32 count, Point numer, Point denom) {
  if (!port || !text || count < 1 || !PortPixels(port)) return;
  const SInt16 font = port->txFont, size = GlyphSize(port->txSize);
  const Style face = port->txFace;
  GlyphSet& set = GlyphSetFor(font, size, face);
  PaintGlyphs(
      port, count,
      [&](SInt32 i) -> const GlyphImage& {
        const UInt8 byte = text[i];
        return set.made[byte] ? set.glyphs[byte] : GlyphIn(set, font, size, face, byte);
      },
      numer, denom);
}

const GlyphImage& GlyphForChar(SInt16 font, SInt16 size, Style face, UInt32 c) {
  const SInt16 s = GlyphSize(size);
  const bool test = platform::UsesTestFont(font);
  if (c <= 0xFFFF && font != kMenuSymbolFamily) {
    UInt8 byte = 0;
    if (UnicodeToMacRoman(UniChar(c), &byte) && platform::FamilyByteToUnicode(font, byte) == c)
      return GlyphFor(font, s, face, byte);
  }
  // The test font knows bytes only: what its table lacks draws as the
  // byte a conversion would put in its place.
  if (test) return GlyphFor(font, s, face, c < 0x20 ? UInt8(0) : kUnmappedCharByte);
  const bool boldFace = (face & bold) != 0;
  const UInt64 key = (UInt64(UInt16(font)) << 48) | (UInt64(boldFace) << 47) |
                     (UInt64(UInt16(s)) << 24) | UInt64(c & 0xFFFFFF);
  std::unique_ptr<GlyphImage>& slot = CharGlyphs()[key];
  if (slot) return *slot;
  slot = std::make_unique<GlyphImage>();
  GlyphImage& g = *slot;
  FT_Face ft = FaceAt(platform::FacePathFor(font, face));
  if (ft && c >= 0x20 && FT_Set_Pixel_Sizes(ft, 0, FT_UInt(s)) == 0 &&
      FT_Load_Glyph(ft, FT_Get_Char_Index(ft, FT_ULong(c)),
                    FT_LOAD_NO_HINTING | FT_LOAD_TARGET_MONO) == 0 &&
      FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_MONO) == 0)
    CopyMonoBitmap(ft, &g);
  PackGlyphBits(&g);
  g.advance = platform::CharAdvanceFor(font, s, Style(face & bold), c);
  return g;
}

void PaintUnicodeText(GrafPtr port, const UniChar* text, SInt32 count) {
  if (!port || !text || count < 1 || !PortPixels(port)) return;
  const SInt16 font = port->txFont, size = GlyphSize(port->txSize);
  const Style face = port->txFace;
  // One glyph a code point: the second unit of a pair paints nothing.
  static const GlyphImage kNoGlyph;
  std::vector<const GlyphImage*> glyphs(size_t(count), &kNoGlyph);
  for (SInt32 i = 0; i < count;) {
    SInt32 units = 1;
    const UInt32 c = CodePointAt(text, count, i, &units);
    glyphs[size_t(i)] = &GlyphForChar(font, size, face, c);
    i += units;
  }
  PaintGlyphs(
      port, count, [&](SInt32 i) -> const GlyphImage& { return *glyphs[size_t(i)]; }, Point{1, 1},
      Point{1, 1});
}

SInt32 UnicodeTextAdvance(SInt16 font, SInt16 size, Style face, const UniChar* text, SInt32 count) {
  SInt32 width = 0;
  for (SInt32 i = 0; text && i < count;) {
    SInt32 units = 1;
    width += platform::CharAdvanceFor(font, size, face, CodePointAt(text, count, i, &units));
    i += units;
  }
  return width;
}

}  // namespace platform::draw
