/*
 * Numbers the active screens by walking the platform's device list, and reads or changes one of
 * them. The list is walked afresh in each call, so a number holds only while the devices and their
 * order stay the same. Commands with a screen parameter go through ChosenScreen to ScreenNumbered,
 * which falls back to the main device. The registration at the end ties the routines to their
 * numbers.
 */
#include "language/commands/ui/ScreenDeviceCommands.h"

#include "language/core/CommandParams.h"
#include "shell/ErrorReporting.h"

namespace language::commands {

namespace {

// The only device flag a method chooses: colour (1) or grey (0).
constexpr SInt16 kColourFlagMask = 1;

bool IsActiveScreen(GDHandle gd) {
  return TestDeviceAttribute(gd, screenDevice) && TestDeviceAttribute(gd, screenActive);
}

// The screen of the optional parameter i.
GDHandle ChosenScreen(const CommandArgs* args, SInt16 i) {
  return args->count >= i ? ScreenNumbered(ParamLong(args, i)) : GetMainDevice();
}

}  // namespace

GDHandle ScreenNumbered(SInt32 n) {
  SInt32 count = 0;
  // The count rises only for active screens: with main, an inactive device and right in the list,
  // n = 2 gives right. For n of 0 or less the count never matches, so the main device is returned.
  for (GDHandle gd = GetDeviceList(); gd; gd = GetNextDevice(gd))
    if (IsActiveScreen(gd) && ++count == n) return gd;
  return GetMainDevice();
}

// NUMBER OF SCREENS.
void Command437(CommandArgs* args, const CommandConstants&) {
  SInt32 count = 0;
  for (GDHandle gd = GetDeviceList(); gd; gd = GetNextDevice(gd))
    if (IsActiveScreen(gd)) ++count;
  SetNumber(args, count);
}

// MENU BAR SCREEN.
void Command441(CommandArgs* args, const CommandConstants&) {
  SInt32 count = 0;
  SInt32 main = 1;
  for (GDHandle gd = GetDeviceList(); gd; gd = GetNextDevice(gd)) {
    if (!IsActiveScreen(gd)) continue;
    ++count;
    if (TestDeviceAttribute(gd, mainScreen)) {
      main = count;
      break;
    }
  }
  SetNumber(args, main);
}

// GET SCREEN COORDINATES.
void Command438(CommandArgs* args, const CommandConstants&) {
  const Rect r = (**ChosenScreen(args, 5)).gdRect;
  // A Rect holds top before left, so the sides are put into parameter order here.
  const SInt16 sides[4] = {r.left, r.top, r.right, r.bottom};
  for (SInt16 i = 1; i <= 4 && shell::LanguageErrorCode() == 0; ++i)
    SetArgumentLong(*args, i, sides[i - 1]);
}

// GET SCREEN DEPTH.
void Command439(CommandArgs* args, const CommandConstants&) {
  GDHandle gd = ChosenScreen(args, 3);
  SetArgumentLong(*args, 1, (**gd).pixelSize);
  if (shell::LanguageErrorCode() == 0)
    SetArgumentLong(*args, 2, TestDeviceAttribute(gd, gdDevType) ? 1 : 0);
}

// SET SCREEN DEPTH.
void Command537(CommandArgs* args, const CommandConstants&) {
  GDHandle gd = ChosenScreen(args, 3);
  const SInt16 depth = ParamShort(args, 1);
  const SInt16 colour =
      args->count >= 2 ? ParamShort(args, 2) : SInt16(TestDeviceAttribute(gd, gdDevType) ? 1 : 0);
  // A depth the screen does not have ends the command without an error, the screen unchanged.
  if (HasDepth(gd, depth, kColourFlagMask, colour) == 0) return;
  // HasDepth said yes: SetDepth cannot refuse.
  (void)SetDepth(gd, depth, kColourFlagMask, colour);
}

void RegisterScreenDeviceCommands() {
  RegisterCommandRoutine(437, Command437);
  RegisterCommandRoutine(438, Command438);
  RegisterCommandRoutine(439, Command439);
  RegisterCommandRoutine(441, Command441);
  RegisterCommandRoutine(537, Command537);
}

}  // namespace language::commands
