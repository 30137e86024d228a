// Reading the records of the small display controls built by bars ('XTXT',
// 'XKLI', 'XICO'), whose label field sits at offset 22, after a word the
// controls do not read, unlike the control record head of VControl.h.
#pragma once

#include <vector>

#include "framework/core/VString.h"
#include "platform/MacTypes.h"

class VResourceFile;

// The look's background and frame boxes the text box and the icon control
// draw over their whole frame.
constexpr SInt32 kBoxDisplayBackground = 0;
constexpr SInt32 kBoxDisplayFrame = 17;

// The offset and size of the label field of 'XKLI' and 'XICO'.
constexpr SInt32 kSmallControlLabelOffset = 22;
constexpr SInt32 kSmallControlLabelSize = 32;

// The bytes of record (type, id) of the file. False, with bytes empty, when
// there is none or it is shorter than minimumSize: such a record counts as
// missing.
bool ReadSmallControlRecord(VResourceFile* file, ResType type, SInt16 id, SInt32 minimumSize,
                            std::vector<UInt8>& bytes);
// The label of a 32-byte length-prefixed field (at most 31 characters),
// resolved as a string reference through the file.
void ResolveSmallControlLabel(VResourceFile* file, const UInt8* field, VString& out);
