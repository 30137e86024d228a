// The settings a print job prints with (PrintSettings.h).
//
// The print record's resource-id word is PrintRecordFields::reserved: the
// 'PSQ7' id the settings were loaded from. ClonePrintRecord carries it.
#include "reports/printing/PrintSettings.h"

#include <algorithm>
#include <cstring>

#include "engine/structure/PseudoResources.h"
#include "platform/CFString.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "reports/printing/PrintJob.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace reports {
namespace {

constexpr ResType kFormPrintSettingsType = 'PSQ7';
// The print settings' margin value that takes the printer's own edge.
constexpr SInt16 kPrinterEdge = -1;
// A plug-in is handed a block only when it is longer than this.
constexpr Size kLargestRefusedExport = 65;

PrintRecordFields& Fields(PrintRecord record) {
  return *reinterpret_cast<PrintRecordFields*>(*record);
}

bool HoldsClassicRecord(PrintRecord record) { return Fields(record).classicMarker != 0; }

SInt16 ClampToWord(SInt32 value) { return SInt16(std::clamp<SInt32>(value, -32768, 32767)); }

}  // namespace

// ---- Margins and the printable page ----

void ResetPrintMargins() {
  shell::taskuser* process = shell::CurrentProcessRecord();
  if (!process) return;
  for (SInt16& margin : process->printMargins) margin = kPrinterEdge;
}

void GetPrintablePageRect(Rect* rect, PrintRecord record) {
  *rect = Rect{0, 0, 0, 0};
  if (!record) return;
  SInt16 margins[4] = {kPrinterEdge, kPrinterEdge, kPrinterEdge, kPrinterEdge};
  if (const shell::taskuser* process = shell::CurrentProcessRecord())
    std::copy(std::begin(process->printMargins), std::end(process->printMargins), margins);
  // A record not yet converted or validated has no page format to measure:
  // it gets the session's defaults first.
  if (HoldsClassicRecord(record) || !GetPrintRecordPageFormat(record)) EnsurePrintObjects(record);
  Rect paper{0, 0, 0, 0};
  Rect page{0, 0, 0, 0};
  GetPrintPaperRect(record, &paper);
  if (std::find(std::begin(margins), std::end(margins), kPrinterEdge) != std::end(margins))
    GetPrintPageRect(record, &page);
  // Margins come from the language: the sums are taken in 32 bits and kept
  // to the rectangle's 16.
  rect->top = margins[0] == kPrinterEdge ? page.top : ClampToWord(SInt32(paper.top) + margins[0]);
  rect->left =
      margins[1] == kPrinterEdge ? page.left : ClampToWord(SInt32(paper.left) + margins[1]);
  rect->bottom =
      margins[2] == kPrinterEdge ? page.bottom : ClampToWord(SInt32(paper.bottom) - margins[2]);
  rect->right =
      margins[3] == kPrinterEdge ? page.right : ClampToWord(SInt32(paper.right) - margins[3]);
}

void RefreshPrintablePageRect(PrintRecord record) {
  Rect dropped;
  GetPrintablePageRect(&dropped, record);
}

// ---- The job's name ----

void SetPrintJobNameBuffer(ConstStr255Param name) {
  Str255& buffer = PrintJob().jobNameBuffer;
  if (!name) {
    buffer[0] = 0;
    return;
  }
  std::memcpy(buffer, name, size_t(name[0]) + 1);
}

void ApplyPrintJobName(PrintRecord record, ConstStr255Param name) {
  PrintJobState& job = PrintJob();
  ConstStr255Param chosen = nullptr;
  if (job.jobNameOverride) {
    chosen = job.jobNameOverride;
  } else {
    if (name) SetPrintJobNameBuffer(name);
    if (job.jobNameBuffer[0] != 0) chosen = job.jobNameBuffer;
  }
  if (chosen && record) {
    EnsurePrintObjects(record);
    if (PMPrintSettings settings = GetPrintRecordSettings(record)) {
      if (CFStringRef text = CFStringCreateWithBytes(nullptr, chosen + 1, chosen[0],
                                                     kCFStringEncodingMacRoman, false)) {
        (void)PMPrintSettingsSetJobName(settings, text);
        CFRelease(text);
      }
    }
  }
  job.jobNameBuffer[0] = 0;
}

// ---- A form's stored settings ----

void LoadFormPrintSettings(const void* classicRecord, SInt16 resourceId) {
  PrintRecord loaded = NewPrintRecordFromOld(classicRecord);
  if (!loaded) return;
  bool imported = false;
  if (resourceId != 0) {
    // The structure's file keeps the data: the import copies it.
    if (Handle stored = GetPseudoResource(kFormPrintSettingsType, resourceId, false))
      imported = ImportPrintSettingsBlock(loaded, stored);
  }
  Fields(loaded).reserved = imported ? resourceId : SInt16(0);
  ReplaceJobPrintRecord(loaded);
}

SInt16 GetPrintRecordResourceId(PrintRecord record) {
  return record && !HoldsClassicRecord(record) ? Fields(record).reserved : SInt16(0);
}

void ClearClassicPrintRecord(void* classicRecord) {
  auto* bytes = static_cast<UInt8*>(classicRecord);
  if (!bytes || platform::ReadBE16(bytes) != 0) return;
  std::memset(bytes, 0, size_t(kClassicPrintRecordSize));
  platform::WriteBE16(bytes, 1);
}

// ---- Exchange with plug-ins ----

Handle ExportPrintSettingsBlock(PrintRecord record) {
  if (!record || HoldsClassicRecord(record)) return nullptr;
  if (StorePrintSettings(record) != noErr) return nullptr;
  // The block leaves the record: the plug-in owns it now.
  Handle block = Fields(record).storedData;
  Fields(record).storedData = nullptr;
  Fields(record).storedDataCopied = 0;
  if (block && GetHandleSize(block) <= kLargestRefusedExport) {
    DisposeHandle(block);
    return nullptr;
  }
  return block;
}

bool ImportPrintSettingsBlock(PrintRecord record, Handle block) {
  if (!record || HoldsClassicRecord(record)) return false;
  // Not converted until ApplyStoredPrintSettings has taken the new block.
  Fields(record).fresh = 1;
  const Size size = block && *block ? GetHandleSize(block) : 0;
  if (size < kStoredMinimumSize) {
    SetPrintRecordStoredData(record, nullptr);
    return false;
  }
  Handle held = GetPrintRecordStoredData(record);
  if (held) {
    SetHandleSize(held, size);
    // A block that cannot take the new bytes must not be applied as it was.
    if (MemError() != noErr) {
      SetPrintRecordStoredData(record, nullptr);
      return false;
    }
  } else {
    held = NewHandle(size);
    if (!held) return false;
    SetPrintRecordStoredData(record, held);
  }
  std::memmove(*held, *block, size_t(size));
  if (ApplyStoredPrintSettings(record) != noErr) {
    // The record keeps no block it could not apply.
    SetPrintRecordStoredData(record, nullptr);
    return false;
  }
  return true;
}

namespace {

void Swap16At(UInt8* b, Size offset) { platform::Swap16InBuffer(b + offset, 1); }
void Swap32At(UInt8* b, Size offset) { platform::Swap32InBuffer(b + offset, 1); }
void Swap64At(UInt8* b, Size offset) { std::reverse(b + offset, b + offset + 8); }

// The classic print record: its words and longs, bytes between left alone.
void SwapClassicRecord(UInt8* c) {
  Swap16At(c, 0);
  for (Size at = 2; at < 16; at += 2) Swap16At(c, at);   // printer information
  for (Size at = 16; at < 24; at += 2) Swap16At(c, at);  // the paper rectangle
  for (Size at : {24, 26, 28}) Swap16At(c, at);
  for (Size at = 32; at < 46; at += 2) Swap16At(c, at);  // the job's printer information
  for (Size at : {46, 48, 50, 52, 54}) Swap16At(c, at);  // band information
  for (Size at : {62, 64, 66}) Swap16At(c, at);          // first page, last page, copies
  for (Size at : {70, 74}) Swap32At(c, at);
  Swap16At(c, 78);
  for (Size at = 82; at < 120; at += 2) Swap16At(c, at);
}

}  // namespace

OSStatus SwapPrintSettingsBlock(Handle block) {
  if (!block || !*block) return paramErr;
  const SInt64 size = GetHandleSize(block);
  if (size < SInt64(kStoredHeaderSize)) return paramErr;
  auto* b = reinterpret_cast<UInt8*>(*block);
  // Read as they will stand once turned: a block that would not be one of
  // ours then was not written by a plug-in of the other order.
  const SInt64 classicOffset = platform::ReadLE32(b);
  const UInt16 version = platform::ReadLE16(b + 4);
  const SInt64 settingsLength = platform::ReadLE32(b + 6);
  const SInt64 formatLength = platform::ReadLE32(b + 10);
  if (classicOffset != SInt64(kStoredClassicOffset) || version != kStoredFormatVersion ||
      SInt64(kStoredHeaderSize) + settingsLength + formatLength > size)
    return paramErr;
  Swap32At(b, 0);
  Swap16At(b, 4);
  Swap32At(b, 6);
  Swap32At(b, 10);
  Swap16At(b, 14);                               // kind
  for (Size at : {16, 20, 24}) Swap32At(b, at);  // copies, first and last page
  Swap16At(b, 28);                               // orientation
  Swap64At(b, 30);                               // scale
  Swap16At(b, 38);                               // colour mode
  // Two doubles (the resolutions) at 40 and 48, then four words at 56.
  Swap64At(b, 40);
  Swap64At(b, 48);
  for (Size at = 56; at < 64; at += 2) Swap16At(b, at);
  SwapClassicRecord(b + kStoredClassicOffset);
  return noErr;
}

}  // namespace reports
