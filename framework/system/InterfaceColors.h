// The interface colour set: the colours that the appearance handlers, the
// picture and icon calls and the embossing draw with. They hold their start-
// up values here until the drawing utilities take them over (installing the
// look colours changes some of them); this is the one place that keeps them.
#pragma once

#include "platform/MacTypes.h"

struct InterfaceColorSet {
  RGBColor white = {0xFFFF, 0xFFFF, 0xFFFF};
  RGBColor shadow = {0x8888, 0x8888, 0x8888};
  RGBColor face = {0xDDDD, 0xDDDD, 0xDDDD};
  RGBColor highlight = {0xFFFF, 0xFFFF, 0xFFFF};
  RGBColor light = {0xFFFF, 0xFFFF, 0xFFFF};
  RGBColor midShadow = {0xAAAA, 0xAAAA, 0xAAAA};
  RGBColor text = {0, 0, 0};
  RGBColor foreground = {0, 0, 0};
};

// The program's set, read and changed in place.
InterfaceColorSet& InterfaceColors();
// Puts back the start-up values (tests, and the end of the look colours).
void ResetInterfaceColors();
