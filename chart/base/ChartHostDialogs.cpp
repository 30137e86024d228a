// The wrappers of the form dialog selectors: the option dialogs of the
// module run on the host's form dialogs, by a dialog reference the host
// hands out (200) and variable and object names in the block's name area.
#include <cstring>

#include "chart/base/ChartCallHost.h"
#include "chart/base/ChartHostBlockText.h"
#include "chart/base/ChartHostWrappers.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/draw/Pictures.h"

namespace {

// The kind that tells the host a routine is a native function.
constexpr SInt32 kNativeRoutine = 'MACH';
// 252's kinds: a real bound, and none.
constexpr SInt32 kRealBound = 1;
constexpr SInt32 kNoBound = 5;

// A block for a call on the dialog's variable or object `name`.
struct DialogBlock : EntryPointParams {
  // Fills the two members that address a variable. The name goes into the long name area and not
  // into epText, so that a call such as ChartSetDialogText can carry a name and a text together.
  DialogBlock(ChartDialogRef dlg, const char* variable) {
    epLong1Address(*this) = dlg;
    ChartBlockPutName(this, variable);
  }
};

// For the selectors that need nothing but the dialog reference. The host's status stays in the
// local block and is not passed on.
void DialogCall(SInt32 selector, ChartDialogRef dlg) {
  EntryPointParams block;
  epLong1Address(block) = dlg;
  ChartCallHost(selector, &block);
}

// One call of selector 203, shared by the runs with and without a filter. The host answers in the
// same block: the name area gives the object, epFlag1 the state and epFlag2 the return value.
// Callers may pass nil for the answers they do not need.
Boolean RunPass(ChartDialogRef dlg, HostObjectEventProc filter, StringPtr objectName,
                UInt8* state) {
  EntryPointParams block;
  epLong1Address(block) = dlg;
  epLong2Address(block) = reinterpret_cast<void*>(filter);
  // The kind goes along only with a routine, as it describes the pointer in epLong2Address.
  if (filter != nullptr) epLong3(block) = kNativeRoutine;
  ChartCallHost(203, &block);
  if (objectName != nullptr) ChartBlockGetAnsweredName(&block, objectName, 255);
  if (state != nullptr) *state = epFlag1(block);
  return epFlag2(block) != 0;
}

}  // namespace

ChartDialogRef ChartNewDialog() {
  EntryPointParams block;
  ChartCallHost(200, &block);
  // Read from the pointer-wide member, since epLong1 would cut the reference to 32 bits.
  return epLong1Address(block);
}

// Here the name area carries the title, length-prefixed and cut to 81 characters, while the form
// name travels zero-terminated in epText. The bounds are passed by address and must stay valid
// during the call.
ChartDialogRef ChartLoadDialogForm(const char* formName, ConstStr255Param title, const Rect* bounds,
                                   SInt16 position, SInt32 mode, UInt8 flag, ChartDialogRef dlg) {
  EntryPointParams block;
  ChartBlockPutTextZ(&block, formName);
  ChartBlockPutNameText(&block, title, kChartHostTitleLimit);
  epLong2Address(block) = const_cast<Rect*>(bounds);
  epShort1(block) = position;
  epLong3(block) = mode;
  epFlag1(block) = flag;
  // This selector takes the dialog in the fourth address, unlike most wrappers here, which use the
  // first. The first is where the answer is read, so callers should go on with the returned
  // reference.
  epLong4Address(block) = dlg;
  ChartCallHost(201, &block);
  return epLong1Address(block);
}

Boolean ChartOpenDialogWindow(ChartDialogRef dlg, StringPtr objectName, UInt8* state) {
  return RunPass(dlg, nullptr, objectName, state);
}

Boolean ChartRunDialogWithFilter(ChartDialogRef dlg, HostObjectEventProc filter,
                                 StringPtr objectName, UInt8* state) {
  return RunPass(dlg, filter, objectName, state);
}

// The reference is passed by value, so the caller's variable still holds it afterwards and must
// not be used again.
void ChartDisposeDialog(ChartDialogRef dlg) { DialogCall(202, dlg); }
void ChartEnterDialog(ChartDialogRef dlg) { DialogCall(226, dlg); }
void ChartLeaveDialog(ChartDialogRef dlg) { DialogCall(227, dlg); }

// Stores in saved the value that ChartPopDialogContext later hands back to the host, so the two
// calls belong in pairs around the work done in the dialog.
void ChartPushDialogContext(ChartDialogRef dlg, void** saved) {
  EntryPointParams block;
  epLong1Address(block) = dlg;
  epLong2Address(block) = nullptr;
  ChartCallHost(215, &block);
  // After an error the member is not trusted, and the caller gets nil instead.
  if (saved != nullptr) *saved = epError(block) == 0 ? epLong2Address(block) : nullptr;
}

void ChartPopDialogContext(ChartDialogRef dlg, void* saved) {
  EntryPointParams block;
  epLong1Address(block) = dlg;
  epLong2Address(block) = saved;
  ChartCallHost(216, &block);
}

// The host does the comparison, and no dialog is involved. An error counts as not equal, so true
// means that the host both succeeded and found a match.
Boolean ChartNameEquals(ConstStr255Param text, const char* name) {
  EntryPointParams block;
  ChartBlockPutText(&block, text);
  ChartBlockPutName(&block, name);
  ChartCallHost(214, &block);
  return epError(block) == 0 && epFlag1(block) != 0;
}

SInt32 ChartGetDialogLong(ChartDialogRef dlg, const char* name) {
  DialogBlock block(dlg, name);
  ChartCallHost(207, &block);
  // Keeps the low 32 bits of the pointer-wide member. A value of -1 comes out as -1 whether the
  // host stored it sign-extended or as 0xFFFFFFFF.
  return SInt32(UInt32(uintptr_t(epLong5(block))));
}

void ChartSetDialogLong(ChartDialogRef dlg, const char* name, SInt32 value) {
  DialogBlock block(dlg, name);
  epLong5(block) = value;
  ChartCallHost(208, &block);
}

double ChartGetDialogReal(ChartDialogRef dlg, const char* name) {
  DialogBlock block(dlg, name);
  ChartCallHost(209, &block);
  return epReal(block);
}

void ChartSetDialogReal(ChartDialogRef dlg, const char* name, double value) {
  DialogBlock block(dlg, name);
  epReal(block) = value;
  ChartCallHost(210, &block);
}

void ChartGetDialogText(ChartDialogRef dlg, const char* name, StringPtr text) {
  DialogBlock block(dlg, name);
  ChartCallHost(211, &block);
  ChartBlockGetText(&block, text);
}

void ChartSetDialogText(ChartDialogRef dlg, const char* name, ConstStr255Param text) {
  DialogBlock block(dlg, name);
  ChartBlockPutText(&block, text);
  ChartCallHost(212, &block);
}

// Gives the host a private copy, because the handle from GetPicture belongs to the resource map
// and is released at the end. A picture of 100 bytes becomes a block of 106 whose last six bytes
// are zero. When the picture is not found, the host is not called.
void ChartSetDialogPicture(ChartDialogRef dlg, const char* name, SInt16 pictureId) {
  PicHandle picture = GetPicture(pictureId);
  if (picture == nullptr) return;
  const Size size = GetHandleSize(reinterpret_cast<Handle>(picture));
  // The host reads six bytes past a picture's own: they go over zeros.
  Handle copy = NewHandleClear(size + 6);
  if (copy != nullptr) {
    // Both master pointers are read only now, after NewHandleClear, because an allocation may move
    // an unlocked block.
    std::memcpy(*copy, *reinterpret_cast<Handle>(picture), size_t(size));
    DialogBlock block(dlg, name);
    epHandle(block) = copy;
    ChartCallHost(213, &block);
    // The host keeps the copy when it took it; a refusal leaves it ours.
    if (epError(block) != 0) DisposeHandle(copy);
  }
  // Reached on the path without memory for the copy too, so the resource is released either way.
  ReleaseResource(reinterpret_cast<Handle>(picture));
}

// Passes the address of the caller's variable, which must therefore stay valid during the call.
void ChartSetDialogValue(ChartDialogRef dlg, const char* name, HostVariable* value) {
  DialogBlock block(dlg, name);
  epHandle(block) = value;
  ChartCallHost(206, &block);
}

void ChartGetDialogDate(ChartDialogRef dlg, const char* name, SInt16 date[3]) {
  DialogBlock block(dlg, name);
  ChartCallHost(231, &block);
  // The array's order is day, month, year, and ChartSetDialogDate uses the same: 31 December 1999
  // is {31, 12, 1999}.
  date[0] = epDate(block).day;
  date[1] = epDate(block).month;
  date[2] = epDate(block).year;
}

void ChartSetDialogDate(ChartDialogRef dlg, const char* name, const SInt16 date[3]) {
  DialogBlock block(dlg, name);
  epDate(block).day = date[0];
  epDate(block).month = date[1];
  epDate(block).year = date[2];
  ChartCallHost(230, &block);
}

void ChartSetDialogVariableFlag(ChartDialogRef dlg, const char* name, UInt8 flag) {
  DialogBlock block(dlg, name);
  epFlag1(block) = flag;
  ChartCallHost(204, &block);
}

void ChartEnableDialogVariable(ChartDialogRef dlg, const char* name, Boolean enabled) {
  DialogBlock block(dlg, name);
  // Reduced to exactly 0 or 1, whatever non-zero value the caller's Boolean holds.
  // ChartSetDialogVariableFlag hands its byte on unchanged.
  epFlag1(block) = enabled ? 1 : 0;
  ChartCallHost(251, &block);
}

void ChartShowDialogVariable(ChartDialogRef dlg, const char* name, Boolean shown) {
  DialogBlock block(dlg, name);
  epLong2(block) = shown ? 1 : 0;
  ChartCallHost(232, &block);
}

// The routine's address needs the pointer-wide epLong5, and epLong3 names its kind as RunPass does
// for a filter.
void ChartSetDialogAreaProc(ChartDialogRef dlg, const char* objectName, HostAreaEventProc routine) {
  DialogBlock block(dlg, objectName);
  epLong5(block) = reinterpret_cast<intptr_t>(routine);
  epLong3(block) = kNativeRoutine;
  ChartCallHost(221, &block);
}

void ChartInvalDialogObject(ChartDialogRef dlg, const char* objectName) {
  DialogBlock block(dlg, objectName);
  ChartCallHost(244, &block);
}

void ChartSetDialogRealOf(ChartDialogRef dlg, const char* name, double lowest) {
  DialogBlock block(dlg, name);
  epLong2(block) = kRealBound;
  epReal(block) = lowest;
  ChartCallHost(252, &block);
}

// Shares selector 252 with ChartSetDialogRealOf. The kind in epLong2 tells the two apart, so no
// real value is set here.
void ChartSetDialogNothing(ChartDialogRef dlg, const char* name) {
  DialogBlock block(dlg, name);
  epLong2(block) = kNoBound;
  ChartCallHost(252, &block);
}

// The object name comes back in the name area and the variable name in epText, each cut to 80
// characters, so both buffers need room for 81 bytes.
void ChartGetDialogEvent(ChartDialogRef dlg, StringPtr objectName, StringPtr variableName,
                         Boolean* ofThisDialog) {
  EntryPointParams block;
  epLong1Address(block) = dlg;
  ChartCallHost(237, &block);
  if (objectName != nullptr)
    ChartBlockGetAnsweredName(&block, objectName, kChartHostShortTextLimit);
  if (variableName != nullptr) ChartBlockGetText(&block, variableName, kChartHostShortTextLimit);
  // The host reports the event's dialog in the fourth address. The nil test keeps a nil dlg from
  // matching a nil answer and passing for a hit.
  if (ofThisDialog != nullptr) *ofThisDialog = dlg != nullptr && epLong4Address(block) == dlg;
}

// Callers must be ready for -1, which reports a failed call and must not be used as a loop bound
// or an unsigned count.
SInt32 ChartGetDialogArraySize(ChartDialogRef dlg, const char* name) {
  DialogBlock block(dlg, name);
  ChartCallHost(242, &block);
  // A host that could not look (a dead dialog) found no array either.
  return epError(block) == 0 ? epLong2(block) : -1;
}

SInt32 ChartGetArrayLong(ChartDialogRef dlg, const char* name, SInt32 element) {
  DialogBlock block(dlg, name);
  epLong2(block) = element;
  ChartCallHost(219, &block);
  // The element number goes in through epLong2 and the value comes back in epLong3, the same
  // places ChartSetArrayNumber fills.
  return epLong3(block);
}

void ChartGetArrayText(ChartDialogRef dlg, const char* name, SInt32 element, StringPtr text) {
  DialogBlock block(dlg, name);
  epLong2(block) = element;
  // With the length byte at 0 before the call, a host that writes no text leaves an empty string
  // to be read.
  epText(block)[0] = 0;
  ChartCallHost(218, &block);
  ChartBlockGetText(&block, text, kChartHostShortTextLimit);
}

void ChartSetArrayText(ChartDialogRef dlg, const char* name, SInt32 element,
                       ConstStr255Param text) {
  DialogBlock block(dlg, name);
  epLong2(block) = element;
  // No limit is given, so up to 255 characters go out, whereas ChartGetArrayText reads back at
  // most 80.
  ChartBlockPutText(&block, text);
  ChartCallHost(229, &block);
}

void ChartSetArrayNumber(ChartDialogRef dlg, const char* name, SInt32 element, SInt32 value) {
  DialogBlock block(dlg, name);
  epLong2(block) = element;
  epLong3(block) = value;
  ChartCallHost(240, &block);
}

void ChartDeleteArrayElements(ChartDialogRef dlg, const char* name, SInt32 first, SInt32 count) {
  DialogBlock block(dlg, name);
  epLong2(block) = first;
  epLong3(block) = count;
  ChartCallHost(243, &block);
}

void ChartSetArrayFromText(ChartDialogRef dlg, const char* name, Handle text, SInt32 mode) {
  // This host splits at tabs and returns alone and reads the text's length
  // where the mode would go: the whole handle is the text.
  (void)mode;
  DialogBlock block(dlg, name);
  epHandle(block) = text;
  // A nil handle is sent with length 0, so GetHandleSize is never asked about nil. The text is not
  // freed here and stays the caller's concern.
  epLong2(block) = text != nullptr ? SInt32(GetHandleSize(text)) : 0;
  ChartCallHost(241, &block);
}

void ChartClearArray(ChartDialogRef dlg, const char* name) {
  DialogBlock block(dlg, name);
  ChartCallHost(239, &block);
}

void ChartNewTextArray(ChartDialogRef dlg, const char* name) {
  DialogBlock block(dlg, name);
  ChartCallHost(228, &block);
}

void ChartFillArrayFromList(ChartDialogRef dlg, const char* name, ResType kind, SInt16 id) {
  DialogBlock block(dlg, name);
  // The four-character type travels as a plain 32-bit number, and the 16-bit id is widened into
  // epLong3.
  epLong2(block) = SInt32(kind);
  epLong3(block) = id;
  ChartCallHost(223, &block);
}

void ChartFillArrayWithTables(ChartDialogRef dlg, const char* name, void* callerValue,
                              Boolean all) {
  DialogBlock block(dlg, name);
  epHandle(block) = callerValue;
  // The sense is reversed: all sends 0, and only a false value asks for the user-visible tables.
  // ChartFillArrayWithFields follows the same rule.
  epLong4(block) = all ? 0 : kChartUserNumbering;
  ChartCallHost(224, &block);
}

void ChartFillArrayWithFields(ChartDialogRef dlg, const char* name, SInt16 table,
                              const char* skipTypes, Boolean all) {
  DialogBlock block(dlg, name);
  epTable(block) = table;
  // The cast only fits the untyped member; the list of types is passed by address and must outlive
  // the call.
  epLong2Address(block) = const_cast<char*>(skipTypes);
  epLong4(block) = all ? 0 : kChartUserNumbering;
  ChartCallHost(225, &block);
}
