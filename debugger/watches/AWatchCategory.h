// The category nodes of the watch lists: the top rows (line objects,
// variables, constants, tables, semaphores, sets, processes, named
// selections, general information, and the statistics nodes) and their
// sub-nodes. A category is an item of type 1 with a kind; it knows its
// children and adds them through the list (language::AWatchRows), either a
// fixed set once, right after its own row is inserted, or rebuilt from the
// live state each time its row expands and whenever a refresh finds the
// content changed. A category never keeps its children: each is a template
// whose MakeItemID gives the row its own copy.
#pragma once

#include "language/core/WatchItems.h"
#include "platform/MacTypes.h"

namespace debugger {

// Category kinds.
enum : SInt32 {
  kWatchKindLineObjects = 1,
  kWatchKindVariables = 2,
  kWatchKindInterprocess = 3,
  kWatchKindProcessVariables = 4,
  kWatchKindLocals = 5,
  kWatchKindParameters = 6,
  kWatchKindTables = 7,
  kWatchKindSemaphores = 8,
  kWatchKindSets = 9,
  kWatchKindProcesses = 10,
  kWatchKindNamedSelections = 11,
  kWatchKindInformation = 12,
  kWatchKindConstants = 13,
  // 14-24: the cache nodes; 25-29: the server activity nodes.
  kWatchKindFirstCache = 14,
  kWatchKindLastCache = 24,
  kWatchKindFirstActivity = 25,
  kWatchKindLastActivity = 29,
};

// The categories' labels: 'STR#' 851 at the label index of the kind.
inline constexpr SInt16 kWatchCategoryLabels = 851;

class AWatchCategory : public language::AWatch {
 public:
  explicit AWatchCategory(SInt32 kind) : AWatch(language::kWatchCategory), kind_(kind) {}
  SInt32 Kind() const { return kind_; }
  SInt32 LastCount() const { return lastCount_; }

  bool IsCategory() const override { return true; }
  // Same type and kind.
  bool IsSameKind(const language::AWatch* other) const override;
  void GetLabel(StringPtr text, SInt16 size, language::MethodFrame* frame, SInt32 flags) override;
  SInt16 GetIconId() const override;
  // The label at insertion, the icon both ways, has-children and category.
  void FillRow(language::WatchRow* row, language::MethodFrame* frame) override;
  // The children go with the row.
  void OnCollapse(language::AWatchRows* view, SInt32 row) override;
  void OnExpand(language::AWatchRows* view, SInt32 row) override;
  // Collapsed: nothing, false. Expanded: rebuilds when the content changed
  // (ContentChanged) and answers WalkChildren.
  bool Refresh(language::AWatchRows* view, SInt32 row, bool rebuild) override;
  // Adds the node's current children (expansion, changed content).
  virtual void RebuildChildren(language::AWatchRows* view, SInt32 row);

  // The payload is the kind (ReadWatch reads it to choose the class);
  // LoadFromStreamVIT reads what a kind adds after it: nothing here.
  SInt32 SaveToStreamVIT(VStreamVIT* stream) override;
  SInt32 LoadFromStreamVIT(VStreamVIT* stream, OSType tag) override;

 protected:
  // Whether a refresh must rebuild the children; false here.
  virtual bool ContentChanged(language::AWatchRows* view, bool rebuild);
  // What Refresh answers while expanded: whether the list walks into the
  // children. After a rebuild the new rows need no walk.
  virtual bool WalkChildren(bool rebuilt) const { return !rebuilt; }
  // The label's index in 'STR#' 851; 0 for a kind without one ("??").
  virtual SInt16 LabelIndex() const;
  // Inserts a child after *after (updated); the template stays the caller's.
  static void AddChild(language::AWatchRows* view, SInt32 row, SInt32* after,
                       language::AWatch* item);

  SInt32 lastCount_ = 0;

 private:
  SInt32 kind_;
};

// Kind 1: the objects named on the frame's current and previous lines.
class AWatchLineObjects : public AWatchCategory {
 public:
  AWatchLineObjects() : AWatchCategory(kWatchKindLineObjects) {}
  language::AWatch* NewInstance() const override;
  void RebuildChildren(language::AWatchRows* view, SInt32 row) override;

 protected:
  bool ContentChanged(language::AWatchRows*, bool) override { return true; }
  bool WalkChildren(bool) const override { return false; }
};

// Kind 2: the variable nodes, fixed.
class AWatchVariables : public AWatchCategory {
 public:
  AWatchVariables() : AWatchCategory(kWatchKindVariables) {}
  language::AWatch* NewInstance() const override;
  void BuildChildren(language::AWatchRows* view, SInt32 row) override;
  // Collapses its children and keeps them.
  void OnCollapse(language::AWatchRows* view, SInt32 row) override;
  void OnExpand(language::AWatchRows*, SInt32) override {}

 protected:
  bool WalkChildren(bool) const override { return true; }
};

// Kinds 3 and 4: one resolved variable item per entry of the interprocess
// or the running process's table, rebuilt when the count changes.
class AWatchVarTable : public AWatchCategory {
 public:
  using AWatchCategory::AWatchCategory;
  language::AWatch* NewInstance() const override;
  void RebuildChildren(language::AWatchRows* view, SInt32 row) override;

 protected:
  bool ContentChanged(language::AWatchRows* view, bool rebuild) override;
};
using AWatchVarInterp = AWatchVarTable;
using AWatchVarProcess = AWatchVarTable;

// Kind 5: the locals of the frame's level, rebuilt when asked, when the
// level's table is another or its count changed.
class AWatchVarLocals : public AWatchCategory {
 public:
  AWatchVarLocals() : AWatchCategory(kWatchKindLocals) {}
  language::AWatch* NewInstance() const override;
  void RebuildChildren(language::AWatchRows* view, SInt32 row) override;

 protected:
  bool ContentChanged(language::AWatchRows* view, bool rebuild) override;

 private:
  const void* lastTable_ = nullptr;  // compared, never followed
};

// Kind 6: $0 to $n of the frame, rebuilt when asked or the frame changed.
class AWatchVarParam : public AWatchCategory {
 public:
  AWatchVarParam() : AWatchCategory(kWatchKindParameters) {}
  language::AWatch* NewInstance() const override;
  void RebuildChildren(language::AWatchRows* view, SInt32 row) override;

 protected:
  bool ContentChanged(language::AWatchRows* view, bool rebuild) override;

 private:
  const void* lastFrame_ = nullptr;  // compared, never followed
};

// Kind 7: the tables, by number or by name.
class AWatchFields : public AWatchCategory {
 public:
  AWatchFields() : AWatchCategory(kWatchKindTables) {}
  language::AWatch* NewInstance() const override;
  void RebuildChildren(language::AWatchRows* view, SInt32 row) override;
};

// Kinds 8 to 11: lists of named objects, rebuilt when their count changes;
// the list does not walk into them.
class AWatchCountedList : public AWatchCategory {
 public:
  using AWatchCategory::AWatchCategory;
  language::AWatch* NewInstance() const override;
  void RebuildChildren(language::AWatchRows* view, SInt32 row) override;

 protected:
  bool ContentChanged(language::AWatchRows* view, bool rebuild) override;
  bool WalkChildren(bool) const override { return false; }

 private:
  // The number of objects the kind's lists hold now.
  SInt32 CurrentCount() const;
};
using AWatchSemaphores = AWatchCountedList;
using AWatchSets = AWatchCountedList;
using AWatchProcesses = AWatchCountedList;
using AWatchNamedSelections = AWatchCountedList;

// Kind 13: one group per 'Q7K#' resource, built once per expansion.
class AWatchConstants : public AWatchCategory {
 public:
  AWatchConstants() : AWatchCategory(kWatchKindConstants) {}
  language::AWatch* NewInstance() const override;
  void RebuildChildren(language::AWatchRows* view, SInt32 row) override;

 protected:
  bool WalkChildren(bool) const override { return false; }
};

// Kind 12: the general information items, fixed.
class AWatchInfoCategory : public AWatchCategory {
 public:
  explicit AWatchInfoCategory(SInt32 kind = kWatchKindInformation) : AWatchCategory(kind) {}
  language::AWatch* NewInstance() const override;
  void BuildChildren(language::AWatchRows* view, SInt32 row) override;
  void OnExpand(language::AWatchRows*, SInt32) override {}
  void OnCollapse(language::AWatchRows*, SInt32) override {}

 protected:
  bool WalkChildren(bool) const override { return true; }
};

// Whether a shared set or selection name is one the lists leave out: a
// "." followed by the decimal form of a number, to the end.
bool IsHiddenSharedName(ConstStr255Param name);

}  // namespace debugger
