// Text drawing against cairo and FreeType alone doing the same work in the
// same run.
//
// Lines: 10,000 lines of 40 characters in DejaVu Sans 12, drawn black on a
// white 1024 x 768 world at 32 bits, 50 lines to a screen one under the
// other (the 10,000 overdraw each other 200 deep):
//   - ours: MoveTo and DrawString, the port's text bottleneck in srcOr;
//   - cairo: cairo_show_text with cairo's FreeType font backend on the same
//     face file at the same size, antialiasing none and no hinting, into an
//     RGB24 image surface of the same size;
//   - FreeType alone: the same monochrome glyphs (unhinted, rendered once and
//     kept per byte) blitted bit by bit at our advances, with clipping to the
//     surface and nothing else: the floor of the work.
// Each row reports the ink it leaves (pixels not white); ours and FreeType
// alone must agree, since they draw the same glyphs at the same places.
// Goal: cairo time / ours >= 1.0.
//
// Boxes: MeasureTextLines and DrawTextInBox of a paragraph of 2,000
// characters (words of 2 to 9 letters) wrapped to 400 pixels: ours alone.
//
// Typing into a long text: 1,000 characters typed one at a time in the
// middle of a 32,000-character text wrapped to 400 pixels, in DejaVu Sans
// 12, the layout kept after each:
//   - a text object (platform/draw/TextObjects.h), windowless;
//   - the peer: a TextEdit record (platform/draw/TextEdit.h) with TEKey,
//     its port taken away so that it does not redraw either.
// Goal: the text object within 1.5 times TextEdit.
// The same 1,000 insertions through the text object record of the text
// frames (framework/ui/controls/text/MLTEText.h): each a selection and
// MLTESetText of one character over it, as the frame inserts text, against
// the same peer. And MLTEMeasure of 10,000 short strings (the paragraph's
// words in turn) on one record.
//
// Styled text boxes: MeasureStyledTextBox and DrawStyledTextBox, with
// truncation, of 10,000 short labels (one to three of the paragraph's words
// in turn, about four in ten wider than the 80-pixel box) through the shared
// text frames, against the peer: the same labels measured with TextWidth,
// shortened by a binary search over TextWidth to the most characters that
// fit beside "...", and drawn with DrawText, the platform's text calls
// alone. Goal: the boxes within 3 times the peer.
#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/HostCallback.h"
#include "framework/system/TextBoxes.h"
#include "framework/ui/controls/text/MLTEText.h"
#include "framework/ui/controls/text/StyledTextBoxes.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextEdit.h"
#include "platform/draw/TextMetrics.h"
#include "platform/draw/TextObjects.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kLines = 10000;
constexpr int kLineLength = 40;
constexpr int kLinesOnScreen = 50;
constexpr int kLineStep = 15;  // DejaVu Sans 12: ascent 12, descent 3
constexpr SInt16 kSansFamily = 3;
constexpr SInt16 kSize = 12;
constexpr const char* kSansFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "draw_text_bench: %s\n", what);
  std::exit(1);
}

// The lines as length-prefixed strings: letters of both cases, digits,
// spaces and some punctuation from a fixed generator.
const std::vector<std::array<UInt8, kLineLength + 1>>& Lines() {
  static const auto lines = [] {
    static const char kChars[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789    .,;:-()";
    std::vector<std::array<UInt8, kLineLength + 1>> all(kLines);
    UInt32 seed = 0x7E57u;
    for (auto& line : all) {
      line[0] = kLineLength;
      for (int i = 1; i <= kLineLength; ++i) {
        seed = seed * 1103515245u + 12345u;
        line[size_t(i)] = UInt8(kChars[(seed >> 16) % (sizeof(kChars) - 1)]);
      }
    }
    return all;
  }();
  return lines;
}

int LineLeft(int i) { return 4 + (i % 7) * 3; }
int Baseline(int i) { return 14 + (i % kLinesOnScreen) * kLineStep; }

// Pixels that are not white in 32-bit rows: the colour bytes are the three
// after the first (ours, stored in the big-endian order) or the three
// before the last (cairo's, in the host's order).
double InkOf(const UInt8* base, SInt64 rowBytes, bool colourAfterFirst) {
  SInt64 ink = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const UInt8* p = base + y * rowBytes + x * 4 + (colourAfterFirst ? 1 : 0);
      ink += (p[0] & p[1] & p[2]) != 0xFF;
    }
  return double(ink);
}

void SetGlyphs(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * SInt64(kLines) * kLineLength);
}

// --- 10,000 lines of 40 characters.

void BM_OursDrawString(benchmark::State& state) {
  const Rect bounds{0, 0, kHeight, kWidth};
  GWorldPtr world = nullptr;
  if (NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != noErr) Fail("no world");
  SetGWorld(world, nullptr);
  EraseRect(&bounds);
  TextFont(kSansFamily);
  TextSize(kSize);
  const auto& lines = Lines();
  for (auto _ : state)
    for (int i = 0; i < kLines; ++i) {
      MoveTo(SInt16(LineLeft(i)), SInt16(Baseline(i)));
      DrawString(lines[size_t(i)].data());
    }
  PixMapHandle pixels = GetGWorldPixMap(world);
  state.counters["ink"] =
      InkOf(reinterpret_cast<const UInt8*>(GetPixBaseAddr(pixels)), GetPixRowBytes(pixels), true);
  SetGlyphs(state);
  DisposeGWorld(world);
}

void BM_CairoShowText(benchmark::State& state) {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, kSansFile, 0, &face) != 0)
    Fail("no DejaVu Sans");
  cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_font_face(cr, cairoFace);
  cairo_set_font_size(cr, kSize);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(cr, options);
  // cairo takes zero-terminated UTF-8; the lines are ASCII.
  std::vector<std::string> text;
  for (const auto& line : Lines())
    text.emplace_back(reinterpret_cast<const char*>(line.data() + 1), kLineLength);
  for (auto _ : state) {
    for (int i = 0; i < kLines; ++i) {
      cairo_move_to(cr, LineLeft(i), Baseline(i));
      cairo_show_text(cr, text[size_t(i)].c_str());
    }
    cairo_surface_flush(surface);
  }
  state.counters["ink"] =
      InkOf(cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface), false);
  SetGlyphs(state);
  cairo_font_options_destroy(options);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  cairo_font_face_destroy(cairoFace);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

// One byte's monochrome glyph as FreeType renders it, and our advance.
struct MonoGlyph {
  int left = 0, top = 0, width = 0, rows = 0, pitch = 0, advance = 0;
  std::vector<unsigned char> bits;
};

void BM_FreeTypeBlit(benchmark::State& state) {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, kSansFile, 0, &face) != 0 ||
      FT_Set_Pixel_Sizes(face, 0, kSize) != 0)
    Fail("no DejaVu Sans");
  std::array<MonoGlyph, 256> glyphs;
  std::array<bool, 256> loaded{};
  std::vector<UInt32> pixels(size_t(kWidth) * kHeight, 0x00FFFFFFu);
  const auto& lines = Lines();
  for (auto _ : state)
    for (int i = 0; i < kLines; ++i) {
      int pen = LineLeft(i);
      const int baseline = Baseline(i);
      for (int c = 1; c <= kLineLength; ++c) {
        const UInt8 byte = lines[size_t(i)][size_t(c)];
        MonoGlyph& g = glyphs[byte];
        if (!loaded[byte]) {
          loaded[byte] = true;
          g.advance = platform::TextWidthFor(kSansFamily, kSize, normal, &byte, 1);
          if (FT_Load_Char(face, byte, FT_LOAD_NO_HINTING | FT_LOAD_TARGET_MONO) == 0 &&
              FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) == 0) {
            const FT_Bitmap& bm = face->glyph->bitmap;
            g.left = face->glyph->bitmap_left;
            g.top = face->glyph->bitmap_top;
            g.width = int(bm.width);
            g.rows = int(bm.rows);
            g.pitch = bm.pitch;
            g.bits.assign(bm.buffer, bm.buffer + size_t(bm.rows) * size_t(bm.pitch));
          }
        }
        for (int y = 0; y < g.rows; ++y) {
          const int py = baseline - g.top + y;
          if (py < 0 || py >= kHeight) continue;
          const unsigned char* row = g.bits.data() + y * g.pitch;
          UInt32* out = pixels.data() + size_t(py) * kWidth;
          for (int x = 0; x < g.width; ++x) {
            const int px = pen + g.left + x;
            if (px >= 0 && px < kWidth && ((row[x >> 3] >> (7 - (x & 7))) & 1)) out[px] = 0;
          }
        }
        pen += g.advance;
      }
    }
  state.counters["ink"] = InkOf(reinterpret_cast<const UInt8*>(pixels.data()), kWidth * 4, false);
  SetGlyphs(state);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

// --- A paragraph of 2,000 characters in a box 400 pixels wide.

const std::string& Paragraph() {
  static const std::string text = [] {
    std::string s;
    UInt32 seed = 0xB0Cu;
    while (s.size() < 2000) {
      seed = seed * 1103515245u + 12345u;
      const int letters = 2 + int((seed >> 16) % 8);
      for (int i = 0; i < letters; ++i) {
        seed = seed * 1103515245u + 12345u;
        s.push_back(char('a' + (seed >> 16) % 26));
      }
      s.push_back(' ');
    }
    s.resize(2000);
    return s;
  }();
  return text;
}

constexpr SInt16 kBoxWidth = 400;

struct TextWorld {
  GWorldPtr world = nullptr;
  TextWorld() {
    const Rect bounds{0, 0, kHeight, kWidth};
    if (NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != noErr) Fail("no world");
    SetGWorld(world, nullptr);
    EraseRect(&bounds);
    TextFont(kSansFamily);
    TextSize(kSize);
  }
  ~TextWorld() { DisposeGWorld(world); }
};

void BM_OursMeasureTextLines(benchmark::State& state) {
  TextWorld world;
  const std::string& text = Paragraph();
  const auto* bytes = reinterpret_cast<const UInt8*>(text.data());
  SInt16 widest = 0, height = 0;
  for (auto _ : state) {
    MeasureTextLines(bytes, SInt32(text.size()), &widest, &height, kBoxWidth);
    benchmark::DoNotOptimize(height);
  }
  state.counters["lines"] = double(height / kLineStep);
  state.counters["widest"] = double(widest);
  state.SetItemsProcessed(state.iterations() * SInt64(text.size()));
}

void BM_OursDrawTextInBox(benchmark::State& state) {
  TextWorld world;
  const std::string& text = Paragraph();
  const auto* bytes = reinterpret_cast<const UInt8*>(text.data());
  const Rect box{10, 10, kHeight - 10, SInt16(10 + kBoxWidth)};
  for (auto _ : state) DrawTextInBox(bytes, SInt32(text.size()), box, 0);
  state.SetItemsProcessed(state.iterations() * SInt64(text.size()));
}

// --- 1,000 characters typed into the middle of 32,000.

constexpr int kLongText = 32000;
constexpr int kTyped = 1000;

// The paragraph's words repeated to 32,000 characters, a return now and
// then so the text has paragraphs too.
const std::string& LongText() {
  static const std::string text = [] {
    std::string s;
    while (s.size() < size_t(kLongText)) s += Paragraph() + "\r";
    s.resize(size_t(kLongText));
    return s;
  }();
  return text;
}

void BM_TextObjectTyping(benchmark::State& state) {
  TextWorld world;
  static const bool started = [] {
    const TXNMacOSPreferredFontDescription font{UInt32(kSansFamily), kSize << 16, 0, 0};
    return TXNInitTextension(&font, 1, 0) == noErr;
  }();
  if (!started) Fail("no text engine");
  const Rect frame{0, 0, kHeight, kBoxWidth};
  ItemCount lines = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TXNObject object = nullptr;
    if (TXNNewObject(nullptr, nullptr, &frame, 0, kTXNTextEditStyleFrameType, kTXNTextensionFile,
                     kTXNUnicodeEncoding, &object, nullptr, nullptr) != noErr)
      Fail("no text object");
    const std::string& text = LongText();
    if (TXNSetData(object, kTXNTextData, text.data(), text.size(), 0, kTXNEndOffset) != noErr ||
        TXNSetSelection(object, kLongText / 2, kLongText / 2) != noErr)
      Fail("no text");
    state.ResumeTiming();
    for (int i = 0; i < kTyped; ++i) {
      const UniChar c = UniChar('a' + i % 26);
      platform::TXNTypeCharacters(object, &c, 1, 0);
    }
    state.PauseTiming();
    if (TXNGetLineCount(object, &lines) != noErr) Fail("no lines");
    TXNDeleteObject(object);
    state.ResumeTiming();
  }
  state.counters["lines"] = double(lines);
  state.SetItemsProcessed(state.iterations() * kTyped);
}

void BM_TextEditTyping(benchmark::State& state) {
  TextWorld world;
  const Rect frame{0, 0, kHeight, kBoxWidth};
  SInt16 lines = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TEHandle te = TENew(&frame, &frame);
    if (!te) Fail("no TextEdit record");
    const std::string& text = LongText();
    TESetText(text.data(), SInt32(text.size()), te);
    (*te)->inPort = nullptr;  // no redrawing: the text object draws nothing either
    TESetSelect(kLongText / 2, kLongText / 2, te);
    state.ResumeTiming();
    for (int i = 0; i < kTyped; ++i) TEKey(SInt16('a' + i % 26), te);
    state.PauseTiming();
    lines = (*te)->nLines;
    TEDispose(te);
    state.ResumeTiming();
  }
  state.counters["lines"] = double(lines);
  state.SetItemsProcessed(state.iterations() * kTyped);
}

void BM_TextObjectRecordInsertion(benchmark::State& state) {
  TextWorld world;
  const Rect frame{0, 0, kHeight, kBoxWidth};
  const std::string& bytes = LongText();
  const std::u16string text(bytes.begin(), bytes.end());
  MLTEText t;
  SInt32 lines = 0;
  for (auto _ : state) {
    state.PauseTiming();
    MLTEInitText(&t, &frame, nullptr, kMLTECreateMultiLine | kMLTECreateEnterable | 0x80000);
    MLTESetText(&t, text.size() * 2, reinterpret_cast<const UniChar*>(text.data()), false);
    state.ResumeTiming();
    for (int i = 0; i < kTyped; ++i) {
      const UniChar c = UniChar('a' + i % 26);
      MLTESetSelection(&t, kLongText / 2 + i, kLongText / 2 + i);
      MLTESetText(&t, 2, &c, true);
    }
    state.PauseTiming();
    lines = MLTEGetLineCount(&t);
    MLTEDisposeText(&t);
    state.ResumeTiming();
  }
  state.counters["lines"] = double(lines);
  state.SetItemsProcessed(state.iterations() * kTyped);
}

void BM_TextObjectMeasureShortStrings(benchmark::State& state) {
  TextWorld world;
  const Rect frame{0, 0, 20, kBoxWidth};
  MLTEText t;
  MLTEInitText(&t, &frame, nullptr, kMLTECreateEnterable);
  std::vector<std::u16string> words;
  std::u16string word;
  for (char c : Paragraph()) {
    if (c != ' ') {
      word.push_back(char16_t(c));
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  constexpr int kStrings = 10000;
  SInt64 total = 0;
  for (auto _ : state) {
    for (int i = 0; i < kStrings; ++i) {
      const std::u16string& s = words[size_t(i) % words.size()];
      SInt32 width = 0, height = 0;
      MLTEMeasure(&t, &width, &height, reinterpret_cast<const UniChar*>(s.data()),
                  UInt32(s.size()));
      total += width;
    }
  }
  benchmark::DoNotOptimize(total);
  state.SetItemsProcessed(state.iterations() * kStrings);
  MLTEDisposeText(&t);
}

// --- 10,000 short labels in boxes, shortened with "..." when too wide.

constexpr int kLabels = 10000;
constexpr SInt16 kLabelBoxWidth = 80;
constexpr SInt16 kLabelBoxHeight = 16;

// One to three of the paragraph's words in turn.
const std::vector<std::string>& Labels() {
  static const std::vector<std::string> labels = [] {
    std::vector<std::string> words;
    std::string word;
    for (char c : Paragraph()) {
      if (c != ' ') {
        word.push_back(c);
      } else if (!word.empty()) {
        words.push_back(word);
        word.clear();
      }
    }
    std::vector<std::string> all;
    size_t next = 0;
    for (int i = 0; i < kLabels; ++i) {
      std::string label;
      for (int k = 0; k <= i % 3; ++k) {
        if (!label.empty()) label.push_back(' ');
        label += words[next++ % words.size()];
      }
      all.push_back(label);
    }
    return all;
  }();
  return labels;
}

void NoHost(SInt32, HostParamBlock* block) { block->error = -1; }

// The framework started with the shared frames, the labels as strings.
struct StartedBoxes {
  std::vector<VText> labels;
  bool started = false;
  StartedBoxes() {
    started = InitFramework(&NoHost, 0) == noErr;
    if (!started) return;
    CreateSharedTextFrames();
    for (const std::string& label : Labels()) {
      VText text;
      text.FromCString(label.c_str(), kCharSetMacRoman);
      labels.push_back(text);
    }
  }
  ~StartedBoxes() {
    if (!started) return;
    labels.clear();
    DisposeSharedTextFrames();
    TermFramework();
  }
};

void BM_StyledTextBoxes(benchmark::State& state) {
  TextWorld world;
  StartedBoxes boxes;
  if (!boxes.started) Fail("no framework");
  SInt64 total = 0;
  for (auto _ : state) {
    for (int i = 0; i < kLabels; ++i) {
      const VText& label = boxes.labels[size_t(i)];
      const VRect box(10, 10 + (i % 40) * kLabelBoxHeight, kLabelBoxWidth, kLabelBoxHeight);
      SInt32 width = 0, height = 0;
      MeasureStyledTextBox(nullptr, label, kBoxJustifyLeft, box, true, &width, &height, false,
                           false);
      DrawStyledTextBox(nullptr, label, kBoxJustifyLeft, kBoxAlignTop, box, true, false, false,
                        nullptr, false);
      total += width;
    }
  }
  benchmark::DoNotOptimize(total);
  state.counters["width"] = double(total) / double(state.iterations());
  state.SetItemsProcessed(state.iterations() * kLabels);
}

// The label's bytes that fit the width, with "..." after them when the
// whole does not: the most characters that fit beside it, at least one.
SInt32 PlatformFitting(const std::string& label, SInt32 width, std::string& shown) {
  const SInt32 whole = TextWidth(label.data(), 0, SInt16(label.size()));
  if (whole <= width) {
    shown = label;
    return whole;
  }
  const SInt32 available = width - TextWidth("...", 0, 3);
  SInt32 fits = 0, tooWide = SInt32(label.size()) + 1;
  while (tooWide - fits > 1) {
    const SInt32 middle = (fits + tooWide) / 2;
    if (TextWidth(label.data(), 0, SInt16(middle)) > available)
      tooWide = middle;
    else
      fits = middle;
  }
  shown.assign(label, 0, size_t(fits > 0 ? fits : 1));
  shown += "...";
  return TextWidth(shown.data(), 0, SInt16(shown.size()));
}

void BM_PlatformTextLabels(benchmark::State& state) {
  TextWorld world;
  const std::vector<std::string>& labels = Labels();
  FontInfo info{};
  GetFontInfo(&info);
  SInt64 total = 0, shortened = 0;
  std::string shown;
  for (auto _ : state) {
    for (int i = 0; i < kLabels; ++i) {
      const std::string& label = labels[size_t(i)];
      total += PlatformFitting(label, kLabelBoxWidth, shown);
      shortened += shown.size() != label.size();
      (void)PlatformFitting(label, kLabelBoxWidth, shown);
      MoveTo(10, SInt16(10 + (i % 40) * kLabelBoxHeight + info.ascent));
      DrawText(shown.data(), 0, SInt16(shown.size()));
    }
  }
  benchmark::DoNotOptimize(total);
  state.counters["width"] = double(total) / double(state.iterations());
  state.counters["shortened"] = double(shortened) / double(state.iterations()) / kLabels;
  state.SetItemsProcessed(state.iterations() * kLabels);
}

}  // namespace

BENCHMARK(BM_OursDrawString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoShowText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeTypeBlit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursMeasureTextLines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OursDrawTextInBox)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextObjectTyping)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextEditTyping)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextObjectRecordInsertion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextObjectMeasureShortStrings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyledTextBoxes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlatformTextLabels)->Unit(benchmark::kMillisecond);
