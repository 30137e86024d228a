/*
 * Lets a throwaway entry TextEdit record break the text and reads the line count off it; the two
 * optional results follow from the record's line height. They are zeroed first, so each early
 * return leaves them 0. The port's clip is put back at the end.
 */
#include "forms/entry/ui/EntryTextLines.h"

#include <algorithm>

#include "forms/entry/ui/EntryFilterTextEdit.h"
#include "platform/draw/Regions.h"
#include "platform/draw/TextEdit.h"

SInt16 MeasureTextLines(const UInt8* text, SInt32 length, const Rect& rect, SInt16 font,
                        SInt16 size, Style face, SInt16 scrollAmount, SInt16* firstVisibleLine,
                        SInt16* excessLines) {
  if (firstVisibleLine != nullptr) *firstVisibleLine = 0;
  if (excessLines != nullptr) *excessLines = 0;
  GrafPtr port = nullptr;
  GetPort(&port);
  if (text == nullptr || length <= 0 || port == nullptr) return 0;
  // Laying out never draws, but the record is made in the port with the
  // clip wide open, as the entry's own records are.
  RgnHandle saved = NewRgn();
  if (saved == nullptr) return 0;
  GetClip(saved);
  Rect everything = {-32767, -32767, 32767, 32767};
  ClipRect(&everything);
  SInt16 lines = 0;
  if (TEHandle te = forms::NewEntryTE(&rect, font, size, face, 0)) {
    TESetText(text, length, te);
    TECalText(te);
    lines = (*te)->nLines;
    const SInt16 lineHeight = (*te)->lineHeight;
    if (lineHeight > 0) {
      const SInt32 shown = (rect.bottom - rect.top) / lineHeight;
      // Three lines in a rectangle that shows two give 3 - 2 + 1 = 2. A text that just fills the
      // rectangle therefore still gives 1.
      if (excessLines != nullptr) *excessLines = SInt16(std::max<SInt32>(0, lines - shown + 1));
      if (firstVisibleLine != nullptr) *firstVisibleLine = SInt16(scrollAmount / lineHeight);
    }
    TEDispose(te);
  }
  SetClip(saved);
  DisposeRgn(saved);
  return lines;
}
