// The host's value and text conversions: a value as text through the
// display formats (47), text as a value (61), two texts compared (60), and
// text between the Mac and Windows character sets and UTF-16 (424), and a
// text wrapped in a rectangle of the current port, drawn (534) or measured
// (538), the text being a handle in textPointer of which textLength bytes,
// at most the handle's size, are used.
//
// `text2` (variableName) carries a length-prefixed text of at most 80
// characters for 47 and 61. 424 reads and writes strings by address: every
// destination takes at most 255 characters (127 UTF-16 characters in mode
// 1), and a handle made for Windows text at most 32,000 bytes.
#pragma once

#include <functional>

#include "framework/system/HostCallback.h"

namespace plugins {

void RegisterConversionSelectors(
    const std::function<void(SInt32, std::function<void(HostParamBlock*)>)>& add);

}  // namespace plugins
