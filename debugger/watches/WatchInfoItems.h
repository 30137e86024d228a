// The general information items: values of the running process (its
// default table, execution cycle, transaction, stack, automatic relations,
// query destination and limit, trigger level) and of the machine (memory,
// low-memory load). Each computes its value at every display and keeps no
// state; none is editable. Labels are 'STR#' 856 items.
#pragma once

#include <vector>

#include "language/core/WatchItems.h"
#include "platform/MacTypes.h"

namespace debugger {

// Types of the information items.
enum : SInt32 {
  kWatchExecutionCycle = 13,
  kWatchStackSpace = 14,
  kWatchMinStackSpace = 15,
  kWatchFreeMem = 16,
  kWatchInTransaction = 17,
  kWatchAutoAller = 22,
  kWatchAutoRetour = 23,
  kWatchTriggerLevel = 24,
  kWatchSearchDestination = 26,
  kWatchSearchLimit = 27,
  kWatchMemoryLoad = 28,
  kWatchDebug = 45,
};

inline constexpr SInt16 kWatchInfoLabels = 856;
// The execution cycle is the frame's event code; its name is the event
// names list's item code + 1.
inline constexpr SInt16 kWatchExecutionCycles = 483;
inline constexpr SInt16 kWatchMemoryLoads = 871;

// One information item; its type says what it shows.
class AWatchInfoItem : public language::AWatch {
 public:
  explicit AWatchInfoItem(SInt32 type) : AWatch(type) {}
  language::AWatch* NewInstance() const override { return new AWatchInfoItem(Type()); }
  void GetLabel(StringPtr text, SInt16 size, language::MethodFrame* frame, SInt32 flags) override;
  void GetValueText(StringPtr text, SInt16 size, language::MethodFrame* frame,
                    SInt32 flags) override;
  SInt16 GetIconId() const override { return language::kWatchIconStatistic; }
};

template <SInt32 kType>
class AWatchInfo : public AWatchInfoItem {
 public:
  AWatchInfo() : AWatchInfoItem(kType) {}
  language::AWatch* NewInstance() const override { return new AWatchInfo; }
};
using AWatchExecutionCycle = AWatchInfo<kWatchExecutionCycle>;
using AWatchStackSpace = AWatchInfo<kWatchStackSpace>;
using AWatchMinStackSpace = AWatchInfo<kWatchMinStackSpace>;
using AWatchFreeMem = AWatchInfo<kWatchFreeMem>;
using AWatchInTransaction = AWatchInfo<kWatchInTransaction>;
using AWatchAutoAller = AWatchInfo<kWatchAutoAller>;
using AWatchAutoRetour = AWatchInfo<kWatchAutoRetour>;
using AWatchTriggerLevel = AWatchInfo<kWatchTriggerLevel>;
using AWatchSearchLimit = AWatchInfo<kWatchSearchLimit>;
using AWatchMemoryLoad = AWatchInfo<kWatchMemoryLoad>;

// The machine's memory: index 0 physical, 1 wired (locked); any other "N/A".
// The stream form holds no index: every one reads back as index 0.
class AWatchDebug : public AWatchInfoItem {
 public:
  explicit AWatchDebug(SInt16 index = 0) : AWatchInfoItem(kWatchDebug), index_(index) {}
  SInt16 Index() const { return index_; }
  language::AWatch* NewInstance() const override { return new AWatchDebug(index_); }
  void GetLabel(StringPtr text, SInt16 size, language::MethodFrame* frame, SInt32 flags) override;
  void GetValueText(StringPtr text, SInt16 size, language::MethodFrame* frame,
                    SInt32 flags) override;

 private:
  SInt16 index_;
};

// A pointer to the running process's default table; its row expands into
// the table's fields.
class AWatchDefaultTable : public language::AWatchIndexable {
 public:
  AWatchDefaultTable() : AWatchIndexable(language::kWatchDefaultTable) {}
  language::AWatch* NewInstance() const override;
  bool IsLabelEditable() const override { return false; }
  bool IsValueEditable(language::MethodFrame*) override { return false; }
  SInt16 GetIconId() const override { return language::kWatchIconStatistic; }
  void GetRawValue(LangValue* out, language::MethodFrame* frame) override;
  void GetName(StringPtr text, SInt16 size, language::MethodFrame* frame) override;
};

// Where the running process's queries go; a set, named selection or
// variable destination has that object as its one child.
class AWatchSearchDestination : public AWatchInfoItem {
 public:
  AWatchSearchDestination() : AWatchInfoItem(kWatchSearchDestination) {}
  language::AWatch* NewInstance() const override { return new AWatchSearchDestination; }
  void FillRow(language::WatchRow* row, language::MethodFrame* frame) override;
  void BuildChildren(language::AWatchRows* view, SInt32 row) override;
  void OnExpand(language::AWatchRows* view, SInt32 row) override;
  void OnCollapse(language::AWatchRows* view, SInt32 row) override;
  bool Refresh(language::AWatchRows* view, SInt32 row, bool rebuild) override;

 private:
  // The item the destination names; null for the current selection.
  language::AWatch* NewDestinationItem() const;
};

// The children of the information node, in their order (the caller owns
// them).
std::vector<language::AWatch*> NewGeneralInformationItems();

}  // namespace debugger
