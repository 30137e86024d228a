// Creation of strings by class code: how stored strings come back to life (a
// reader takes the class code from the stream, asks for an empty string of
// that class and lets it read itself).
#pragma once

#include "framework/core/VString.h"

// A new empty, not-null string of class code 1-6 (VStr<255>, VText,
// VMacStr<255>, VMacText, VAnsiStr<255>, VAnsiText), owned by the caller; null
// for any other code.
VString* NewStringOfClass(SInt32 classCode);
