// Picture objects (kind 2): an own picture, or one that stands for a field's
// or a publication's picture and shows a label while the area is designed;
// drawn plain, rotated through the object's image cache, and for print or
// picture output with the rotation comments, which rectangles, arcs and
// rotated images share.
#pragma once

#include "chart/base/ChartGeometryTypes.h"
#include "chart/editor/ChartOffscreenImage.h"
#include "platform/MacTypes.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/QuickDraw.h"

struct ChartArea;

// Kind 2 over picture (which the object then owns; killed when the object
// cannot be made, *object nil).
[[nodiscard]] OSErr NewPictureObject(ChartArea* area, PicHandle picture, const ChartDocRect& rect,
                                     Handle* object);
void DisposePictureData(ChartArea* area, Handle object);
// On a byte copy still sharing the source's handles: its own picture and
// image cache (a cache that cannot be copied leaves the copy's empty). A
// failed picture copy returns the error and leaves the copy's fields as
// they were.
[[nodiscard]] OSErr DuplicatePictureData(ChartArea* area, Handle copy);
void SetPictureField(ChartArea* area, SInt16 table, SInt16 field, Handle object);
void GetPictureField(ChartArea* area, SInt16* table, SInt16* field, Handle object);
bool IsPictureFieldBound(ChartArea* area, Handle object);
void DrawPictureObject(ChartArea* area, Handle object);
void DrawPictureContent(ChartArea* area, bool viaScratchPort, Handle object);
// The renderer of the rotated-image cache: the unrotated content at 100 %
// into a new image of the object's size (1 bit for a bound object).
bool RenderPictureForRotation(ChartArea* area, Handle object, SInt16 depth,
                              ChartOffscreenImage* image);
void DrawObjectLabel(ChartArea* area, ConstStr255Param text, const Rect& rect);
// RotateCenter (202) and RotateBegin (200) for a rotated object; *begun
// tells whether RotateEnd (201) must close them.
void EmitRotationComments(ChartArea* area, bool* begun, Handle object);
// (-angle) in 0..359.
SInt16 ClockwiseDegrees(ChartArea* area, SInt16 angle);
