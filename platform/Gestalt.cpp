/*
 * Looks a selector up first in a map of overrides, then in a fixed table. An override therefore
 * hides the table's answer for its selector, and can also add one the table lacks. Clearing the
 * map brings the table's answers back.
 */
#include "platform/Gestalt.h"

#include <map>

namespace {

std::map<OSType, SInt32>& Overrides() {
  static std::map<OSType, SInt32> overrides;
  return overrides;
}

struct Answer {
  OSType selector;
  SInt32 response;
};

// The system version answers 10.2.8; QuickTime 6; the theme look is on.
constexpr Answer kAnswers[] = {
    {'sysv', 0x1028}, {'sysa', 2},      {'mach', 406},  {'qtim', 0x06008000},
    {'appr', 0x0F},   {'apvr', 0x0110}, {'menu', 0x0F}, {'help', 1},
    {'tmTE', 0x0F},   {'cbon', 0x0160}, {'os  ', 0},
};

}  // namespace

OSErr Gestalt(OSType selector, SInt32* response) {
  if (auto it = Overrides().find(selector); it != Overrides().end()) {
    *response = it->second;
    return noErr;
  }
  for (const Answer& a : kAnswers) {
    if (a.selector == selector) {
      *response = a.response;
      return noErr;
    }
  }
  *response = 0;
  // An unknown selector has written 0 to the response by now.
  return gestaltUndefSelectorErr;
}

namespace platform::sim {
void SetGestalt(OSType selector, SInt32 response) { Overrides()[selector] = response; }
void ResetGestalt() { Overrides().clear(); }
}  // namespace platform::sim
