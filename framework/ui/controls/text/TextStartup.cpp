/*
 * Ties inline input in the styled zones to their undo steps, and runs the framework's text steps
 * at start and end. The two hooks find their zone through the reference constant: the first opens
 * an undo step before the input changes the text, the second closes it and marks the editor
 * changed. Creating and disposing can be repeated, since the shared pair is made only where null
 * and set back to null afterwards.
 */
#include "framework/ui/controls/text/TextStartup.h"

#include "framework/ui/controls/text/TextEditFields.h"
#include "framework/ui/controls/text/VTeTextZone.h"
#include "platform/Log.h"

namespace {

struct ZoneHooks {
  TSMTEPreUpdateUPP preUpdate = nullptr;
  TSMTEPostUpdateUPP postUpdate = nullptr;
};

ZoneHooks& Hooks() {
  static ZoneHooks hooks;
  return hooks;
}

void ZonePreUpdate(TEHandle, intptr_t refCon) {
  if (auto* zone = reinterpret_cast<VTeTextEditor::VTeTextZone*>(refCon))
    (void)zone->BeginUndo(false);
}

void ZonePostUpdate(TEHandle, SInt32, SInt32, SInt32, SInt32, SInt32, intptr_t refCon) {
  auto* zone = reinterpret_cast<VTeTextEditor::VTeTextZone*>(refCon);
  // Without a zone in the reference constant there is no undo step to close and no editor to mark.
  if (!zone) return;
  zone->EndUndo(true);
  zone->GetEditor()->SetChanged(true);
}

}  // namespace

void CreateZoneHooks() {
  ZoneHooks& h = Hooks();
  if (!h.preUpdate) h.preUpdate = NewTSMTEPreUpdateUPP(ZonePreUpdate);
  if (!h.postUpdate) h.postUpdate = NewTSMTEPostUpdateUPP(ZonePostUpdate);
}

void DisposeZoneHooks() {
  ZoneHooks& h = Hooks();
  if (h.preUpdate) DisposeTSMTEPreUpdateUPP(h.preUpdate);
  if (h.postUpdate) DisposeTSMTEPostUpdateUPP(h.postUpdate);
  // Back to null, so a later CreateZoneHooks makes new hooks and the getters do not hand out
  // disposed ones.
  h = ZoneHooks{};
}

TSMTEPreUpdateUPP GetZonePreUpdateHook() { return Hooks().preUpdate; }
TSMTEPostUpdateUPP GetZonePostUpdateHook() { return Hooks().postUpdate; }

// The log lines are the sign outside the process that the framework's
// start and end reached the text steps.
void StartFrameworkText() {
  CreateZoneHooks();
  InitTextEngine();
  CreateFieldHooks();
  // Logged last, so the line also tells that the three steps before it have returned.
  platform::Logf(platform::LogLevel::kInfo,
                 "text hooks made (text engine: %s, inline TextEdit input: %s)",
                 HasTextEngine() ? "yes" : "no", HasTSMTextEdit() ? "yes" : "no");
}

void EndFrameworkText() {
  DisposeZoneHooks();
  TermTextEngine();
  DisposeFieldHooks();
  platform::Log(platform::LogLevel::kInfo, "text hooks released");
}
