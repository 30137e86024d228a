#include "reports/quickreport/package/ui/QRAreaRegistry.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "reports/quickreport/ui/CQR_BuilderPlugin.h"
#include "reports/quickreport/ui/QRUiState.h"
#include "shell/ProcessContextTable.h"

namespace quickreport {

namespace {

struct AreaEntry {
  SInt32 number = 0;
  shell::taskuser* process = nullptr;
  CQR_BuilderPlugin* area = nullptr;
  bool inForm = false;  // the form owns it; otherwise the registry does
};

struct AreaRegistryState {
  std::vector<AreaEntry> entries;
  SInt32 lastNumber = 0;
};

AreaRegistryState& Registry() {
  static AreaRegistryState state;
  return state;
}

SInt32 NextNumber() {
  AreaRegistryState& r = Registry();
  // Numbers are never reused; a run that drew two thousand million of them
  // starts again above the highest number still in use.
  if (r.lastNumber == std::numeric_limits<SInt32>::max()) {
    SInt32 highest = 0;
    for (const AreaEntry& e : r.entries) highest = std::max(highest, e.number);
    r.lastNumber = highest;
  }
  return ++r.lastNumber;
}

// A form's editor window that was deleted without its close event (its
// form went first) has left the package's open editors: its entry is
// dropped before any lookup, so no number names a window that is gone.
void ForgetVanishedFormAreas() {
  const auto& open = GetQuickReportPackage().openEditors;
  std::vector<AreaEntry>& entries = Registry().entries;
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [&open](const AreaEntry& e) {
                                 if (!e.inForm) return false;
                                 for (const CQR_ReportArea* area : open)
                                   if (CQR_BuilderPlugin::FromArea(area) == e.area) return false;
                                 return true;
                               }),
                entries.end());
}

AreaEntry* EntryOfNumber(SInt32 number) {
  ForgetVanishedFormAreas();
  if (number <= 0) return nullptr;
  for (AreaEntry& e : Registry().entries)
    if (e.number == number) return &e;
  return nullptr;
}

AreaEntry* EntryOfArea(const CQR_BuilderPlugin* area) {
  ForgetVanishedFormAreas();
  if (area == nullptr) return nullptr;
  for (AreaEntry& e : Registry().entries)
    if (e.area == area) return &e;
  return nullptr;
}

// Takes the entries the predicate selects out of the registry first, then
// deletes the offscreen ones: a window's destructor may reach the registry.
template <typename Predicate>
void RemoveEntries(Predicate selects, bool formAreasToo = false) {
  std::vector<AreaEntry>& entries = Registry().entries;
  std::vector<AreaEntry> taken;
  for (auto it = entries.begin(); it != entries.end();) {
    if (selects(*it)) {
      taken.push_back(*it);
      it = entries.erase(it);
    } else {
      ++it;
    }
  }
  for (AreaEntry& e : taken)
    if (!e.inForm || formAreasToo) delete e.area;
}

}  // namespace

shell::taskuser* CurrentQuickReportProcess() { return shell::CurrentProcessRecord(); }

SInt32 NewOffscreenQuickReportArea(SInt16 table) {
  CQuickReportPackage& package = GetQuickReportPackage();
  package.nextTable = table > 0 ? table : SInt16(-1);
  VStr<32> name;
  name.FromCString("Quick Report", kCharSetMacRoman);
  auto* area = new CQR_BuilderPlugin(name, nullptr);
  package.nextTable = -1;
  AreaEntry entry;
  entry.number = NextNumber();
  entry.process = CurrentQuickReportProcess();
  entry.area = area;
  // The number is what the window passes its callback method, so the
  // method can work on it through the report commands.
  area->SetAreaReference(entry.number);
  Registry().entries.push_back(entry);
  return entry.number;
}

SInt32 RegisterFormQuickReportArea(CQR_BuilderPlugin* area) {
  if (area == nullptr) return 0;
  if (AreaEntry* known = EntryOfArea(area)) return known->number;
  AreaEntry entry;
  entry.number = NextNumber();
  entry.process = CurrentQuickReportProcess();
  entry.area = area;
  entry.inForm = true;
  area->SetAreaReference(entry.number);
  Registry().entries.push_back(entry);
  return entry.number;
}

void UnregisterFormQuickReportArea(CQR_BuilderPlugin* area) {
  if (IsQuickReportAreaInForm(area)) area->SetAreaReference(0);
  RemoveEntries([area](const AreaEntry& e) { return e.inForm && e.area == area; });
}

CQR_BuilderPlugin* FindProcessQuickReportArea(SInt32 number) {
  AreaEntry* entry = EntryOfNumber(number);
  if (entry == nullptr || entry->process != CurrentQuickReportProcess()) return nullptr;
  return entry->area;
}

CQR_BuilderPlugin* QuickReportAreaOfNumber(SInt32 number) {
  AreaEntry* entry = EntryOfNumber(number);
  return entry != nullptr ? entry->area : nullptr;
}

SInt32 QuickReportAreaNumber(const CQR_BuilderPlugin* area) {
  AreaEntry* entry = EntryOfArea(area);
  return entry != nullptr ? entry->number : 0;
}

bool IsQuickReportAreaInForm(const CQR_BuilderPlugin* area) {
  AreaEntry* entry = EntryOfArea(area);
  return entry != nullptr && entry->inForm;
}

QRAreaDeletion DeleteQuickReportArea(SInt32 number) {
  AreaEntry* entry = EntryOfNumber(number);
  if (entry == nullptr || entry->process != CurrentQuickReportProcess())
    return QRAreaDeletion::kUnknown;
  if (entry->inForm) return QRAreaDeletion::kInForm;
  RemoveEntries([number](const AreaEntry& e) { return e.number == number; });
  return QRAreaDeletion::kDeleted;
}

void ReleaseProcessQuickReportAreas(shell::taskuser* process) {
  // The process's windows are gone, and with them the form areas they
  // closed; a form area still open here has no form left to close it, and
  // goes with the offscreen ones.
  ForgetVanishedFormAreas();
  RemoveEntries([process](const AreaEntry& e) { return e.process == process; }, true);
}

SInt32 CountQuickReportAreas() {
  ForgetVanishedFormAreas();
  return SInt32(Registry().entries.size());
}

void ResetQuickReportAreas() {
  RemoveEntries([](const AreaEntry&) { return true; });
}

}  // namespace quickreport
