// The chart module's TextEdit calls. One styled record may draw into several
// ports (the area's window, an offscreen world, a printing port), and some
// edits must change a record without drawing, so every call goes through a
// wrapper that
// - points the record at the current port for the call and puts its own
//   port back after it (`inPort` is the same before and after);
// - with whole-text mode, selects the whole text and restores the user's
//   selection afterwards;
// - with invisible mode (a false draw flag), moves the destination and view
//   rectangles far outside any port for the call, keeping the destination's
//   width so the line breaks do not change.
// Every wrapper takes the area first (only passed along) and the handle
// last; a nil handle does nothing.
#pragma once

#include "platform/MacTypes.h"
#include "platform/draw/TextEdit.h"

struct ChartArea;

// What one wrapped call saved.
struct ChartTESavedState {
  GrafPtr inPort = nullptr;
  bool whole = false;
  SInt16 selStart = 0;
  SInt16 selEnd = 0;
  bool invisible = false;
  Rect destRect{0, 0, 0, 0};
  Rect viewRect{0, 0, 0, 0};
};

// The preparation every wrapper makes, and its undoing in the reverse
// order (selection, rectangles, port).
void ChartTEPrepare(TEHandle te, bool whole, bool invisible, ChartTESavedState* saved);
void ChartTERestore(TEHandle te, const ChartTESavedState& saved);

bool ChartTEContinuousStyle(ChartArea* area, bool whole, SInt16* mode, TextStyle* style,
                            TEHandle te);
// A new style scrap the caller owns.
StScrpHandle ChartTEGetStyleScrap(ChartArea* area, bool whole, TEHandle te);
void ChartTECopy(ChartArea* area, bool whole, TEHandle te);
void ChartTECut(ChartArea* area, bool draw, TEHandle te);
void ChartTEDelete(ChartArea* area, bool whole, bool draw, TEHandle te);
// Nothing at all when length <= 0.
void ChartTEInsert(ChartArea* area, bool draw, const void* text, SInt32 length, TEHandle te);
void ChartTEStyleInsert(ChartArea* area, bool draw, const void* text, SInt32 length,
                        StScrpHandle styles, TEHandle te);
void ChartTEStylePaste(ChartArea* area, bool draw, TEHandle te);
// 0 (default) is stored as flush left (-2); ChartTEGetAlignment reports it as 0.
void ChartTESetAlignment(ChartArea* area, bool draw, SInt16 alignment, TEHandle te);
SInt16 ChartTEGetAlignment(ChartArea* area, TEHandle te);
void ChartTESetSelect(ChartArea* area, bool draw, SInt32 start, SInt32 end, TEHandle te);
// Sets the faces of `mask` (bold, italic, underline, outline, shadow: 31)
// on the selection as `face` holds them; faces outside the mask stay.
void ChartTESetFace(ChartArea* area, bool draw, Style mask, Style face, TEHandle te);
void ChartTESetStyle(ChartArea* area, bool draw, SInt16 mode, const TextStyle* style, TEHandle te);
// A scrap of one run: its font, size, colour and face on start..min(end,
// length), the selection kept. Several runs: TEUseStyleScrap.
void ChartTEUseStyleScrap(ChartArea* area, bool draw, SInt32 start, SInt32 end, StScrpHandle styles,
                          TEHandle te);
void ChartTESetRangeStyle(ChartArea* area, bool draw, SInt32 start, SInt32 end,
                          const TextStyle* style, Style face, TEHandle te);

// Calls that only need the port.
void ChartTEGetStyle(ChartArea* area, SInt32 offset, TextStyle* style, SInt16* lineHeight,
                     SInt16* ascent, TEHandle te);
// --- texted: lines numbered from 1, as the toolbox numbers them ---
// Lines startLine..endLine (1-based; clamped to the record's lines).
SInt32 ChartTEGetHeight(ChartArea* area, SInt32 endLine, SInt32 startLine, TEHandle te);
// --- end texted ---
TEStyleHandle ChartTEGetStyleHandle(ChartArea* area, TEHandle te);
CharsHandle ChartTEGetText(ChartArea* area, TEHandle te);
// The point of offset, vertical in the high half.
SInt32 ChartTEGetPoint(ChartArea* area, SInt16 offset, TEHandle te);
void ChartTEUpdate(ChartArea* area, const Rect* update, TEHandle te);
void ChartTECalText(ChartArea* area, TEHandle te);
void ChartTEClick(ChartArea* area, Point pt, bool extend, TEHandle te);
void ChartTEKey(ChartArea* area, SInt16 key, TEHandle te);
void ChartTEIdle(ChartArea* area, TEHandle te);
void ChartTEActivate(ChartArea* area, bool activate, TEHandle te);

// A styled record for the current port; its inPort is nil until a wrapper
// draws it.
TEHandle ChartTEStyleNew(ChartArea* area, const Rect* destRect, const Rect* viewRect);
// TEDispose in the current port and *te nil; nil does nothing.
void ChartTEDispose(ChartArea* area, TEHandle* te);
