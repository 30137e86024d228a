#include "plugins/host/ApplicationServices.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "backup/archive/VChecksumMD5.h"
#include "engine/index/jobs/IndexJobs.h"
#include "engine/index/namedsel/NamedSelection.h"
#include "engine/structure/CPseudoResFile.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/SecurityManager.h"
#include "framework/system/DateTimeText.h"
#include "framework/system/LowMemoryHandler.h"
#include "framework/system/PictComponentSizes.h"
#include "framework/system/PictureGifHooks.h"
#include "framework/system/QuickTimePictures.h"
#include "framework/system/TextSettings.h"
#include "language/core/DisplayFormats.h"
#include "language/core/LangValue.h"
#include "language/core/MethodLookup.h"
#include "platform/Extended80.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "plugins/host/HostSemaphores.h"
#include "reports/printing/PrintHookSlot.h"
#include "shell/AppFolders.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessEnding.h"
#include "shell/ProcessEvents.h"
#include "shell/ProcessTable.h"
#include "shell/TaskUser.h"

namespace plugins {
namespace {

using HostService = std::function<void(HostParamBlock*)>;

WebServerHostSeams gWebSeams;
ApplicationHookState gAppHooks;
CompressionCodecs gCodecs;

// ---- Processes and events.

void EndCurrentProcess(HostParamBlock* block) {
  // The main loop is no process: there is nothing to end and nowhere to
  // return to.
  if (shell::CurrentProcessRecord() == nullptr) {
    block->error = -1;
    return;
  }
  shell::EndProcess(shell::GetCurrentProcessNumber());
  shell::ExitCurrentProcess();
}

void DelayProcessFor(HostParamBlock* block) {
  // value1 the process (0: the running one), value2 the ticks.
  const SInt16 n = block->longs[0] > 0 ? SInt16(block->longs[0]) : shell::GetCurrentProcessNumber();
  shell::DelayProcess(n, block->longs[1]);
  if (n == shell::GetCurrentProcessNumber()) shell::YieldProcess();
}

void CountProcesses(HostParamBlock* block) {
  const SInt16 count = shell::GetProcessCount();
  SInt32 alive = 0;
  for (SInt16 n = 1; n <= count; ++n)
    if (shell::IsProcessAlive(n)) ++alive;
  block->longs[0] = count;
  block->longs[1] = alive;
}

void PostEventToProcess(HostParamBlock* block) {
  const auto* record = static_cast<const EventRecord*>(block->handleOrPtr);
  if (record == nullptr) {
    block->error = -2;
    return;
  }
  const SInt16 n = block->longs[0] == -2 ? shell::GetFrontProcessNumber() : SInt16(block->longs[0]);
  shell::PostProcessEvent(*record, n);
}

void PollEvent(HostParamBlock* block) {
  EventRecord local{};
  auto* record = static_cast<EventRecord*>(block->handleOrPtr);
  block->byte8 =
      shell::EventAvailForProcess(UInt16(block->longs[0]), record ? record : &local) ? 1 : 0;
}

// ---- Settings and addresses.

void DefaultCentury(HostParamBlock* block) {
  const DatabaseTextSettings& settings = TextSettings().database;
  if (settings.defaultCentury != 0) {
    block->longs[0] = settings.centuryPivot;
    block->longs[1] = settings.defaultCentury;
  } else {
    block->longs[0] = 30;
    block->longs[1] = 19;
  }
}

// The language's text conversions, in the order plug-ins index them.
void ConversionRoutines(HostParamBlock* block) {
  void** table = static_cast<void**>(block->longAddresses[0]);
  if (table == nullptr) {
    block->error = -2;
    return;
  }
  using TextToDateProc = void (*)(ConstStr255Param, DateRecord*);
  using DateToTextProc = void (*)(const DateRecord&, StringPtr, SInt16);
  using TimeToTextProc = void (*)(SInt32, StringPtr, SInt16);
  using TextToTimeProc = void (*)(ConstStr255Param, SInt32*);
  using FormatProc = void (*)(Str255, ConstStr255Param);
  table[0] = reinterpret_cast<void*>(static_cast<TextToDateProc>(&TextToDate));
  table[1] = reinterpret_cast<void*>(static_cast<DateToTextProc>(&DateToText));
  table[2] = reinterpret_cast<void*>(static_cast<TimeToTextProc>(&TimeToText));
  table[3] = reinterpret_cast<void*>(static_cast<TextToTimeProc>(&TextToTime));
  table[4] = reinterpret_cast<void*>(static_cast<FormatProc>(&language::ApplyDisplayFormat));
  table[5] = reinterpret_cast<void*>(static_cast<FormatProc>(&language::ApplyTextDisplayFormat));
}

void InstallHook(HostParamBlock* block) {
  const SInt32 kind = block->longs[0];
  if (kind == 2) {
    // The print hook is the print job's: it refuses while a display is open.
    block->error = reports::InstallPrintHook(
        reinterpret_cast<reports::PrintHookProc>(block->longAddresses[1]), SInt16(block->longs[2]));
    return;
  }
  if (kind != 1) {
    block->error = -2;
    return;
  }
  if (gAppHooks.progressRunning && gAppHooks.progressRunning()) {
    block->error = -3;
    return;
  }
  gAppHooks.progress.procedure = block->longAddresses[1];
  gAppHooks.progress.tag = SInt16(block->longs[2]);
}

// 156 and 157: a new handle of the same reals in the other width; the
// caller keeps the old one.
void ConvertRealHandle(HostParamBlock* block, bool toExtended) {
  Handle source = static_cast<Handle>(block->handleOrPtr);
  if (source == nullptr) {
    block->error = -2;
    return;
  }
  const size_t from = toExtended ? sizeof(double) : sizeof(extended80);
  const size_t to = toExtended ? sizeof(extended80) : sizeof(double);
  const SInt64 count = SInt64(GetHandleSize(source)) / SInt64(from);
  if (count * SInt64(to) > INT32_MAX) {
    block->error = memFullErr;
    return;
  }
  Handle result = NewHandle(Size(count * SInt64(to)));
  if (result == nullptr) {
    block->error = MemError();
    return;
  }
  for (SInt64 i = 0; i < count; ++i) {
    const char* in = *source + i * SInt64(from);
    char* out = *result + i * SInt64(to);
    if (toExtended) {
      double d;
      std::memcpy(&d, in, sizeof d);
      extended80 x;
      dtox80(&d, &x);
      std::memcpy(out, &x, sizeof x);
    } else {
      extended80 x;
      std::memcpy(&x, in, sizeof x);
      const double d = x80tod(&x);
      std::memcpy(out, &d, sizeof d);
    }
  }
  block->handleOrPtr = result;
  block->error = noErr;
}

void DisposeLanguageValue(HostParamBlock* block) {
  if (auto* value = static_cast<LangValue*>(block->longAddresses[0])) DisposeValue(value);
}

// 335 and 411: a folder's colon path in text; empty when there is none, or
// when it is longer than 255 characters (a cut path would name another
// folder).
void FolderPathText(HostParamBlock* block, SInt32 kind) {
  const std::string path = shell::AppFolderPath(kind);
  const size_t n = path.size() <= 255 ? path.size() : 0;
  block->text[0] = UInt8(n);
  std::memcpy(block->text + 1, path.data(), n);
}

// ---- The web server, through its seams.

void WebServerState(HostParamBlock* block) {
  block->longs[0] = gWebSeams.port ? gWebSeams.port() : 0;
  block->longs[1] = gWebSeams.listenerProcess ? gWebSeams.listenerProcess() : 0;
}

void WebSession(HostParamBlock* block) {
  SInt32 random = 0, counter = 0;
  if (gWebSeams.session && !gWebSeams.session(&random, &counter)) random = counter = 0;
  block->longs[0] = random;
  block->longs[1] = counter;
  char text[32];
  const int n = std::snprintf(text, sizeof text, "%d.%d", int(random), int(counter));
  block->text[0] = UInt8(n);
  std::memcpy(block->text + 1, text, size_t(n));
}

// ---- Compression (441). Where its blocks lie in the parameter block is
// this host's choice, read from the values in order: the uncompressed side
// first (value1 its address, value2 its length), then the compressed side
// (value3 its address, value4 its length, which only expansion reads). The
// codec is the low byte of the handle field (1 the LZ77 codec, any other
// value LZSS).
void ServeCompression(HostParamBlock* block) {
  const bool lz77 = UInt8(reinterpret_cast<uintptr_t>(block->handleOrPtr)) == 1;
  void* plain = block->longAddresses[0];
  void* packed = block->longAddresses[2];
  const SInt32 plainLength = block->longs[1], packedLength = block->longs[3];
  SInt32 result = 0;
  if (block->byte8 != 0) {
    if (auto compress = lz77 ? gCodecs.lz77Compress : gCodecs.lzssCompress)
      result = compress(plain, packed, plainLength);
    // The LZ77 codec's stored form gains nothing: as if it did not compress.
    if (lz77 && result > 0 && static_cast<const UInt8*>(packed)[0] == 1) result = 0;
  } else if (auto expand = lz77 ? gCodecs.lz77Expand : gCodecs.lzssExpand) {
    result = expand(packed, plain, plainLength, packedLength);
  }
  // The result size goes where a plug-in reads it; the program's own
  // answer word lies past a plug-in's block.
  block->pointer = result == memFullErr ? 0 : result;
}

// ---- Services whose layer is not built yet: one log line each, once.

void AnswerNothingYet(HostParamBlock* block, SInt32 selector, bool* logged) {
  if (!*logged) {
    *logged = true;
    platform::Logf(platform::LogLevel::kInfo, "host selector %d: not available in this server",
                   int(selector));
  }
  switch (selector) {
    case 81:
    case 515: block->handleOrPtr = nullptr; break;
    default: break;
  }
}

// ---- Pictures.

// Selector 254: the picture in handleOrPtr converted into a new handle
// (the plug-in's) in value1's address slot, null when nothing converts.
// 'QTIM' in value2 asks the graphics exporter of subtype value3; anything
// else ('GIF ', 'gif ' included) asks for a GIF image, and short memory
// there answers error -108.
void ConvertPluginPicture(HostParamBlock* block) {
  auto* picture = static_cast<Handle>(block->handleOrPtr);
  Handle data = nullptr;
  if (picture != nullptr && *picture != nullptr) {
    if (block->longs[1] == SInt32(MakeOSType("QTIM")))
      data = QTExportPicture(reinterpret_cast<PicHandle>(picture), OSType(block->longs[2]));
    else if (const auto convert = CurrentPictureGifHooks().convertPictureToGif)
      block->error = convert(picture, &data);
  }
  block->longAddresses[0] = data;
  block->longs[0] = 0;
}

// ---- The structure's resource files.

// The file a resource-file selector works on: outside callers name it in
// tableNumber, the framework's design resource file in resFile.
SInt16 ResourceFileOf(const HostParamBlock* block) {
  return block->internalCall ? block->resFile : block->tableNumber;
}

template <typename Action>
void WithResourceFile(HostParamBlock* block, Action action) {
  const SInt16 saved = CurPseudoResFile();
  UsePseudoResFile(ResourceFileOf(block));
  action();
  block->error = PseudoResError();
  UsePseudoResFile(saved);
}

void StructureResourceFiles(HostParamBlock* block) {
  const CPseudoResFile* base = GetBaseFile();
  const SInt16 structure = base != nullptr ? base->RefNum() : 0;
  block->tableNumber = structure;
  block->fieldNumber = shell::AppGlobals().applicationResFile;
  if (block->internalCall) {
    // No resource fork comes with a structure here.
    block->resFile = structure;
    block->resFork = -1;
  }
  if (structure == 0) block->error = -1;
}

void UseResourceFile(HostParamBlock* block) {
  const SInt16 previous = CurPseudoResFile();
  UsePseudoResFile(ResourceFileOf(block));
  block->error = PseudoResError();
  block->tableNumber = previous;
}

// ---- Named selections.

void UseNamedSelectionService(HostParamBlock* block) {
  // The table it answers is 0 when the selection was not there or could
  // not be used.
  if (UseNamedSelection(block->text) == 0) block->error = -9977;
}

void ClearNamedSelectionService(HostParamBlock* block) {
  block->error = ClearNamedSelection(block->text);
}

// ---- The file digest.

void WriteDigest(HostParamBlock* block, const unsigned char (&md5)[16]) {
  static const char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) {
    block->digest[2 * i] = kHex[md5[i] >> 4];
    block->digest[2 * i + 1] = kHex[md5[i] & 15];
  }
  block->digest[32] = 0;
}

const std::vector<std::pair<SInt32, HostService>>& Services() {
  static bool logged81 = false, logged515 = false;
  static const std::vector<std::pair<SInt32, HostService>> services = {
      // Processes, events and windows.
      {86, EndCurrentProcess},
      {87,
       [](HostParamBlock* b) {
         IgnoreError(shell::SuspendProcess(SInt16(b->longs[0])), "no error word");
       }},
      {88,
       [](HostParamBlock* b) {
         IgnoreError(shell::ResumeProcess(SInt16(b->longs[0])), "no error word");
       }},
      {89, DelayProcessFor},
      {91, [](HostParamBlock* b) { b->longs[0] = shell::GetCurrentProcessNumber(); }},
      {93, [](HostParamBlock*) { shell::YieldIfSliceExpired(); }},
      {122, [](HostParamBlock*) { shell::YieldProcess(); }},
      {95, CountProcesses},
      {97, [](HostParamBlock* b) { shell::BringProcessToFront(SInt16(b->longs[0])); }},
      {165, PostEventToProcess},
      {362, PollEvent},
      {567, [](HostParamBlock* b) { b->longs[0] = shell::GetFrontProcessNumber(); }},
      // Application state.
      {531, DefaultCentury},
      {401, ConversionRoutines},
      {45, [](HostParamBlock* b) { b->longs[0] = 1; }},
      {432, [](HostParamBlock* b) { b->longs[0] = 0; }},
      {129, [](HostParamBlock* b) { b->handleOrPtr = nullptr; }},
      {149,
       [](HostParamBlock* b) {
         b->longs[0] = gAppHooks.databaseFrozen && gAppHooks.databaseFrozen() ? 1 : 0;
       }},
      {107, [](HostParamBlock*) { gAppHooks.spareFlag = 1; }},
      {108, [](HostParamBlock*) { gAppHooks.spareFlag = 0; }},
      {119,
       [](HostParamBlock* b) {
         b->longs[1] = 10000;
         b->error = -1;
       }},
      {593, [](HostParamBlock* b) { b->error = memFullErr; }},
      {143, [](HostParamBlock*) {}},
      {144, [](HostParamBlock*) {}},
      // Plug-ins, methods and language values.
      {168, InstallHook},
      {156, [](HostParamBlock* b) { ConvertRealHandle(b, true); }},
      {157, [](HostParamBlock* b) { ConvertRealHandle(b, false); }},
      {410, DisposeLanguageValue},
      {117,
       [](HostParamBlock* b) {
         const language::ProjectMethodListState& methods = language::ProjectMethodList();
         b->longs[0] = methods.table != nullptr ? language::FindMethodByName(
                                                      methods.table, methods.count, b->text, false)
                                                : 0;
       }},
      {69,
       [](HostParamBlock* b) {
         b->handleOrPtr = reinterpret_cast<void*>(static_cast<SInt32 (*)(Size)>(&LowMemoryHandler));
       }},
      // The web server.
      {172,
       [](HostParamBlock*) {
         if (gWebSeams.start) gWebSeams.start();
       }},
      {173,
       [](HostParamBlock*) {
         if (gWebSeams.stop) gWebSeams.stop();
       }},
      {174, WebServerState},
      {175,
       [](HostParamBlock* b) {
         if (gWebSeams.setPort) gWebSeams.setPort(b->longs[0]);
       }},
      {176, WebSession},
      // Pictures.
      {254, ConvertPluginPicture},
      // A plug-in's picture: its direct pixel maps of more than 8 bits per
      // component are corrected; 1 when anything changed.
      {562,
       [](HostParamBlock* b) {
         b->error = ClampPictComponentSizes(static_cast<Handle>(b->handleOrPtr)) ? 1 : 0;
       }},
      // Layers not built yet.
      {81, [](HostParamBlock* b) { AnswerNothingYet(b, 81, &logged81); }},
      {515, [](HostParamBlock* b) { AnswerNothingYet(b, 515, &logged515); }},
      {400, [](HostParamBlock* b) { b->longs[0] = GetCurrentUserID(); }},
      {335, [](HostParamBlock* b) { FolderPathText(b, shell::kAppFolderAboveBundle); }},
      {411, [](HostParamBlock* b) { FolderPathText(b, shell::kAppFolderStructure); }},
      // The structure's resource files.
      {315,
       [](HostParamBlock* b) {
         WithResourceFile(b, [b] { DetachPseudoResource(static_cast<Handle>(b->handleOrPtr)); });
       }},
      {316,
       [](HostParamBlock* b) {
         WithResourceFile(b, [b] { ChangedPseudoResource(static_cast<Handle>(b->handleOrPtr)); });
       }},
      {343,
       [](HostParamBlock* b) {
         const SInt16 saved = CurPseudoResFile(), file = ResourceFileOf(b);
         ClosePseudoResFile(file, true);
         b->error = PseudoResError();
         if (saved != file) UsePseudoResFile(saved);
       }},
      {348,
       [](HostParamBlock* b) {
         UpdatePseudoResFile(ResourceFileOf(b));
         b->error = PseudoResError();
       }},
      {384, UseResourceFile},
      {347, StructureResourceFiles},
      // Named selections.
      {355, UseNamedSelectionService},
      {412, [](HostParamBlock* b) { b->byte8 = CheckFieldIndex(b->tableNumber, b->fieldNumber); }},
      {413,
       [](HostParamBlock* b) { b->error = RebuildFieldIndex(b->tableNumber, b->fieldNumber); }},
      {356, ClearNamedSelectionService},
      {441, ServeCompression},
      // The named semaphores' wait and the file digest.
      {605, ServeTakeSemaphore},
      {606, ServeFileDigest},
  };
  return services;
}

}  // namespace

WebServerHostSeams& WebServerSeams() { return gWebSeams; }
ApplicationHookState& ApplicationHooks() { return gAppHooks; }
CompressionCodecs& CurrentCompressionCodecs() { return gCodecs; }

void RegisterApplicationServices(
    const std::function<void(SInt32, std::function<void(HostParamBlock*)>)>& add) {
  for (const auto& [selector, serve] : Services()) add(selector, serve);
  for (SInt32 s : {21, 22, 127, 160, 423, 435, 436, 519, 520, 521, 522, 526, 527, 530})
    add(s, [](HostParamBlock* b) { b->error = -1; });
}

void ServeFileDigest(HostParamBlock* block) {
  const char* path = static_cast<const char*>(block->longAddresses[0]);
  if (path == nullptr) {
    block->error = -2;
    return;
  }
  FSRef ref;
  OSErr err = FSMakeRefFromColonPath(std::string_view(path, strnlen(path, 4096)), &ref);
  bool isFolder = false;
  if (err == noErr) err = FSRefExists(ref, &isFolder);
  if (err != noErr) {
    block->error = err == fnfErr || err == dirNFErr ? SInt16(fnfErr) : SInt16(-38);
    return;
  }
  VChecksumMD5 md5;
  // Files here have no resource fork: it reads as empty.
  if (block->longs[1] == 0) {
    SInt16 fork = 0;
    if (isFolder || FSOpenFork(ref, fsRdPerm, &fork) != noErr) {
      block->error = -38;
      return;
    }
    std::vector<unsigned char> chunk(32768);
    for (;;) {
      SInt32 count = SInt32(chunk.size());
      err = FSRead(fork, &count, chunk.data());
      if (count > 0) md5.Update(chunk.data(), UInt32(count));
      if (err != noErr) break;
    }
    IgnoreError(FSCloseFork(fork), "read-only: nothing to lose");
    if (err != eofErr) {
      block->error = err;
      return;
    }
  }
  unsigned char md[VChecksumMD5::kDigestSize];
  md5.Final(md);
  WriteDigest(block, md);
  block->error = noErr;
}

void ResetApplicationServicesForTests() {
  gWebSeams = WebServerHostSeams{};
  gAppHooks = ApplicationHookState{};
  gCodecs = CompressionCodecs{};
}

}  // namespace plugins
