// VPictureButtonInfoBlock: the description of a picture button (display
// kind 27) or picture pop-up menu (kind 17), read from the object's display
// format, and the grid arithmetic both kinds share.
//
// Format items, cut at the language's list separator (PictureButtonFormat.h):
//   button: columns; rows; picture reference; options; ticks
//   menu:   columns; rows; picture reference; horizontal margin;
//           vertical margin; options
// The picture reference is ":" and an id (the 'PICT' and 'MASK' of the
// language's resource files), "?" and an id (the structure's), or the name
// of a picture variable ("<>" naming an interprocess one). Items after the
// reference are read only when text follows it, and an empty or missing one
// keeps the field as it was: the options survive a shorter format, while
// the ticks are cleared at every reading.
//
// A grid is usable only with a picture of at least one pixel per cell on
// each axis and at least one column and one row: a description from a
// format or a variable may hold any number, and a grid that is not usable
// draws nothing and steps nothing. Cell arithmetic is done in 64 bits.
#pragma once

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"
#include "platform/draw/Pictures.h"

struct VariableProvider;

namespace forms {

// Picture button options (the `options` field).
enum : SInt32 {
  kPictureKeepSwitching = 0x01,  // while held, a new frame every 8 ticks
  kPictureWrapAround = 0x02,     // after the last frame the first, and back
  kPictureRollover = 0x10,       // a frame reserved for the mouse over it
  kPictureSwitchBack = 0x20,     // back to the first frame at release
  kPictureTransparent = 0x40,    // the form's background under each frame
  kPictureLastReserved = 0x80,   // the last frame is not stepped through
};

class VPictureButtonInfoBlock : public VObject {
 public:
  UInt8 parsed = 0;
  // Not the block's own: the variable's or the resource's handle.
  PicHandle picture = nullptr;
  Handle mask = nullptr;
  SInt32 horizontalMargin = 0;
  SInt32 verticalMargin = 0;
  SInt32 columns = 0;
  SInt32 rows = 0;
  SInt32 options = 0;
  SInt16 menuValue = 0;
  SInt32 ticks = 0;
  Str31 pictureVariable = {0};
};

// Reads the format into the block (a menu's items or a button's); picture,
// mask and ticks are cleared first. A variable reference is read through
// `provider` (null: the running process's tables).
void ParsePictureFormat(VPictureButtonInfoBlock* block, ConstStr255Param format, bool menu,
                        VariableProvider* provider);
// The picture again from the block's variable (nothing without one): the
// variable's picture handle, or none when it holds no picture.
void ReadPictureVariable(VPictureButtonInfoBlock* block, VariableProvider* provider);

// The frame of a picture handle moved to the origin; empty for none or a
// handle too short to hold one.
Rect PictureBounds(Handle picture);
// Whether the block's grid can be drawn and stepped (see the file comment).
bool HasUsableGrid(const VPictureButtonInfoBlock& block);
// The frames a click steps through: columns x rows, 2 for a single cell,
// one less with option 0x80, one less again with 0x10 when more than 2
// remain. 0 without a usable grid.
SInt32 PictureStepFrameCount(const VPictureButtonInfoBlock& block);
// The frames the animation cycles through: columns x rows, one less with
// 0x80, one less with 0x10, at least 1. 0 without a usable grid.
SInt32 PictureAnimationFrameCount(const VPictureButtonInfoBlock& block);

// Cell n (from 1, row by row) of `area` cut into columns x rows: each edge
// adds the remaining length divided by the cells still to place; a
// remainder of exactly one pixel on an axis is dropped. False (and *cell
// empty) for n outside 1 to columns x rows or a grid with a cell under one
// pixel.
bool PictureCellRect(const Rect& area, SInt32 columns, SInt32 rows, SInt64 n, Rect* cell);
// The number of the cell holding `point` by the same edges; `otherwise`
// outside the area or without a usable grid.
SInt32 CellAtPoint(const Rect& area, SInt32 columns, SInt32 rows, SInt32 otherwise, Point point);

}  // namespace forms
