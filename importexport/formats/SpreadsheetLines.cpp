/*
 * Reads lines as length-prefixed strings or whole, compares them with key words, peeks at the
 * document's end and hands cell texts to columns. The engine's stream position is the shared
 * state: the peek puts it back, while the line readers leave it after what they read. A whole-line
 * read begins with the short read and goes back to measure and reread only when that one fills all
 * 255 characters.
 */
#include "importexport/formats/SpreadsheetLines.h"

#include <algorithm>
#include <cstring>

#include "framework/system/VStream.h"
#include "importexport/IE.h"
#include "importexport/IE_Field.h"
#include "platform/Memory.h"
#include "platform/TextUtils.h"

namespace {

constexpr UInt8 kSpreadsheetReturn[4] = {13, 0, 0, 0};

// Steps over what is left of a line, its carriage return included.
void SkipSpreadsheetLineRest(IE* engine) {
  SInt32 start = 0;
  SInt32 length = 0;
  SInt16 ending = 0;
  (void)engine->MeasureToken(&start, &length, &ending, 0x7FFFFFFF, kSpreadsheetReturn, nullptr);
}

}  // namespace

bool ReadSpreadsheetLine(IE* engine, Str255 line) {
  SInt32 length = 0;
  line[0] = 0;
  const bool more = engine->ReadLine(line + 1, &length, 255);
  line[0] = UInt8(length < 0 ? 0 : length > 255 ? 255 : length);
  // A last line without a carriage return still counts, since its text alone makes the result
  // true; an empty line in mid-document is told from the end by `more`.
  return more || line[0] != 0;
}

std::string SpreadsheetLastLine(IE* engine) {
  VStream* in = engine->inputStream;
  const SInt32 start = in->GetPos();
  const SInt32 size = in->GetSize();
  UInt8 tail[64];
  SInt32 n = std::min<SInt32>(size, SInt32(sizeof tail));
  std::string last;
  if (n > 0 && in->SetPos(size - n) == 0 && in->GetData(tail, &n) == 0) {
    // For a tail ending in "K4", 13, "E", 13, end steps back over the final 13, begin stops right
    // after the earlier one, and the result is "E". A last line longer than the tail yields just
    // its final part.
    SInt32 end = n;
    while (end > 0 && (tail[end - 1] == 13 || tail[end - 1] == 10 || tail[end - 1] == 0x1A ||
                       tail[end - 1] == ' '))
      --end;
    SInt32 begin = end;
    while (begin > 0 && tail[begin - 1] != 13 && tail[begin - 1] != 10) --begin;
    last.assign(reinterpret_cast<const char*>(tail + begin), size_t(end - begin));
  }
  in->SetPos(start);
  return last;
}

void AcceptLineFeedLines(IE* engine) {
  if (engine->EndsLinesWithLineFeeds()) engine->UseLineFeedLines();
}

bool SpreadsheetLineIs(ConstStr255Param line, const char* word) {
  const SInt16 n = SInt16(std::strlen(word));
  return CompareText(line + 1, word, line[0], n, nullptr) == 0;
}

bool SpreadsheetLineStartsWith(ConstStr255Param line, const char* word) {
  const SInt16 n = SInt16(std::strlen(word));
  // The length test comes first: "ID" against "ID;" fails on 2 >= 3, before bytes past the line's
  // end are compared.
  return line[0] >= n && CompareText(line + 1, word, n, n, nullptr) == 0;
}

bool ReadWholeSpreadsheetLine(IE* engine, std::string* line, SInt32 longest, bool* cut) {
  *cut = false;
  const SInt32 start = engine->inputStream->GetPos();
  Str255 first;
  if (!ReadSpreadsheetLine(engine, first)) return false;
  line->assign(reinterpret_cast<const char*>(first + 1), first[0]);
  if (first[0] < 255) return true;
  // 255 characters may be the whole line or its beginning: measure it from
  // its start and read it again whole.
  engine->inputStream->SetPos(start);
  SInt32 at = 0;
  SInt32 length = 0;
  SInt16 ending = 0;
  (void)engine->MeasureToken(&at, &length, &ending, longest, kSpreadsheetReturn, nullptr);
  engine->inputStream->SetPos(start);
  line->resize(size_t(length));
  auto* bytes = reinterpret_cast<UInt8*>(line->data());
  if (!engine->ReadLongValue(bytes, length)) return true;
  // The conversion works in place and returns the new length, which can differ from the measured
  // one.
  if (engine->ConvertsFromWindowsLatin())
    line->resize(size_t(engine->ConvertLongValue(bytes, length)));
  *cut = ending == kIEEndedOnMax;
  SkipSpreadsheetLineRest(engine);
  return true;
}

void StoreSpreadsheetText(IE_Field* column, SInt32 element, const std::string& text, bool asAlpha) {
  // A length byte stops at 255; a size of 256 would wrap to 0.
  if (text.size() <= 255) {
    Str255 value;
    value[0] = UInt8(text.size());
    std::memcpy(value + 1, text.data(), text.size());
    (void)column->StoreText(value, element, asAlpha);
    return;
  }
  Handle handle = nullptr;
  if (PtrToHand(text.data(), &handle, Size(text.size())) != noErr) return;
  if (!column->StoreHandle(handle, SInt32(text.size()), element, asAlpha)) DisposeHandle(handle);
}
