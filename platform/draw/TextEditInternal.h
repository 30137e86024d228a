// What the monostyled and the styled halves of TextEdit share: the one line
// layout and drawing of TextEdit.cpp, and the style runs of
// StyledTextEdit.cpp that the layout measures and draws by. Not for use
// outside platform/draw.
#pragma once

#include "platform/draw/TextEdit.h"

namespace platform::te {

// -- TextEdit.cpp --
// Line starts (and, for a styled record, line heights) after a change.
void CalcLines(TERec& te);
// Erases the view and draws everything again.
void Redraw(TERec& te);
// Selects [start, end) (character boundaries), scrolling when auto-view.
void SetSelection(TERec& te, SInt32 start, SInt32 end);
// Replaces [from, to) by the bytes and redraws, the caret after them.
void ReplaceRange(TERec& te, SInt32 from, SInt32 to, const UInt8* bytes, SInt32 count);
// Moves the destination so the selection's end shows (auto-view only);
// whether it moved.
bool ScrollToSelection(TERec& te);
SInt32 LineOf(const TERec& te, SInt32 offset);
SInt32 LineTop(const TERec& te, SInt32 line);
SInt32 LineHeight(const TERec& te, SInt32 line);

// -- StyledTextEdit.cpp (each does nothing for a monostyled record) --
// The width of [from, from + count), each run in its style.
SInt32 StyledWidth(const TERec& te, SInt32 from, SInt32 count);
// The runs after [from, to) was replaced by count bytes, which take the
// style typing would take.
void ReplaceRuns(TERec& te, SInt32 from, SInt32 to, SInt32 count);
// The heights and ascents of the lines from the runs on each.
void LineMetrics(TERec& te);
// Draws [from, to) of a line from the pen's place, run by run.
void DrawRuns(const TERec& te, SInt32 from, SInt32 to);
// The selection moved: the null style is forgotten.
void SelectionMoved(TERec& te);
void DisposeStyles(TERec& te);
// TECopy: keeps the selection's style scrap with the TextEdit scrap (none
// for a monostyled record).
void KeepScrapStyles(const TERec* te);
// TEToScrap / TEFromScrap of the 'styl' flavour beside 'TEXT'.
OSErr StylesToClipboard();
void StylesFromClipboard();
void ResetScrapStyles();

}  // namespace platform::te
