// A text is cut into runs by whether the family's byte table holds each
// character: the byte runs keep every existing picture, golden and width
// exactly as they were, and only what bytes cannot say takes the comment.
#include "platform/draw/UnicodeText.h"

#include <algorithm>
#include <vector>

#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/TextEncoding.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/Glyphs.h"
#include "platform/draw/PortState.h"
#include "platform/draw/TextMetrics.h"

namespace {

// Draws and measures UTF-16 text in the current port. The pen links the runs: each starts where
// the one before left it, so they must be drawn in text order. DrawUnicodeText sorts units with
// FamilyByteForUnit and passes them to DrawUnicodeByteRun or DrawUnicodeCommentRun; the latter
// packs its units with NewUnicodeTextComment, whose layout ReadUnicodeTextComment undoes. Widths,
// positions and the pen's move over a comment run all come from UnicodeTextAdvance.
struct UnicodePortText {
  SInt16 font = 0, size = 0;
  Style face = 0;
};
// Without a port all three values are 0, so measuring still goes ahead with those.
UnicodePortText CurrentUnicodePortText() {
  GrafPtr port = nullptr;
  GetPort(&port);
  if (!port) return {};
  return {GetPortTextFont(port), GetPortTextSize(port), GetPortTextFace(port)};
}

// The byte that stands for the unit in the family, when one does exactly.
bool FamilyByteForUnit(SInt16 family, UniChar c, UInt8* byte) {
  // Refusing both surrogate halves keeps a pair together in one comment run.
  if (family == kMenuSymbolFamily || (c >= 0xD800 && c <= 0xDFFF)) return false;
  // The byte must also map back to the same unit, since a family's table may give that byte
  // another character.
  return UnicodeToMacRoman(c, byte) && platform::FamilyByteToUnicode(family, *byte) == c;
}

void DrawUnicodeByteRun(const std::vector<UInt8>& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    // DrawText takes a 16-bit count: 40000 bytes go as 32767, then 7233.
    const auto n = SInt16(std::min<size_t>(bytes.size() - done, 32767));
    DrawText(bytes.data() + done, 0, n);
    done += size_t(n);
  }
}

void DrawUnicodeCommentRun(const UniChar* text, SInt32 count) {
  const UnicodePortText t = CurrentUnicodePortText();
  for (SInt32 done = 0; done < count;) {
    // The limit is 16381 units, which makes 32766 bytes with the place and so fits the SInt16 size
    // passed below.
    SInt32 n = std::min(count - done, kUnicodeTextCommentUnits);
    // A pair is never cut between two comments.
    if (done + n < count && text[done + n - 1] >= 0xD800 && text[done + n - 1] <= 0xDBFF) --n;
    Point pen{0, 0};
    GetPen(&pen);
    // Measured before the bottleneck runs: a custom one may change the port.
    const SInt32 width = platform::draw::UnicodeTextAdvance(t.font, t.size, t.face, text + done, n);
    if (Handle data = platform::draw::NewUnicodeTextComment(pen, text + done, n)) {
      platform::draw::CurrentProcs().commentProc(kUnicodeTextComment, SInt16(GetHandleSize(data)),
                                                 data);
      DisposeHandle(data);
    }
    // The move starts from the saved pen and happens even when no handle could be made, so later
    // text keeps its place.
    MoveTo(SInt16(std::clamp<SInt32>(pen.h + width, -32768, 32767)), pen.v);
    done += n;
  }
}

}  // namespace

void DrawUnicodeText(const UniChar* text, SInt32 count) {
  GrafPtr port = nullptr;
  GetPort(&port);
  if (!port || !text || count < 1) return;
  const SInt16 family = GetPortTextFont(port);
  std::vector<UInt8> bytes;
  SInt32 i = 0;
  while (i < count) {
    UInt8 byte = 0;
    if (FamilyByteForUnit(family, text[i], &byte)) {
      bytes.push_back(byte);
      ++i;
      continue;
    }
    // Pending bytes go first, to bring the pen to this run's start: "Ab Σφж z" can draw as "Ab ",
    // Σφж, " z".
    DrawUnicodeByteRun(bytes);
    bytes.clear();
    SInt32 end = i;
    while (end < count && !FamilyByteForUnit(family, text[end], &byte)) ++end;
    DrawUnicodeCommentRun(text + i, end - i);
    i = end;
  }
  DrawUnicodeByteRun(bytes);
}

SInt32 UnicodeTextWidth(const UniChar* text, SInt32 count) {
  if (!text || count < 1) return 0;
  const UnicodePortText t = CurrentUnicodePortText();
  return platform::draw::UnicodeTextAdvance(t.font, t.size, t.face, text, count);
}

void MeasureUnicodeText(const UniChar* text, SInt32 count, SInt32* positions) {
  if (!positions) return;
  positions[0] = 0;
  if (!text || count < 1) return;
  const UnicodePortText t = CurrentUnicodePortText();
  SInt32 at = 0;
  for (SInt32 i = 0; i < count;) {
    // A lone surrogate fails this test and is measured as one unit.
    const bool pair = text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < count &&
                      text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
    const SInt32 units = pair ? 2 : 1;
    at += platform::draw::UnicodeTextAdvance(t.font, t.size, t.face, text + i, units);
    // Both units of a pair get the same total: advances 7, 12, 7 for a, pair, b give 0, 7, 19, 19,
    // 26.
    for (SInt32 k = 1; k <= units; ++k) positions[i + k] = at;
    i += units;
  }
}

namespace platform::draw {

// The caller owns the handle and must dispose of it.
Handle NewUnicodeTextComment(Point at, const UniChar* text, SInt32 count) {
  if (!text || count < 1 || count > kUnicodeTextCommentUnits) return nullptr;
  Handle data = NewHandle(Size(4 + 2 * count));
  if (!data) return nullptr;
  auto* p = reinterpret_cast<UInt8*>(*data);
  WriteBE16(p, UInt16(at.v));
  WriteBE16(p + 2, UInt16(at.h));
  for (SInt32 i = 0; i < count; ++i) WriteBE16(p + 4 + 2 * i, text[i]);
  return data;
}

// Either output may be null, and a refusal leaves both untouched; size 4 gives empty text.
bool ReadUnicodeTextComment(const void* data, SInt32 size, Point* at, std::u16string* text) {
  if (!data || size < 4 || (size & 1) != 0) return false;
  const auto* p = static_cast<const UInt8*>(data);
  if (at) *at = Point{SInt16(ReadBE16(p)), SInt16(ReadBE16(p + 2))};
  if (text) {
    text->resize(size_t(size - 4) / 2);
    for (size_t i = 0; i < text->size(); ++i) (*text)[i] = char16_t(ReadBE16(p + 4 + 2 * i));
  }
  return true;
}

std::string UnicodeTextToUtf8(const std::u16string& text) {
  // The upper bound keeps three times the length within SInt32.
  if (text.empty() || text.size() > 0x10000000) return {};
  // Three bytes a unit is the worst case, as a pair takes four for two units.
  std::string out(text.size() * 3, '\0');
  SInt32 consumed = 0, produced = 0;
  EncodeUTF8(reinterpret_cast<const UniChar*>(text.data()), SInt32(text.size()), &consumed,
             reinterpret_cast<UInt8*>(out.data()), SInt32(out.size()), &produced);
  out.resize(size_t(produced));
  return out;
}

}  // namespace platform::draw
