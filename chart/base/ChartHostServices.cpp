// The wrappers of the host's messages, processes, methods, windows,
// printing, environment and stored documents.
#include <algorithm>
#include <cstring>

#include "chart/base/ChartCallHost.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHostBlockText.h"
#include "chart/base/ChartHostWrappers.h"
#include "framework/system/PrintRecords.h"
#include "platform/Memory.h"

namespace {

// The chart document's creator and file type, as stored documents are
// asked for.
constexpr OSType kChartCreator = 'Q706';
constexpr OSType kChartDocumentType = 'CTDC';
// The environment flag that says the host stores documents for the module.
constexpr int kEnvironmentBit = 26;
// A tip shows at most this many characters.
constexpr size_t kTipLimit = 80;

}  // namespace

void ChartAlert(ConstStr255Param message) {
  EntryPointParams block;
  epLong1Address(block) = const_cast<unsigned char*>(message);
  ChartCallHost(249, &block);
}

Boolean ChartConfirm(ConstStr255Param message) {
  EntryPointParams block;
  epLong1Address(block) = const_cast<unsigned char*>(message);
  ChartCallHost(250, &block);
  return (epLong2(block) & 0xFF) != 0;
}

SInt32 ChartCheckStackSpace(SInt32 needed) {
  EntryPointParams block;
  epLong1(block) = needed;
  ChartCallHost(255, &block);
  return epLong2(block);
}

void ChartShowTip(ConstStr255Param text, const Rect* near) {
  EntryPointParams block;
  // The tip's text goes in the text area, which the tag asks the host to
  // read, rather than as a variable's name.
  ChartBlockPutText(&block, text, kTipLimit);
  epLong5(block) = kHostTipTextTag;
  epLong1Address(block) = const_cast<Rect*>(near);
  ChartCallHost(305, &block);
}

Boolean ChartEditFormula(StringPtr text) {
  if (text == nullptr) return false;
  // Left unlocked: the host rewrites the text by resizing the handle, which
  // a locked block that must grow refuses.
  Handle edited = NewHandle(text[0]);
  if (edited == nullptr) return false;
  if (text[0] != 0) std::memcpy(*edited, text + 1, text[0]);
  EntryPointParams block;
  epTable(block) = 0;
  epHandle(block) = edited;
  ChartCallHost(248, &block);
  // The host may have resized the handle: its size says what it holds.
  const size_t length = std::min<size_t>(size_t(GetHandleSize(edited)), 255);
  text[0] = UInt8(length);
  if (length != 0) std::memcpy(text + 1, *edited, length);
  DisposeHandle(edited);
  return (epLong1(block) & 0xFF) != 0;
}

SInt16 ChartCallMethod(SInt32 method, Handle params, SInt32 count) {
  EntryPointParams block;
  epLong1(block) = method;
  epHandle(block) = params;
  epLong2(block) = count;
  ChartCallHost(118, &block);
  return epError(block);
}

SInt16 ChartFindMethod(ConstStr255Param name, SInt32* method) {
  EntryPointParams block;
  ChartBlockPutText(&block, name, kChartHostNameLimit);
  ChartCallHost(117, &block);
  if (method != nullptr) *method = epError(block) == 0 ? epLong1(block) : 0;
  return epError(block);
}

SInt16 ChartSetWindowTitle(ConstStr255Param title, void* window) {
  EntryPointParams block;
  ChartBlockPutText(&block, title, kChartHostNameLimit);
  // The host looks for an area's window by its object first, then by the
  // window itself: the module's windows are found the second way.
  epHandle(block) = window;
  epLong5(block) = reinterpret_cast<intptr_t>(window);
  ChartCallHost(66, &block);
  return epError(block);
}

SInt16 ChartWindowProcess(void* window, SInt32* process) {
  EntryPointParams block;
  epHandle(block) = window;
  ChartCallHost(90, &block);
  if (process != nullptr) *process = epError(block) == 0 ? epLong1(block) : 0;
  return epError(block);
}

SInt16 ChartCurrentProcess(SInt32* process) {
  EntryPointParams block;
  ChartCallHost(91, &block);
  if (process != nullptr) *process = epError(block) == 0 ? epLong1(block) : 0;
  return epError(block);
}

// areastate
SInt16 ChartSetWindowProcess(void* window, SInt32 process) {
  EntryPointParams block;
  epHandle(block) = window;
  epLong1(block) = process;
  ChartCallHost(92, &block);
  return epError(block);
}
// end areastate

SInt16 ChartHostCurrentFormNumber() {
  EntryPointParams block;
  ChartCallHost(80, &block);
  return epError(block) == 0 ? SInt16(epLong1(block)) : SInt16(1);
}

SInt16 ChartGetDialogFormNumber(ChartDialogRef dlg) {
  EntryPointParams block;
  epLong1Address(block) = dlg;
  ChartCallHost(234, &block);
  return SInt16(epLong2(block));
}

UInt8 ChartToolBarState() {
  EntryPointParams block;
  ChartCallHost(178, &block);
  return epError(block) == -1 ? UInt8(0) : UInt8(epLong1(block) & 0xFF);
}

void ChartShowToolBar(SInt32 mode) {
  EntryPointParams block;
  epLong1(block) = mode;
  ChartCallHost(179, &block);
}

SInt16 ChartBeginPrintJob() {
  EntryPointParams block;
  // The host makes the calling process the session's owner, waiting for an
  // earlier owner to give it back.
  ChartCallHost(104, &block);
  RetainPrintSession();
  return GetPrintSessionError();
}

void ChartEndPrintJob() {
  ReleasePrintSession();
  EntryPointParams block;
  ChartCallHost(105, &block);
}

void ChartGetPrintRecord(Handle* record) {
  if (record == nullptr) return;
  *record = nullptr;
  EntryPointParams block;
  ChartCallHost(556, &block);
  // 130 rewrites the values: what 556 said of the session is kept first.
  const bool retained = epError(block) == 0 && epLong2(block) == 1;
  ChartCallHost(130, &block);
  if (auto current = static_cast<Handle>(epHandle(block)); current != nullptr) {
    Handle copy = current;
    if (HandToHand(&copy) == noErr) *record = copy;
  } else if (PrintRecord fresh = NewPrintRecord(); fresh != nullptr) {
    if (ValidatePrintRecordNow(fresh) == noErr) *record = CopyOldPrintRecordHandle(fresh);
    DisposePrintHandle(&fresh);
  }
  if (retained) {
    EntryPointParams release;
    ChartCallHost(557, &release);
  }
}

void ChartHostEnvironment() {
  EntryPointParams block;
  ChartCallHost(56, &block);
  if (gChartGlobals == nullptr) return;
  // The version is the low word of the host's version number (2053 here).
  gChartGlobals->hostVersion = SInt16(UInt32(epLong2(block)) & 0xFFFF);
  gChartGlobals->hostStoresDocuments = (UInt32(epLong1(block)) >> kEnvironmentBit) & 1;
}

SInt16 ChartHostDocumentExists(ConstStr255Param name, Boolean* exists) {
  EntryPointParams block;
  ChartBlockPutText(&block, name, kChartHostNameLimit);
  epLong3(block) = SInt32(kChartCreator);
  epLong4(block) = SInt32(kChartDocumentType);
  ChartCallHost(127, &block);
  if (exists != nullptr) *exists = epError(block) == 0 && epLong1(block) != 0;
  return epError(block);
}

SInt16 ChartHostSaveDocument(ConstStr255Param name, OSType creator, OSType fileType,
                             const void* bytes, SInt32 length) {
  EntryPointParams block;
  ChartBlockPutText(&block, name, kChartHostNameLimit);
  epLong4(block) = SInt32(creator);
  epLong3(block) = SInt32(fileType);
  epHandle(block) = const_cast<void*>(bytes);
  epLong2(block) = length;
  ChartCallHost(101, &block);
  return epError(block);
}

SInt16 ChartHostLoadDocument(ConstStr255Param name, Handle* document) {
  EntryPointParams block;
  ChartBlockPutText(&block, name, kChartHostNameLimit);
  epHandle(block) = nullptr;
  ChartCallHost(100, &block);
  if (document != nullptr)
    *document = epError(block) == 0 ? static_cast<Handle>(epHandle(block)) : nullptr;
  return epError(block);
}
