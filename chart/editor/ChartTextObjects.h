// Text blocks (kind 1): a rectangle of styled text in a TextEdit record,
// with an optional frame and field references; drawn plain, zoomed through
// a picture, rotated through the object's image cache, and for print or
// picture output between the text comments. The record's rectangles follow
// the block's bounds at 100 %.
#pragma once

#include "chart/base/ChartGeometryTypes.h"
#include "chart/editor/ChartFieldRefs.h"
#include "chart/editor/ChartOffscreenImage.h"
#include "platform/MacTypes.h"
#include "platform/draw/TextEdit.h"

struct ChartArea;

// Kind 1 over textRecord (which the object then owns; disposed when the
// object cannot be made, *object nil).
[[nodiscard]] OSErr NewTextObject(ChartArea* area, TEHandle textRecord, const ChartDocRect& rect,
                                  Handle* object);
void DisposeTextData(ChartArea* area, Handle object);
// Error 63 when the record cannot be copied; on any failure the copy keeps
// the source's handles and nothing made is kept.
[[nodiscard]] OSErr DuplicateTextData(ChartArea* area, Handle copy);
inline constexpr OSErr kChartTextCopyFailed = 63;
TEHandle CopyTextEdit(ChartArea* area, TEHandle source);
SInt16 SetTextObjectBounds(ChartArea* area, const ChartDocRect& rect, Handle object);
void FitTextObjectHeight(ChartArea* area, Handle object);
void SyncTextObjectRects(ChartArea* area, Handle object);
void ScaleTextObject(ChartArea* area, SInt32 originX, SInt32 originY, Fixed scaleX, Fixed scaleY,
                     Handle object);
bool SetTextBeingEdited(ChartArea* area, bool editing, Handle object);
bool IsEditableText(Handle object);
// A block's record and reference list for the edits of
// chart/editor/ChartFieldRefs.h, and the list stored back after an edit
// (which may free it or make one).
ChartTextParts TextObjectParts(Handle object);
void StoreTextObjectParts(const ChartTextParts& parts, Handle object);
void DrawTextObject(ChartArea* area, Handle object);
void DrawTextFrame(ChartArea* area, Handle object);
void DrawTextEdit(ChartArea* area, const Rect& rect, TEHandle textRecord);
// Whether the text has one style as the print path reads it.
bool IsSingleStyledText(TEHandle textRecord);
bool RenderTextForRotation(ChartArea* area, Handle object, SInt16 depth,
                           ChartOffscreenImage* image);
