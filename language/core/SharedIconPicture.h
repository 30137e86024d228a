// The picture of an icon of the program-wide icon list (IconCache.h), for
// the debugger's and the editors' views that show icons as picture values.
#pragma once

#include "platform/MacTypes.h"

class VPictData;

namespace language {

// Puts a picture of the colour icon of that id, at its own size, into the
// holder (which owns it from then on) and answers the icon's position in
// the icon list, made on first use; negative, the holder unchanged, when the
// icon cannot be had. With memory short for the picture the position is
// answered and the holder stays unchanged.
SInt32 GetSharedIconPicture(VPictData* holder, SInt16 iconId);

}  // namespace language
