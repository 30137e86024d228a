// A picture of a list of drawing objects, as the clipboard, the picture
// queries and the picture-field save hand it out: recorded at 100 % with
// the standard picture comments, its frame either the objects' ink (the
// bounding box of what they paint) or their bounds inset by 5 pixels.
#pragma once

#include "platform/MacTypes.h"
#include "platform/draw/Pictures.h"

struct ChartArea;

// 0 with *picture the caller's, or 8 (no picture; *picture nil). An empty
// list gives a 1 x 1 picture that draws nothing. The area's origin, zoom,
// clip and flags come back as they were.
[[nodiscard]] OSErr RecordObjectsPicture(ChartArea* area, Handle list, PicHandle* picture,
                                         bool trimToInk);
