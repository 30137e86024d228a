// Plug-in area notifiers: an area asks to be told when a variable, a field
// of the current record or a table's selection changes (selectors 500 to
// 502). Each request is a notifier in the area's one list; checking the
// list compares what each notifier watches with the state it stored, and
// the area's notification procedure is called once with the ids of those
// that changed, in list order, under the state a plug-in call switches.
//
// An area is found in the current form first; until forms exist, among the
// plug-in windows by the area reference the plug-in gave its area (the list
// then lives in the window's entry and goes with it). With neither, nothing
// is attached.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "framework/system/HostCallback.h"
#include "shell/ui/ExternalWindows.h"

namespace plugins {

class PlugInNotifier {
 public:
  PlugInNotifier(SInt32 notifierId, SInt32 value, SInt16 processNumber)
      : notifierId(notifierId), value(value), processNumber(processNumber) {}
  virtual ~PlugInNotifier() = default;
  PlugInNotifier(const PlugInNotifier&) = delete;
  PlugInNotifier& operator=(const PlugInNotifier&) = delete;

  // When the watched state differs from the stored one: stores the new one
  // and appends notifierId.
  virtual void CheckChanged(std::vector<SInt32>* changedIds) = 0;
  // Takes the present state without reporting.
  virtual void Rearm() = 0;

  const SInt32 notifierId;
  const SInt32 value;  // kept for the plug-in
  const SInt16 processNumber;

 protected:
  bool InCreatingProcess() const;
};

// A variable by name in a scope (1 process, 2 interprocess): fires in any
// process when its change counter moves.
class PlugInVarChangeNotifier : public PlugInNotifier {
 public:
  PlugInVarChangeNotifier(SInt32 id, SInt32 value, SInt16 process, ConstStr255Param name,
                          UInt8 scope);
  void CheckChanged(std::vector<SInt32>* changedIds) override;
  void Rearm() override;

 private:
  UInt32 Stamp() const;
  Str31 name_;
  UInt8 scope_;
  UInt32 stamp_;
};

// A table's selection in the creating process: its change counter.
class PlugInSelChangeNotifier : public PlugInNotifier {
 public:
  PlugInSelChangeNotifier(SInt32 id, SInt32 value, SInt16 process, SInt16 table, SInt32 counter);
  void CheckChanged(std::vector<SInt32>* changedIds) override;
  void Rearm() override;
  static SInt32 Counter(SInt16 table);

 private:
  SInt16 table_;
  SInt32 counter_;
};

// A field in the creating process: the field reference code of the table's
// current record.
class PlugInFieldChangeNotifier : public PlugInNotifier {
 public:
  PlugInFieldChangeNotifier(SInt32 id, SInt32 value, SInt16 process, SInt16 table, SInt16 field);
  void CheckChanged(std::vector<SInt32>* changedIds) override;
  void Rearm() override;

 private:
  SInt32 Code() const;
  SInt16 table_;
  SInt16 field_;
  SInt32 code_;
};

class VPlugInNotifierList : public shell::ExternalAreaNotifiers {
 public:
  VPlugInNotifierList(HostNotifyProc procedure, SInt16 plugin)
      : procedure_(procedure), plugin_(plugin) {}

  void Add(std::unique_ptr<PlugInNotifier> notifier) { notifiers_.push_back(std::move(notifier)); }
  void SetProcedure(HostNotifyProc procedure) { procedure_ = procedure; }
  HostNotifyProc Procedure() const { return procedure_; }
  SInt16 Plugin() const { return plugin_; }
  size_t Count() const { return notifiers_.size(); }
  bool Empty() const { return notifiers_.empty(); }

  void RemoveNotifier(SInt32 id);
  void RearmNotifier(SInt32 id);
  // Checks every notifier and calls the procedure once with the ids of
  // those that changed. The plug-in may close the area's window meanwhile:
  // nothing of the list is touched after the call.
  void Notify(void* areaObject);
  void AfterAreaEvent(void* areaRecord) override { Notify(areaRecord); }

 private:
  HostNotifyProc procedure_;
  SInt16 plugin_;
  std::vector<std::unique_ptr<PlugInNotifier>> notifiers_;
};

// Runs Notify for every plug-in area that has a list.
void NotifyAllPluginAreas();

// Hands each notifier selector to `add` (selector, service).
void RegisterNotifierSelectors(
    const std::function<void(SInt32, std::function<void(HostParamBlock*)>)>& add);

}  // namespace plugins
