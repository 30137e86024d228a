/*
 * Serves plug-ins' print requests from the one print record that PrintingSession() holds, so a
 * change made by one call is seen by later calls. RegisterPrintSelectors ties selector numbers to
 * the functions here, and each function gets the caller's parameter block, which carries both the
 * request and the answer. Functions that return or clear values do so before they look for the
 * record, so a call made before printing is set up leaves no old value behind. The two printer
 * functions go through the language commands instead and also set the OK variable.
 */
#include "plugins/host/PrintSelectors.h"

#include <string>

#include "framework/system/PrintRecords.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/PrintOptionCommands.h"
#include "language/core/CommandParams.h"
#include "platform/Files.h"
#include "platform/TextEncoding.h"
#include "platform/draw/Printing.h"
#include "reports/printing/PrintSettings.h"

namespace plugins {
namespace {

// value1 to value4 from `first` (0-based) on, in both views.
void ClearPrintValues(HostParamBlock* block, int first) {
  // Starting at 1 spares value1, which SetSettings still reads after clearing as its request to
  // reset the range.
  for (int i = first; i < 4; ++i) {
    block->longs[i] = 0;
    block->longAddresses[i] = nullptr;
  }
}

// The program's print record; null while printing is not set up.
PrintRecord SetUpRecord() { return PrintingSession().defaultRecord; }

// The text is a length byte followed by that many characters, with no terminator, so at most 255
// bytes are read.
std::string PrintBlockText(const HostParamBlock* block) {
  return std::string(reinterpret_cast<const char*>(block->text + 1), block->text[0]);
}

// Everything handed out still belongs to the record or the session; the caller must not dispose of
// it. The error word is not written here.
void PrintObjects(HostParamBlock* block) {
  block->handleOrPtr = nullptr;
  ClearPrintValues(block, 0);
  PrintRecord record = SetUpRecord();
  if (!record) return;
  // Validation makes the objects, and defaults for invalid ones.
  ValidatePrintRecord(record);
  SetCurrentPrinterFromRecord(record);
  block->handleOrPtr = GetOldPrintRecordHandle(record);
  block->longAddresses[0] = GetPrintRecordSettings(record);
  block->longAddresses[1] = GetPrintRecordPageFormat(record);
  block->longAddresses[2] = PrintingSession().session;
  block->longs[3] = PrintingSession().session ? GetPrintSessionError() : 0;
}

void FlattenedSettings(HostParamBlock* block) {
  block->handleOrPtr = nullptr;
  ClearPrintValues(block, 0);
  PrintRecord record = SetUpRecord();
  if (!record) {
    block->error = 0;
    return;
  }
  // Ownership passes to the caller with the handle; nothing here keeps or frees it.
  Handle settings = reports::ExportPrintSettingsBlock(record);
  block->handleOrPtr = settings;
  block->error = settings ? 1 : -1;
}

void SetSettings(HostParamBlock* block) {
  ClearPrintValues(block, 1);
  PrintRecord record = SetUpRecord();
  if (!record) {
    block->error = 0;
    return;
  }
  Handle settings = static_cast<Handle>(block->handleOrPtr);
  if (!settings || !reports::ImportPrintSettingsBlock(record, settings)) {
    block->error = -1;
    return;
  }
  // Runs after the import because it must override the range and copies the block brought: a block
  // saved with 3 copies gives 3 when value1 is 0, and 1 when value1 is 1.
  if (block->longs[0] > 0) {
    PMPrintSettings objects = GetPrintRecordSettings(record);
    // The calls stop at the first refusal, and the record is validated only when all four were
    // accepted.
    const bool reset = PMSetPageRange(objects, 1, kPMPrintAllPages) == noErr &&
                       PMSetFirstPage(objects, 1, false) == noErr &&
                       PMSetLastPage(objects, kPMPrintAllPages, false) == noErr &&
                       PMSetCopies(objects, 1, false) == noErr;
    if (reset) IgnoreStatus(ValidatePrintRecordNow(record), "a live record");
  }
  block->error = 1;
}

bool IsFileKind(SInt32 kind) {
  return kind == kPrintDestinationPostScript || kind == kPrintDestinationPdf ||
         kind == kPrintDestinationPict;
}

// A refused request gets no error of its own: the function returns before the record is changed,
// so the earlier destination stays.
void ChooseDestination(HostParamBlock* block) {
  PrintRecord record = SetUpRecord();
  const SInt32 kind = block->longs[0];
  if (!record || kind < kPrintDestinationPrinter || kind > kPrintDestinationFax) return;
  // The settings a plug-in names must be the record's own: any other
  // address is not an object of ours.
  if (block->longs[1] == SInt32('PDST') && block->longAddresses[2] != nullptr &&
      block->longAddresses[2] != GetPrintRecordSettings(record))
    return;
  // Stays null for the printer, preview and fax kinds, and setting it then removes the path of an
  // earlier file job.
  CFStringRef path = nullptr;
  if (IsFileKind(kind)) {
    FSRef file;
    if (block->text[0] == 0 ||
        FSMakeRefFromColonPath(MacRomanToUtf8(PrintBlockText(block)), &file) != noErr)
      return;
    // Asked before anything is created, so a refused name leaves no new file on disk.
    const platform::draw::PrintingPlaceHooks& places = platform::draw::PrintingPlaces();
    if (places.isProtectedFile && places.isProtectedFile(file)) return;
    bool isFolder = false;
    const OSErr exists = FSRefExists(file, &isFolder);
    // Only "file not found" is accepted as a failure, since the file can then be made; a folder or
    // another error ends the request.
    if ((exists == noErr && isFolder) || (exists != noErr && exists != fnfErr)) return;
    if (exists == fnfErr && FSCreateFile(file, 'Q706', 'TEXT') != noErr) return;
    // Built from the file reference rather than the plug-in's text, so the record gets the path as
    // UTF-8.
    path =
        CFStringCreateWithCString(nullptr, FSRefGetColonPath(file).c_str(), kCFStringEncodingUTF8);
    if (!path) return;
  }
  // The path first: clearing it clears the record's "destination set".
  IgnoreStatus(SetPrintDestinationPath(record, path), "a live record");
  IgnoreStatus(SetPrintDestinationKind(record, kind), "a live record");
  // Balances the string created above; CFRelease must not be given null, which is what the other
  // kinds have.
  if (path) CFRelease(path);
}

// The missing handle is reported before the set-up is checked, so it answers -1 even when printing
// is not set up.
void ConvertSettings(HostParamBlock* block) {
  ClearPrintValues(block, 1);
  Handle settings = static_cast<Handle>(block->handleOrPtr);
  if (!settings) {
    block->error = -1;
    return;
  }
  if (!SetUpRecord()) {
    block->error = 0;
    return;
  }
  block->error = reports::SwapPrintSettingsBlock(settings) == noErr ? 1 : -1;
}

void CurrentPrinter(HostParamBlock* block) {
  std::string name;
  const bool found = language::commands::CurrentPrinterName(&name);
  // The limit is 255 because the length must fit in the single byte written next.
  const SInt32 kept =
      language::commands::WholeCharacterLength(name.data(), SInt32(name.size()), 255);
  block->text[0] = UInt8(kept);
  name.copy(reinterpret_cast<char*>(block->text + 1), size_t(kept));
  language::SetOK(found ? 1 : 0);
}

void ChoosePrinter(HostParamBlock* block) {
  const bool done = language::commands::ChooseCurrentPrinter(PrintBlockText(block));
  block->error = done ? 0 : 1;
  language::SetOK(done ? 1 : 0);
}

}  // namespace

// The functions capture nothing, so `add` may keep them after this call returns.
void RegisterPrintSelectors(
    const std::function<void(SInt32, std::function<void(HostParamBlock*)>)>& add) {
  add(130, PrintObjects);
  add(581, FlattenedSettings);
  add(582, SetSettings);
  add(583, ChooseDestination);
  add(584, ConvertSettings);
  add(563, CurrentPrinter);
  add(564, ChoosePrinter);
}

}  // namespace plugins
