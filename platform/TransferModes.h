// Transfer modes: how drawn pixels combine with those already there. Source
// modes (copies, text): 0-7; pattern modes (the pen, fills): 8-15;
// arithmetic modes 32-39 work on each colour component. Kept below the
// drawing layer so that what only names a mode (picture recording) need not
// see the drawing layer's records.
#pragma once

#include "platform/MacTypes.h"

enum : SInt16 {
  srcCopy = 0,
  srcOr = 1,
  srcXor = 2,
  srcBic = 3,
  notSrcCopy = 4,
  notSrcOr = 5,
  notSrcXor = 6,
  notSrcBic = 7,
  patCopy = 8,
  patOr = 9,
  patXor = 10,
  patBic = 11,
  notPatCopy = 12,
  notPatOr = 13,
  notPatXor = 14,
  notPatBic = 15,
  blend = 32,
  addPin = 33,
  addOver = 34,
  subPin = 35,
  transparent = 36,
  addMax = 37,
  subOver = 38,
  adMin = 39,
  grayishTextOr = 49,
  hilite = 50,
  ditherCopy = 64,
};
