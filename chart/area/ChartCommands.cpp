/*
 * Runs the module's numbered commands. ChartRunCommand hands a number to ChartDispatchCommand,
 * which finds its entry in one table; for an area command it resolves the first argument to an
 * area, makes that area current and runs the routine with the area's port and clip set. The
 * returned code becomes the last error, kept in the module globals and, where the host names the
 * calling process, in a small table by process. A code other than 0 then calls the error method.
 * The later functions read and write arguments, find objects and convert rectangles for the
 * routines.
 */
#include "chart/area/ChartCommands.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "chart/area/ChartAreaWindow.h"
#include "chart/area/ChartAreas.h"
// --- fromdata: charts from data ---
#include "chart/area/ChartDataCommands.h"
// --- end fromdata ---
#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartEntryPoint.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartHostWrappers.h"
#include "chart/base/ChartStrings.h"
#include "chart/base/ChartValue.h"
#include "chart/editor/ChartAreaPreparation.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartUndoEdits.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Windows.h"

namespace chart_commands {
namespace {

// The command list: every number the module offers, with its routine's
// name and its kind. Routines not built yet have no address: their numbers
// answer 0, as a number the module does not know does.
struct CommandEntry {
  SInt32 number;
  const char* name;
  ChartCommandKind kind;
  // At most one of the two routine pointers is set, the one that fits the kind. With both null the
  // command does nothing and answers noErr.
  ChartAreaRoutine area;
  ChartModuleRoutine module;
};

constexpr ChartCommandKind kA = ChartCommandKind::kArea;
constexpr ChartCommandKind kM = ChartCommandKind::kModule;

// The order is part of the lookup: FindCommand computes the index from the number, so 2 to 121
// must stay without gaps and 500 must stay last. Command 26, for example, is read from index 24.
// The routines set by tests use the same indices.
const CommandEntry kCommands[] = {
    {2, "ChartCmdOpenDocument", kA, nullptr, nullptr},
    {3, "ChartCmdSaveDocument", kA, nullptr, nullptr},
    {4, "ChartCmdNewDocument", kA, nullptr, nullptr},
    {5, "ChartCmdLoadFromField", kA, nullptr, nullptr},
    {6, "ChartCmdCopyArea", kM, nullptr, nullptr},
    {7, "ChartCmdLoadFromPicture", kA, nullptr, nullptr},
    {8, "ChartCmdStoreInField", kA, nullptr, nullptr},
    {9, "ChartCmdGetPicture", kA, nullptr, nullptr},
    {10, "ChartCmdNewOffscreenArea", kM, nullptr, nullptr},
    {11, "ChartCmdDisposeOffscreenArea", kM, nullptr, nullptr},
    {12, "ChartCmdGetDocumentRect", kA, nullptr, nullptr},
    {13, "ChartCmdGetLastError", kM, nullptr, &ChartCmdGetLastError},
    {14, "ChartCmdSetErrorMethod", kM, nullptr, &ChartCmdSetErrorMethod},
    {15, "ChartCmdSetEventMask", kA, nullptr, nullptr},
    {16, "ChartCmdSetEventMethod", kM, nullptr, nullptr},
    {17, "ChartCmdGetLastEvent", kA, nullptr, nullptr},
    {18, "ChartCmdSetCommandMethod", kA, nullptr, nullptr},
    {19, "ChartCmdDoMenuItem", kA, nullptr, nullptr},
    {20, "ChartCmdGetMenuItem", kA, nullptr, nullptr},
    {21, "ChartCmdUseMenuMasks", kA, nullptr, nullptr},
    {22, "ChartCmdEnableMenuItem", kA, nullptr, nullptr},
    {23, "ChartCmdGetDisplayOption", kA, nullptr, nullptr},
    {24, "ChartCmdSetDisplayOption", kA, nullptr, nullptr},
    {25, "ChartCmdSetAreaFlags", kA, nullptr, nullptr},
    // --- fromdata: charts from data ---
    {26, "ChartCmdChartFromFieldList", kA, &ChartCmdChartFromFieldList, nullptr},
    {27, "ChartCmdChartFromArrays", kA, &ChartCmdChartFromArrays, nullptr},
    {28, "ChartCmdChartFromFields", kA, &ChartCmdChartFromFields, nullptr},
    {29, "ChartCmdUpdateChart", kA, &ChartCmdUpdateChart, nullptr},
    // --- end fromdata ---
    {30, "ChartCmdGetAxisLabels", kA, nullptr, nullptr},
    {31, "ChartCmdSetAxisLabels", kA, nullptr, nullptr},
    {32, "ChartCmdSetAxisLineFlag", kA, nullptr, nullptr},
    {33, "ChartCmdGetAxisOptions", kA, nullptr, nullptr},
    {34, "ChartCmdSetAxisOptions", kA, nullptr, nullptr},
    {35, "ChartCmdSetPartLine", kA, nullptr, nullptr},
    {36, "ChartCmdSetPartFill", kA, nullptr, nullptr},
    {37, "ChartCmdSetPartText", kA, nullptr, nullptr},
    {38, "ChartCmdGetLegend", kA, nullptr, nullptr},
    {39, "ChartCmdSetLegend", kA, nullptr, nullptr},
    {40, "ChartCmdGetValueScale", kA, nullptr, nullptr},
    {41, "ChartCmdSetValueScale", kA, nullptr, nullptr},
    {42, "ChartCmdGetDateScale", kA, nullptr, nullptr},
    {43, "ChartCmdSetDateScale", kA, nullptr, nullptr},
    {44, "ChartCmdGetAxisTitle", kA, nullptr, nullptr},
    {45, "ChartCmdSetAxisTitle", kA, nullptr, nullptr},
    {46, "ChartCmdGetTypeOffsets", kA, nullptr, nullptr},
    {47, "ChartCmdSetTypeOffsets", kA, nullptr, nullptr},
    {48, "ChartCmdGetViewAngles", kA, nullptr, nullptr},
    {49, "ChartCmdSetViewAngles", kA, nullptr, nullptr},
    {50, "ChartCmdGetSelectedPart", kA, nullptr, nullptr},
    {51, "ChartCmdPublishObjects", kA, nullptr, nullptr},
    {52, "ChartCmdUnpublish", kA, nullptr, nullptr},
    {53, "ChartCmdSubscribe", kA, nullptr, nullptr},
    {54, "ChartCmdRemoveSubscription", kA, nullptr, nullptr},
    {55, "ChartCmdAddToPublication", kA, nullptr, nullptr},
    {56, "ChartCmdPrint", kA, nullptr, nullptr},
    {57, "ChartCmdPrintMerge", kA, nullptr, nullptr},
    {58, "ChartCmdNewText", kA, nullptr, nullptr},
    {59, "ChartCmdNewLine", kA, nullptr, nullptr},
    {60, "ChartCmdNewRoundRect", kA, nullptr, nullptr},
    {61, "ChartCmdNewOval", kA, nullptr, nullptr},
    {62, "ChartCmdNewPolygon", kA, nullptr, nullptr},
    {63, "ChartCmdNewPicture", kA, nullptr, nullptr},
    {64, "ChartCmdGetGroupMember", kA, nullptr, nullptr},
    {65, "ChartCmdGetObjectType", kA, nullptr, nullptr},
    {66, "ChartCmdGetObjectValue", kA, nullptr, nullptr},
    {67, "ChartCmdSetObjectValue", kA, nullptr, nullptr},
    {68, "ChartCmdGetObjectRect", kA, nullptr, nullptr},
    {69, "ChartCmdGetTextAttributes", kA, nullptr, nullptr},
    {70, "ChartCmdSetTextAttributes", kA, nullptr, nullptr},
    {71, "ChartCmdGetLineAttributes", kA, nullptr, nullptr},
    {72, "ChartCmdSetLineAttributes", kA, nullptr, nullptr},
    {73, "ChartCmdGetFillAttributes", kA, nullptr, nullptr},
    {74, "ChartCmdSetFillAttributes", kA, nullptr, nullptr},
    {75, "ChartCmdSelectObjects", kA, nullptr, nullptr},
    {76, "ChartCmdMoveObjects", kA, nullptr, nullptr},
    {77, "ChartCmdResizeObjects", kA, nullptr, nullptr},
    {78, "ChartCmdPackColour", kM, nullptr, nullptr},
    {79, "ChartCmdUnpackColour", kM, nullptr, nullptr},
    {80, "ChartCmdPaletteColour", kM, nullptr, nullptr},
    {81, "ChartCmdNearestPaletteIndex", kM, nullptr, nullptr},
    {82, "ChartCmdPutPictureOnClipboard", kM, nullptr, nullptr},
    {83, "ChartCmdGetPictureFromClipboard", kM, nullptr, nullptr},
    {84, "ChartCmdGetFontName", kM, nullptr, nullptr},
    {85, "ChartCmdGetFontNumber", kM, nullptr, nullptr},
    {86, "ChartCmdGetTypeOptions", kA, nullptr, nullptr},
    {87, "ChartCmdSetTypeOptions", kA, nullptr, nullptr},
    {88, "ChartCmdCountObjects", kA, nullptr, nullptr},
    {89, "ChartCmdGetPartLine", kA, nullptr, nullptr},
    {90, "ChartCmdGetPartFill", kA, nullptr, nullptr},
    {91, "ChartCmdGetPartText", kA, nullptr, nullptr},
    // --- fromdata: a chart's type ---
    {92, "ChartCmdGetChartType", kA, &ChartCmdGetChartType, nullptr},
    {93, "ChartCmdSetChartType", kA, &ChartCmdSetChartType, nullptr},
    // --- end fromdata ---
    {94, "ChartCmdGetEntryText", kA, nullptr, nullptr},
    {95, "ChartCmdSetEntryText", kA, nullptr, nullptr},
    {96, "ChartCmdGetPartPicture", kA, nullptr, nullptr},
    {97, "ChartCmdSetPartPicture", kA, nullptr, nullptr},
    {98, "ChartCmdSetPieOption", kA, nullptr, nullptr},
    {99, "ChartCmdAlignObjects", kA, nullptr, nullptr},
    {100, "ChartCmdGetTextSelection", kA, nullptr, nullptr},
    {101, "ChartCmdSetTextSelection", kA, nullptr, nullptr},
    {102, "ChartCmdInsertFieldReference", kA, nullptr, nullptr},
    {103, "ChartCmdInsertReference", kA, nullptr, nullptr},
    {104, "ChartCmdGetPreferences", kA, nullptr, nullptr},
    {105, "ChartCmdSetPreferences", kA, nullptr, nullptr},
    {106, "ChartCmdGetDocumentSize", kA, nullptr, nullptr},
    {107, "ChartCmdSetDocumentSize", kA, nullptr, nullptr},
    {108, "ChartCmdGetValueDisplay", kA, nullptr, nullptr},
    {109, "ChartCmdSetValueDisplay", kA, nullptr, nullptr},
    {110, "ChartCmdGetInnerRect", kA, nullptr, nullptr},
    {111, "ChartCmdSetInnerRect", kA, nullptr, nullptr},
    {112, "ChartCmdGetXScale", kA, nullptr, nullptr},
    {113, "ChartCmdSetXScale", kA, nullptr, nullptr},
    {114, "ChartCmdGetXDateScale", kA, nullptr, nullptr},
    {115, "ChartCmdSetXDateScale", kA, nullptr, nullptr},
    {116, "ChartCmdGetFormatTexts", kA, nullptr, nullptr},
    {117, "ChartCmdSetFormatTexts", kA, nullptr, nullptr},
    {118, "ChartCmdSetLineAttributesArrays", kA, nullptr, nullptr},
    {119, "ChartCmdSetFillAttributesArrays", kA, nullptr, nullptr},
    {120, "ChartCmdSetDocumentAccess", kA, nullptr, nullptr},
    {121, "ChartCmdGetDocumentAccess", kA, nullptr, nullptr},
    {500, "ChartCmdCreateChartDialog", kA, nullptr, nullptr},
};

const CommandEntry* FindCommand(SInt32 command) {
  // Numbers 2 to 121 stand at index number - 2; 500 is the last entry.
  if (command >= 2 && command <= 121) return &kCommands[command - 2];
  if (command == kChartCmdCreateChartDialogNumber)
    return &kCommands[sizeof(kCommands) / sizeof(kCommands[0]) - 1];
  return nullptr;
}

// Routines tests put in place of the table's, by the entry's index.
ChartCommandRoutines gTestRoutines[sizeof(kCommands) / sizeof(kCommands[0])];

// The commands that need kChartCommandStackNeeded bytes of stack.
bool ChecksStack(SInt32 command) {
  return command == 4 || command == 26 || command == 27 || command == 28 ||
         command == kChartCmdCreateChartDialogNumber;
}

void ErrorText(SInt16 code, StringPtr text) {
  // A code without a text, such as a negative Memory Manager error, leaves the string empty. The
  // caller's buffer needs room for a full Str255.
  text[0] = 0;
  if (code >= 1 && code <= kChartLastErrorText) GetIndString(text, kChartErrorTexts, code);
}

// ---- The per-process table.
constexpr Size kEntrySize = 6;

SInt32 TableCount(Handle table) {
  // The block holds a 4-byte count followed by 6-byte entries, each a 4-byte process number and a
  // 2-byte code. A block too short for the count reads as an empty table.
  if (table == nullptr || *table == nullptr || GetHandleSize(table) < 4) return 0;
  SInt32 count = 0;
  std::memcpy(&count, *table, 4);
  // A count the block cannot hold reads as the entries it holds.
  const Size held = (GetHandleSize(table) - 4) / kEntrySize;
  if (count < 0) return 0;
  // A block of 16 bytes holds (16 - 4) / 6 = 2 entries, so a stored count of 5 is read as 2 and no
  // loop runs past the block.
  return count > held ? SInt32(held) : count;
}
void SetTableCount(Handle table, SInt32 count) { std::memcpy(*table, &count, 4); }
// The address points into a relocatable block, so it should be used at once and computed again
// after anything that may move memory. Entries are packed, entry 1 starting at byte 10, which is
// why their fields are read and written with memcpy.
Ptr EntryAt(Handle table, SInt32 index) { return *table + 4 + Size(index) * kEntrySize; }
SInt32 EntryProcess(Handle table, SInt32 index) {
  SInt32 process = 0;
  std::memcpy(&process, EntryAt(table, index), 4);
  return process;
}
SInt32 FindEntry(Handle table, SInt32 process) {
  const SInt32 count = TableCount(table);
  for (SInt32 i = 0; i < count; ++i)
    if (EntryProcess(table, i) == process) return i;
  return -1;
}

// The calling process's number; false when the host names none.
bool CallingProcess(SInt32* process) {
  *process = 0;
  return ChartCurrentProcess(process) == noErr && *process != 0;
}

// The error method with the failing command's area, code and text.
void CallErrorMethod(SInt16 code) {
  ChartGlobals* g = gChartGlobals;
  if (g == nullptr || g->errorMethod[0] == 0) return;
  Str255 name;
  ChartCopyPString(g->errorMethod, name, kChartMethodNameLimit);
  Str255 text;
  ErrorText(code, text);
  const SInt32 areaReference = ChartAreaReference(g->currentArea);
  // Newer hosts can look a method up and call it with typed parameters; older ones are given the
  // call as text further down.
  if (g->hostVersion >= kChartErrorTableHostVersion) {
    SInt32 method = 0;
    if (ChartFindMethod(name, &method) != noErr || method == 0) return;
    Handle params = nullptr;
    if (ChartNewMethodParams(3, &params) != noErr || params == nullptr) return;
    // Parameters count from 1: the area's reference, the error code, then its text.
    HostValueImage* area = ChartMethodParamValue(1, &params);
    area->type = 9;  // longint
    area->longint = areaReference;
    HostValueImage* number = ChartMethodParamValue(2, &params);
    number->type = 9;
    number->longint = code;
    HostValueImage* message = ChartMethodParamValue(3, &params);
    message->type = 24;  // fixed-length string
    message->declaredLength = 255;
    // The extra byte is the Pascal length in front of the characters.
    std::memcpy(message->string, text, size_t(text[0]) + 1);
    // What the method does is its own: its failure leaves the last error.
    (void)ChartCallMethod(method, params, 3);
    // The parameter block was created here and is released whether or not the call succeeded.
    ChartDisposeHandle(&params);
    return;
  }
  // An older host runs the call as a statement text. The name comes from
  // a method and goes into code: only a plain name is run, and the text
  // keeps no double quote that could end its literal early.
  for (UInt8 i = 1; i <= name[0]; ++i) {
    const UInt8 c = name[i];
    if (!(std::isalnum(c) || c == '_' || c == ' ')) return;
  }
  for (UInt8 i = 1; i <= text[0]; ++i)
    if (text[i] == '"') text[i] = '\'';
  // Room for the longest call: two strings of 255, a 32-bit reference of up to 11 characters, a
  // code of up to 6 and the punctuation stay below 600. For a method Failed, area 12 and code 5
  // the text starts with Failed(12;5; and ends with the quoted message.
  char call[600];
  const int length =
      std::snprintf(call, sizeof call, "%.*s(%ld;%d;\"%.*s\")", int(name[0]),
                    reinterpret_cast<const char*>(name + 1), long(areaReference), int(code),
                    int(text[0]), reinterpret_cast<const char*>(text + 1));
  // snprintf returns the length the full text would need, so this also keeps a call that was cut
  // short from being run.
  if (length > 0 && size_t(length) < sizeof call) (void)ChartHostExecuteFormula(call, length);
}

// The port and clip of an area routine, put back when it ends.
class AreaCommandPort {
 public:
  explicit AreaCommandPort(ChartArea* area) {
    GetPort(&saved_);
    // The area's private window goes first, then its editing window, then the form's window. The
    // port must be set before ClipRect, which works on the current port.
    WindowRef window = area->privateWindow;
    if (window == nullptr) window = area->editWindow;
    if (window == nullptr) window = area->formWindow;
    if (window != nullptr) SetPort(GetWindowPort(window));
    Rect clip;
    // SectRect answers false when the content lies wholly outside the visible part; the empty clip
    // then lets nothing be drawn.
    if (!SectRect(&area->contentRect, &area->visibleBounds, &clip)) clip = Rect{0, 0, 0, 0};
    ClipRect(&clip);
  }
  ~AreaCommandPort() {
    // The current port is asked for again because the routine may have changed it or closed the
    // area. Its clip is opened to the port's whole bounds before the saved port returns, as
    // ClipRect would otherwise act on the wrong port.
    GrafPtr port = nullptr;
    GetPort(&port);
    if (port != nullptr) {
      Rect whole;
      GetPortBounds(port, &whole);
      ClipRect(&whole);
    }
    SetPort(saved_);
  }
  // A copy would run the destructor twice and set the port back a second time.
  AreaCommandPort(const AreaCommandPort&) = delete;
  AreaCommandPort& operator=(const AreaCommandPort&) = delete;

 private:
  GrafPtr saved_ = nullptr;
};

SInt16 RunAreaRoutine(ChartAreaHandle handle, SInt32 command, ChartAreaRoutine routine,
                      void** arguments, SInt32* result) {
  // This pointer is good only up to the call of the routine. Afterwards the area is reached
  // through the handle again, and only if it is still open.
  ChartArea* area = *handle;
  // An area of another process that has no window of its own gets a port
  // of its own until its next update; without one it draws nowhere.
  if (area->ownWindow == 0 && area->privateWindow == nullptr &&
      SInt32(area->ownerProcess) != SInt32(ChartHostCurrentFormNumber())) {
    WindowRef window = nullptr;
    if (ChartNewPrivateWindow(area, &window) == noErr && window != nullptr) {
      area->privateWindow = window;
      area->closeWindowOnUpdate = 1;
    }
  }
  // Built after the step above, so a private window just made is the one chosen as the port. Its
  // destructor runs on return, after the flags have been put back.
  AreaCommandPort port(area);
  // The stored undo is dropped before the routine can change the document. The menu item command
  // is the one exception and keeps it.
  if (command != kChartCmdDoMenuItem) ForgetUndo(area);
  // The earlier value is kept because collecting may already be on when the command starts;
  // clearing it afterwards would end it too early for whoever turned it on.
  const UInt8 collecting = area->collectInvals;
  area->inCommand = 1;
  area->collectInvals = 1;
  const SInt16 code = routine != nullptr ? routine(handle, result, arguments) : SInt16(noErr);
  // The routine may have closed its own area.
  if (ChartAreaIsOpen(handle)) {
    (*handle)->inCommand = 0;
    (*handle)->collectInvals = collecting;
  }
  return code;
}

}  // namespace
}  // namespace chart_commands

ChartCommandKind ChartCommandKindOf(SInt32 command) {
  const chart_commands::CommandEntry* entry = chart_commands::FindCommand(command);
  return entry != nullptr ? entry->kind : ChartCommandKind::kNone;
}

const char* ChartCommandName(SInt32 command) {
  const chart_commands::CommandEntry* entry = chart_commands::FindCommand(command);
  return entry != nullptr ? entry->name : nullptr;
}

ChartCommandRoutines ChartFindCommandRoutine(SInt32 command) {
  ChartCommandRoutines routines;
  if (const chart_commands::CommandEntry* entry = chart_commands::FindCommand(command)) {
    // A test's routine is found by the entry's position in the table and replaces the pair as a
    // whole. Setting an empty pair brings the table's own routines back.
    const ChartCommandRoutines& test =
        chart_commands::gTestRoutines[entry - chart_commands::kCommands];
    if (test.area != nullptr || test.module != nullptr) return test;
    routines.area = entry->area;
    routines.module = entry->module;
  }
  return routines;
}

void ChartSetCommandRoutineForTests(SInt32 command, ChartCommandRoutines routines) {
  if (const chart_commands::CommandEntry* entry = chart_commands::FindCommand(command))
    chart_commands::gTestRoutines[entry - chart_commands::kCommands] = routines;
}

void ResetChartCommandsForTests() {
  for (ChartCommandRoutines& routines : chart_commands::gTestRoutines) routines = {};
}

ChartAreaHandle ChartResolveAreaReference(SInt32 reference) {
  // -1 names the default area, which is made on first use, so this lookup can allocate.
  if (reference == -1) return ChartDefaultArea();
  return ChartAreaFromReference(reference);
}

SInt16 ChartDispatchCommand(ChartAreaHandle defaultArea, SInt32 command, void** arguments,
                            SInt32* result) {
  const ChartCommandKind kind = ChartCommandKindOf(command);
  const ChartCommandRoutines routines = ChartFindCommandRoutine(command);
  if (kind == ChartCommandKind::kArea) {
    // The reference is looked up before anything else: a closed area
    // answers 1 and nothing of the command's arguments is touched.
    const SInt32 reference = arguments != nullptr ? ChartArgLong(arguments, 0) : 0;
    const ChartAreaHandle area = ChartResolveAreaReference(reference);
    // A failed lookup leaves no area current (ChartSelectArea's rule).
    if (area == nullptr) {
      // CallErrorMethod reports the current area's reference, so an area left over from an earlier
      // command would be blamed for this error.
      if (gChartGlobals != nullptr) gChartGlobals->currentArea = nullptr;
      return kChartErrAreaNotOpen;
    }
    if (!ChartSelectArea(area)) return kChartErrAreaNotOpen;
    if (chart_commands::ChecksStack(command) &&
        ChartCheckStackSpace(kChartCommandStackNeeded) < kChartCommandStackNeeded) {
      if (command != kChartCmdCreateChartDialogNumber) return kChartErrStackTooSmall;
      // The dialog command reports the lack of stack as its result and not as an error: the last
      // error stays 0 and the error method is not called.
      if (result != nullptr) *result = kChartErrStackTooSmall;
      return noErr;
    }
    // The area has become current by now even though nothing runs, but its undo, port and flags
    // are untouched.
    if (routines.area == nullptr) return noErr;
    return chart_commands::RunAreaRoutine(area, command, routines.area, arguments, result);
  }
  // A module command gets the default area, and its first argument is not taken for an area
  // reference. It also runs without the port and clip set up for area commands.
  if (kind == ChartCommandKind::kModule && routines.module != nullptr)
    return routines.module(defaultArea, result, arguments);
  // Unknown numbers and module commands without a routine end here as successes, with the result
  // left as the caller set it.
  return noErr;
}

void ChartRunCommand(SInt32 command, void* arguments, SInt32* result) {
  ChartGlobals* g = gChartGlobals;
  if (g == nullptr) return;
  auto** args = static_cast<void**>(arguments);
  const ChartAreaHandle defaultArea = ChartDefaultArea();
  // Handled before the last error is cleared, since that is the value it has to report. For the
  // same reason its own outcome is not recorded.
  if (command == kChartCmdGetLastErrorNumber) {
    (void)ChartCmdGetLastError(defaultArea, result, args);
    return;
  }
  // Cleared first, so that a routine asking for the last error does not find the one of the
  // previous command.
  g->lastError = 0;
  const SInt16 code = ChartDispatchCommand(defaultArea, command, args, result);
  // The routine may have run methods, which may have stopped the module.
  g = gChartGlobals;
  if (g == nullptr) return;
  // The code goes into the globals whether or not the process can be named; the entry by process
  // is an addition to it.
  g->lastError = code;
  SInt32 process = 0;
  if (g->lastErrors != nullptr && chart_commands::CallingProcess(&process))
    ChartSetProcessLastError(process, code);
  // The method is called after the code has been stored in both places, so a method that asks for
  // the last error gets this one. The globals are not used after the call, since the method may
  // have stopped the module.
  if (code != 0) chart_commands::CallErrorMethod(code);
}

SInt16 ChartCmdGetLastError(ChartAreaHandle, SInt32* result, void** arguments) {
  ChartGlobals* g = gChartGlobals;
  if (g == nullptr) return noErr;
  // The module's code is the fallback for when there is no table, no process number or no entry
  // for the process.
  SInt16 code = g->lastError;
  SInt32 process = 0;
  if (g->lastErrors != nullptr && chart_commands::CallingProcess(&process)) {
    SInt16 own = 0;
    // An entry of the calling process goes before the module's code, which another process may
    // have set since.
    if (ChartProcessLastError(process, &own)) code = own;
  }
  if (arguments != nullptr) {
    Str255 text;
    chart_commands::ErrorText(code, text);
    ChartSetArgString(arguments, 0, text);
  }
  if (result != nullptr) *result = code;
  return noErr;
}

SInt16 ChartCmdSetErrorMethod(ChartAreaHandle, SInt32*, void** arguments) {
  ChartGlobals* g = gChartGlobals;
  if (g == nullptr || arguments == nullptr) return noErr;
  // An empty name turns error calls off, because CallErrorMethod returns when the length byte is
  // 0.
  ChartCopyPString(ChartArgString(arguments, 0), g->errorMethod, kChartMethodNameLimit);
  return noErr;
}

bool ChartProcessLastError(SInt32 process, SInt16* code) {
  ChartGlobals* g = gChartGlobals;
  if (g == nullptr || g->lastErrors == nullptr) return false;
  const SInt32 index = chart_commands::FindEntry(g->lastErrors, process);
  if (index < 0) return false;
  // The code stands 4 bytes into the entry, after the process number. The caller may pass null
  // just to learn whether an entry exists.
  if (code != nullptr) std::memcpy(code, chart_commands::EntryAt(g->lastErrors, index) + 4, 2);
  return true;
}

void ChartSetProcessLastError(SInt32 process, SInt16 code) {
  ChartGlobals* g = gChartGlobals;
  if (g == nullptr || g->lastErrors == nullptr || *g->lastErrors == nullptr) return;
  Handle table = g->lastErrors;
  const SInt32 count = chart_commands::TableCount(table);
  const SInt32 index = chart_commands::FindEntry(table, process);
  // Success removes the entry, so the table holds only processes whose latest recorded code was an
  // error and does not grow with successful ones.
  if (code == 0) {
    if (index < 0) return;
    // With three entries, removing index 1 cuts 6 bytes at 4 + 6 = 10; the last entry moves down
    // and the count becomes 2. If the deletion fails, the count stays so that it still matches the
    // block.
    if (ChartHandleDelete(4 + Size(index) * chart_commands::kEntrySize, chart_commands::kEntrySize,
                          table) == noErr)
      chart_commands::SetTableCount(table, count - 1);
    return;
  }
  if (index >= 0) {
    std::memcpy(chart_commands::EntryAt(table, index) + 4, &code, 2);
    return;
  }
  // No room for one more: the process keeps no entry of its own and reads
  // the module's last error.
  if (ChartResizeHandleClear(table, 4 + Size(count + 1) * chart_commands::kEntrySize) != noErr)
    return;
  // The new entry goes behind the existing ones: with a count of 2 the block grows to 22 bytes and
  // the entry starts at byte 16. EntryAt reads the handle again, as resizing may have moved the
  // block.
  std::memcpy(chart_commands::EntryAt(table, count), &process, 4);
  std::memcpy(chart_commands::EntryAt(table, count) + 4, &code, 2);
  // The count is raised last, once the entry is complete.
  chart_commands::SetTableCount(table, count + 1);
}

// ---- Arguments.

SInt32 ChartArgLong(void** arguments, SInt16 index) {
  SInt32 value = 0;
  // A missing argument reads as 0, as it does for the short and real versions. The array itself
  // must not be null, and memcpy asks nothing of the argument's alignment.
  if (arguments[index] != nullptr) std::memcpy(&value, arguments[index], sizeof value);
  return value;
}
SInt16 ChartArgInt(void** arguments, SInt16 index) {
  SInt16 value = 0;
  if (arguments[index] != nullptr) std::memcpy(&value, arguments[index], sizeof value);
  return value;
}
double ChartArgReal(void** arguments, SInt16 index) {
  double value = 0;
  if (arguments[index] != nullptr) std::memcpy(&value, arguments[index], sizeof value);
  return value;
}
StringPtr ChartArgString(void** arguments, SInt16 index) {
  static Str255 empty = {0};
  // The empty string is shared between calls, so its length is reset each time in case an earlier
  // caller wrote into it. It should be read before the next call and not kept.
  empty[0] = 0;
  return arguments[index] != nullptr ? static_cast<StringPtr>(arguments[index]) : empty;
}
void ChartSetArgLong(void** arguments, SInt16 index, SInt32 value) {
  if (arguments[index] != nullptr) std::memcpy(arguments[index], &value, sizeof value);
}
void ChartSetArgInt(void** arguments, SInt16 index, SInt16 value) {
  if (arguments[index] != nullptr) std::memcpy(arguments[index], &value, sizeof value);
}
void ChartSetArgReal(void** arguments, SInt16 index, double value) {
  if (arguments[index] != nullptr) std::memcpy(arguments[index], &value, sizeof value);
}
void ChartSetArgString(void** arguments, SInt16 index, ConstStr255Param text) {
  if (arguments[index] == nullptr) return;
  auto* to = static_cast<StringPtr>(arguments[index]);
  // A null text is stored as an empty string. The target must have room for the length byte and as
  // many characters as it counts.
  const UInt8 length = text != nullptr ? text[0] : 0;
  to[0] = length;
  // memmove, because the text may lie in the same buffer as the argument it is written to.
  if (length > 0) std::memmove(to + 1, text + 1, length);
}

// ---- Objects.

SInt16 ChartResolveObject(ChartArea* area, UInt8 kind, SInt32 reference, Handle* object) {
  *object = nullptr;
  if (area == nullptr) return kChartErrNoSuchObject;
  Handle found = nullptr;
  if (reference > 0) {
    // A positive reference is an object's id. The false keeps the search out of groups, so a
    // group's member is not found here; ChartResolveObjectList lets its caller choose.
    found = FindObjectById(area, false, reference, area->objects);
    if (found == nullptr) return kChartErrNoSuchObject;
  } else if (reference == 0) {
    // 0 means the first selected object and -1, below, the first object of the document. Each has
    // its own error when there is none, and lower numbers are refused.
    found = ObjectArrayAt(ChartSelectionList(area), 0);
    if (found == nullptr) return kChartErrNothingSelected;
  } else if (reference == -1) {
    found = ObjectArrayAt(area->objects, 0);
    if (found == nullptr) return kChartErrNoObjects;
  } else {
    return kChartErrBadObjectRef;
  }
  // Kind 0 accepts an object of whatever kind. On a mismatch the output stays null, so the caller
  // cannot go on with the wrong object.
  if (kind != 0 && ObjectKind(found) != kind) return kChartErrWrongObjectKind;
  *object = found;
  return noErr;
}

// The caller owns the list only when temporary comes back true and must then dispose of it.
// Otherwise the list is the area's own object array or selection, which must not be released.
SInt16 ChartResolveObjectList(ChartArea* area, bool searchGroups, SInt32 reference, Handle* list,
                              bool* temporary) {
  *list = nullptr;
  *temporary = false;
  if (area == nullptr) return kChartErrNoSuchObject;
  if (reference == -1) {
    if (ObjectArrayCount(area->objects) == 0) return kChartErrNoObjects;
    *list = area->objects;
    return noErr;
  }
  if (reference == 0) {
    const Handle selection = ChartSelectionList(area);
    if (ObjectArrayCount(selection) == 0) return kChartErrNothingSelected;
    *list = selection;
    return noErr;
  }
  if (reference < 0) return kChartErrBadObjectRef;
  const Handle object = FindObjectById(area, searchGroups, reference, area->objects);
  if (object == nullptr) return kChartErrNoSuchObject;
  Handle one = nullptr;
  if (const OSErr err = NewObjectArray(area, 1, &one); err != noErr || one == nullptr)
    return err != noErr ? err : OSErr(memFullErr);
  // A single object is wrapped in a list of one, so that callers can loop over the result
  // whichever form the reference had.
  SetObjectArrayAt(one, 0, object);
  *list = one;
  *temporary = true;
  return noErr;
}

void ChartStoreRectAsReals(ChartArea* area, const ChartDocRect* rect, SInt16 first,
                           void** arguments) {
  if (rect == nullptr || area == nullptr) {
    // Without a rectangle the four arguments still get a defined content, the undefined real,
    // instead of keeping what the caller had in them.
    for (SInt16 i = 0; i < 4; ++i)
      ChartSetArgReal(arguments, SInt16(first + i), kChartUndefinedReal);
    return;
  }
  // 64-bit differences: both ends may lie anywhere in the 32-bit range.
  const double originX = double(ChartGridOriginX(area));
  const double originY = double(ChartGridOriginY(area));
  // Document units are 1024 to one unit of the result. With a grid origin at 1024, a left edge at
  // 3072 gives (3072 - 1024) / 1024 = 2.0. The four values are stored as left, top, right, bottom.
  ChartSetArgReal(arguments, first, (double(rect->left) - originX) / 1024.0);
  // Subtracted the other way round, since document coordinates grow downwards and the result grows
  // upwards: with the origin at 10240, a top of 4096 gives 6.0 and a bottom of 12288 gives -2.0.
  ChartSetArgReal(arguments, SInt16(first + 1), (originY - double(rect->top)) / 1024.0);
  ChartSetArgReal(arguments, SInt16(first + 2), (double(rect->right) - originX) / 1024.0);
  ChartSetArgReal(arguments, SInt16(first + 3), (originY - double(rect->bottom)) / 1024.0);
}

void ChartPresetFormatString(StringPtr text) {
  if (text == nullptr) return;
  // The text stays empty when the string resource is missing or its block is not in memory.
  text[0] = 0;
  // GetString returns a handle that belongs to the Resource Manager, so the text is copied with
  // its length byte and the handle is not disposed of. The buffer must hold up to 256 bytes.
  if (StringHandle format = GetString(14501); format != nullptr && *format != nullptr)
    std::memcpy(text, *format, size_t((*format)[0]) + 1);
}
