// The host entry point driven by random blocks, as a plug-in could hand
// them in. The first two bytes are the selector (big-endian int16, its sign
// the caller's); the next one chooses what the address members hold; the
// rest fills the block's bytes up to the program's own words.
//
// Address members never carry random bits: a plug-in's addresses are its
// own to get right. Each holds null or a sound object of the kind its
// selector reads (a handle, an event record, a table of six addresses, a
// language value, one of a few file paths), so that what is checked is the
// entry point's and the services' handling of every other byte. After every
// call: the error word is the table's for the numbers with no service or
// ignored, the internal mark follows the sign, and the language error, the
// guarded-section counter and the low-memory alert flag are back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "framework/system/HandleUtilities.h"
#include "language/core/LangValue.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "plugins/host/HostEntryPoint.h"
#include "shell/ErrorReporting.h"
#include "shell/Semaphores.h"

namespace {

SInt16 gGuard = 0;

// Services that find or create the application's folders outside the
// scratch folder.
bool IsFolderSelector(SInt32 s) { return s == 427 || s == 551; }

// Services that yield or wait for other processes: the fuzzer has none.
// 158 calls the procedure at its address, which is the plug-in's to get
// right.
bool Excluded(SInt32 selector) {
  const SInt32 s = selector < 0 ? -selector : selector;
  return s == 89 || s == 93 || s == 122 || s == 148 || s == 355 || s == 356 || s == 104 ||
         s == 158 || s == 443 || s == 444 || IsFolderSelector(s);
}

const std::string& PathChoice(UInt8 choice) {
  static const std::string paths[] = {
      "",
      platform::ColonPathFromPosix(fuzz::ScratchFolder()) + ":absent",
      platform::ColonPathFromPosix(fuzz::ScratchFolder()),
      platform::ColonPathFromPosix(std::string(Q7_SOURCE_DIR) + "/fuzz/FuzzSupport.h"),
  };
  return paths[choice % 4];
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  shell::CreateSemaphoreList();
  plugins::HostEntryHooks().guardedSection = &gGuard;
  // Selector 531 with an outside caller's real.
  std::vector<uint8_t> seed = {0x02, 0x13, 0x00};
  seed.resize(3 + 400, 0);
  fuzz::SeedCorpus(argc, argv, seed);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const SInt32 selector = SInt16((data[0] << 8) | data[1]);
  if (Excluded(selector)) return 0;
  const UInt8 addresses = data[2];

  HostParamBlock block;
  const size_t plain = offsetof(HostParamBlock, answer);
  std::memcpy(&block, data + 3, std::min(size - 3, plain));

  // The address members: null unless the choice bit gives a sound object.
  Handle handle = (addresses & 1) ? NewHandle(Size(data[2] % 64)) : nullptr;
  if (handle != nullptr && GetHandleSize(handle) > 0)
    std::memset(*handle, data[1], size_t(GetHandleSize(handle)));
  EventRecord event{};
  void* table[6] = {};
  char pathBuffer[64];
  LangValue value;
  const std::string& path = PathChoice(UInt8(addresses >> 4));
  const SInt32 magnitude = selector < 0 ? -selector : selector;
  block.handleOrPtr = nullptr;
  if (addresses & 1)
    block.handleOrPtr = (magnitude == 165 || magnitude == 362) ? static_cast<void*>(&event)
                                                               : static_cast<void*>(handle);
  if ((addresses & 1) && magnitude == 342) block.handleOrPtr = const_cast<char*>(path.c_str());
  // The services of one language value read it at the handle's place.
  const bool valueAtHandle = magnitude == 19 || magnitude == 20 || magnitude == 125 ||
                             magnitude == 126 || magnitude == 585 || magnitude == 586;
  if ((addresses & 1) && valueAtHandle) block.handleOrPtr = &value;
  for (void*& a : block.longAddresses) a = nullptr;
  if (addresses & 2) {
    if (magnitude == 401) block.longAddresses[0] = table;
    if (magnitude == 410 || magnitude == 31 || magnitude == 84) block.longAddresses[0] = &value;
    // A pointer record of the block's own bytes.
    if (magnitude == 585 || magnitude == 586) block.longAddresses[0] = block.text;
    if (magnitude == 606) block.longAddresses[0] = const_cast<char*>(path.c_str());
    // The path buffers of 115 and 137, with a size that is the buffer's.
    if (magnitude == 115 || magnitude == 137) {
      block.longAddresses[2] = pathBuffer;
      block.longs[3] = SInt32(UInt32(block.longs[3]) % (sizeof pathBuffer + 1));
    }
  }
  block.textPointer = nullptr;
  if (magnitude == 605) block.longs[1] = 0;        // no waiting without processes
  if (magnitude == 434) block.longs[1] &= 0xFFFF;  // handle sizes within reason

  gGuard = SInt16(data[2]);
  const SInt16 guardBefore = gGuard;
  LowMemoryAlertFlag = (addresses & 8) ? 1 : 0;
  const UInt8 alertBefore = LowMemoryAlertFlag;
  shell::LanguageErrorCode() = 0;

  plugins::HostEntryPoint(selector, &block);

  // 602-604 given positive are served alone and leave the rest as it was.
  if (selector < 602 || selector > 604) {
    if (block.internalCall != (selector < 0 ? 1 : 0)) std::abort();
    if (gGuard != guardBefore || LowMemoryAlertFlag != alertBefore) std::abort();
    if (shell::LanguageErrorCode() != 0) std::abort();
    const plugins::HostSelectorKind kind = plugins::ClassifyHostSelector(UInt16(magnitude));
    if (magnitude > plugins::kHostLastSelector || kind == plugins::HostSelectorKind::kNoService) {
      if (block.error != -1) std::abort();
    } else if (kind == plugins::HostSelectorKind::kIgnored && block.error != 0) {
      std::abort();
    }
  }

  // Handles a service made are the caller's, as a plug-in's would be.
  if ((magnitude == 156 || magnitude == 157 || (magnitude >= 324 && magnitude <= 326) ||
       magnitude == 112 || magnitude == 145) &&
      block.handleOrPtr != handle && block.handleOrPtr)
    DisposeHandle(static_cast<Handle>(block.handleOrPtr));
  // What the handle services made is the caller's; 434's code 2 disposed
  // the caller's handle.
  if (magnitude == 434 && block.longs[0] == 1 && block.handleOrPtr)
    DisposeHandle(static_cast<Handle>(block.handleOrPtr));
  if (magnitude == 434 && block.longs[0] == 2 && block.handleOrPtr == handle) handle = nullptr;
  if (magnitude == 442) {
    if (block.handleOrPtr) DisposeHandle(static_cast<Handle>(block.handleOrPtr));
    if (block.longAddresses[0]) DisposeHandle(static_cast<Handle>(block.longAddresses[0]));
  }
  if (handle != nullptr) DisposeHandle(handle);
  DisposeValue(&value);
  shell::EmptySemaphoreList();
  shell::CreateSemaphoreList();
  return 0;
}
