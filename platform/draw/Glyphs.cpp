#include "platform/draw/Glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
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

struct GlyphFaces {
  FT_Library library = nullptr;
  std::map<std::string, FT_Face> faces;
  // Keyed by the source (test font or family and boldness), size and byte,
  // so a hit costs no face lookup.
  std::unordered_map<UInt64, platform::draw::GlyphImage> cache;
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

void RenderFaceGlyph(FT_Face face, SInt16 size, UInt8 byte, platform::draw::GlyphImage* g) {
  // Control bytes have no ink (and no advance); a byte the face lacks
  // draws the face's missing-glyph shape (glyph 0).
  if (!face || byte < 0x20) return;
  if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(size)) != 0) return;
  const FT_UInt index = FT_Get_Char_Index(face, MacRomanToUnicode(byte));
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_TARGET_MONO) != 0) return;
  if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0) return;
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

// The text's ink as a mask over a box of the port's local plane.
struct TextMask {
  SInt32 left = 0, top = 0, width = 0, height = 0;
  std::vector<UInt8> ink;
  UInt8& At(SInt32 x, SInt32 y) { return ink[size_t((y - top) * width + (x - left))]; }
  bool Has(SInt32 x, SInt32 y) const {
    return x >= left && y >= top && x < left + width && y < top + height &&
           ink[size_t((y - top) * width + (x - left))] != 0;
  }
};

// Every pixel next to ink (the eight neighbours) that is not ink itself.
std::vector<UInt8> BorderOf(const TextMask& m) {
  std::vector<UInt8> border(m.ink.size(), 0);
  for (SInt32 y = m.top; y < m.top + m.height; ++y)
    for (SInt32 x = m.left; x < m.left + m.width; ++x) {
      if (m.Has(x, y)) continue;
      bool near = false;
      for (SInt32 dy = -1; dy <= 1 && !near; ++dy)
        for (SInt32 dx = -1; dx <= 1 && !near; ++dx) near = m.Has(x + dx, y + dy);
      if (near) border[size_t((y - m.top) * m.width + (x - m.left))] = 1;
    }
  return border;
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
  TextMask out;
  out.left = penH + TextFloorDiv(SInt64(m.left - penH) * across.numer, across.denom);
  out.top = baseline + TextFloorDiv(SInt64(m.top - baseline) * down.numer, down.denom);
  const SInt32 right =
      penH - TextFloorDiv(-SInt64(m.left + m.width - penH) * across.numer, across.denom);
  const SInt32 bottom =
      baseline - TextFloorDiv(-SInt64(m.top + m.height - baseline) * down.numer, down.denom);
  out.width = std::max<SInt32>(right - out.left, 0);
  out.height = std::max<SInt32>(bottom - out.top, 0);
  out.ink.assign(size_t(out.width) * size_t(out.height), 0);
  for (SInt32 y = out.top; y < out.top + out.height; ++y) {
    const SInt32 sy = baseline + TextFloorDiv(SInt64(y - baseline) * down.denom, down.numer);
    for (SInt32 x = out.left; x < out.left + out.width; ++x) {
      const SInt32 sx = penH + TextFloorDiv(SInt64(x - penH) * across.denom, across.numer);
      if (m.Has(sx, sy)) out.At(x, y) = 1;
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
  const bool test = platform::UsesTestFont(font);
  const UInt64 key = (test ? UInt64(1) << 40 : UInt64(UInt16(font)) << 24) |
                     (!test && (face & bold) ? UInt64(1) << 23 : 0) | (UInt64(UInt16(s)) << 8) |
                     byte;
  auto& cache = Faces().cache;
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  GlyphImage g;
  if (test)
    DrawTestGlyph(s, byte, &g);
  else
    RenderFaceGlyph(FaceAt(platform::FacePathFor(font, face)), s, byte, &g);
  return cache.emplace(key, std::move(g)).first->second;
}

void PaintText(GrafPtr port, const UInt8* text, SInt32 count, Point numer, Point denom) {
  if (!port || !text || count < 1 || !PortPixels(port)) return;
  const SInt16 font = port->txFont, size = port->txSize;
  const Style face = port->txFace;
  FontInfo info{};
  platform::FontMetricsFor(font, size, face, &info);
  const SInt32 penH = port->pen.pnLoc.h, baseline = port->pen.pnLoc.v;
  const SInt32 width = platform::TextWidthFor(font, size, face, text, count);

  // The mask's box: every glyph at its place, with room for the slant,
  // the outline and shadow borders and the underline.
  SInt32 minX = penH, maxX = penH + width, minY = baseline - info.ascent,
         maxY = baseline + std::max<SInt32>(info.descent, 2);
  SInt32 pen = penH;
  for (SInt32 i = 0; i < count; ++i) {
    const GlyphImage& g = GlyphFor(font, size, face, text[i]);
    if (!g.ink.empty()) {
      minX = std::min(minX, pen + g.left);
      maxX = std::max(maxX, pen + g.left + g.width);
      minY = std::min(minY, baseline - g.top);
      maxY = std::max(maxY, baseline - g.top + g.height);
    }
    pen += platform::TextWidthFor(font, size, face, &text[i], 1);
  }
  const SInt32 slant = (maxY - minY) / 4 + 1;
  TextMask m;
  m.left = minX - slant - 2;
  m.top = minY - 2;
  m.width = (maxX + slant + 2) - m.left;
  m.height = (maxY + 2) - m.top;
  m.ink.assign(size_t(m.width) * size_t(m.height), 0);

  // Italic moves each row right by its height above the baseline over 4
  // (the row just above the baseline has height 0), rows below it left.
  const bool italicFace = (face & italic) != 0;
  auto slantOf = [&](SInt32 y) { return italicFace ? (baseline - 1 - y) / 4 : 0; };
  pen = penH;
  for (SInt32 i = 0; i < count; ++i) {
    const GlyphImage& g = GlyphFor(font, size, face, text[i]);
    for (SInt32 y = 0; y < g.height; ++y) {
      const SInt32 row = baseline - g.top + y;
      const SInt32 shift = slantOf(row);
      for (SInt32 x = 0; x < g.width; ++x)
        if (g.ink[size_t(y * g.width + x)]) m.At(pen + g.left + x + shift, row) = 1;
    }
    pen += platform::TextWidthFor(font, size, face, &text[i], 1);
  }

  if (face & (outline | shadow)) {
    std::vector<UInt8> border = BorderOf(m);
    if (face & shadow) {
      std::vector<UInt8> twice = border;
      for (SInt32 y = m.height - 1; y >= 1; --y)
        for (SInt32 x = m.width - 1; x >= 1; --x)
          if (border[size_t((y - 1) * m.width + x - 1)]) twice[size_t(y * m.width + x)] = 1;
      border.swap(twice);
      for (size_t i = 0; i < border.size(); ++i)
        if (m.ink[i]) border[i] = 0;
    }
    m.ink.swap(border);
  }
  if (face & underline)
    for (SInt32 x = penH; x < penH + width; ++x) m.At(x, baseline + 1) = 1;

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
    for (SInt32 y = m.top; y < m.top + m.height; ++y)
      for (SInt32 x = m.left; x < m.left + m.width; ++x) {
        const bool inBox = y >= box.top && y < box.bottom && x >= box.left && x < box.right;
        UInt8& pixel = m.At(x, y);
        pixel = inBox && !pixel ? 1 : 0;
      }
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

  std::vector<Span> spans;
  for (SInt32 y = 0; y < m.height; ++y) {
    SInt32 x = 0;
    while (x < m.width) {
      if (!m.ink[size_t(y * m.width + x)]) {
        ++x;
        continue;
      }
      const SInt32 start = x;
      while (x < m.width && m.ink[size_t(y * m.width + x)]) ++x;
      spans.push_back({m.top + y, m.left + start, m.left + x});
    }
  }
  if (!spans.empty()) FillSpans(port, spans.data(), spans.size(), ink, mode);
}

}  // namespace platform::draw
