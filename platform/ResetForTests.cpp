/*
 * Gathers the separate resets of the platform modules into one call, with null taking out an
 * installed event source, clock or log sink.
 */
#include "platform/ResetForTests.h"

#include "platform/Clock.h"
#include "platform/DateTimeUtils.h"
#include "platform/Events.h"
#include "platform/Files.h"
#include "platform/Gestalt.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Navigation.h"
#include "platform/ProcessGlobals.h"
#include "platform/Scrap.h"
#include "platform/Sound.h"
#include "platform/SystemInfo.h"
#include "platform/VirtualMemory.h"
#include "platform/VolumeFolderIds.h"

namespace platform {

void ResetForTests() {
  sim::ResetEvents();
  sim::ResetInputState();
  SetEventSource(nullptr);
  SetClock(nullptr);
  sim::ResetMemoryHooks();
  sim::ResetFileHooks();
  sim::ResetFileIDs();
  sim::ResetVirtualMemoryHooks();
  sim::ResetGestalt();
  sim::ResetSystemInfo();
  sim::ResetIntlResources();
  SetLogSink(nullptr);
  SetLogLevel(LogLevel::kInfo);
  // Plain fields and blocks return to their start values here. Registrations are not part of the
  // record, so offsets handed out earlier still hold.
  gProcessGlobals = ProcessGlobals{};
  sim::ResetScrap();
  sim::ResetSound();
  sim::ResetNavigation();
}

}  // namespace platform
