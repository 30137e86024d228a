// The call-stack view of the debugger window: the running process's call
// chain (debugger/AStack.h), one top-level row per level, innermost first,
// named by the level's descriptor, and under each level whose interpreter
// frame is attached one row per parameter ($0, the result, to $n) with its
// value in the second column.
//
// The rows are built from the chain as it was at one change stamp. Between a
// change of the chain and the next rebuild (RefreshIfChanged) a parameter
// row may name a level that is gone or belongs to another method: its value
// shows empty and cannot be edited until the rows are rebuilt.
//
// Only the innermost level's parameters take a typed value; a double click
// on a level shows that level in the window, on a parameter adds it to the
// window's watch list; a parameter row dragged out carries a watch item.
#pragma once

#include <string>
#include <vector>

#include "debugger/ui/ADropDataHandler.h"
#include "debugger/ui/ATreeListView.h"
#include "platform/MacTypes.h"

namespace language {
class AWatch;
struct MethodFrame;
}  // namespace language

namespace debugger {

class AStack;

// What the view sends its owner window description through DoMessage when a
// row is opened:
// - kShowStackLevelCommand (the level's MethodFrame*, its level index):
//   show that level.
// - kAddStackWatchCommand (a new language::AWatch*): add the item to the
//   watch list. An owner answering true has taken the item (and deletes it);
//   on false the view deletes it.
inline constexpr SInt32 kShowStackLevelCommand = 9;
inline constexpr SInt32 kAddStackWatchCommand = 10;

// The drag flavor of a parameter's watch item: the watch lists' own, so a
// parameter dropped on a list is added to it.
inline constexpr OSType kStackWatchRefFlavor = kWatchRefFlavor;

// The display words' item of the first column's title (the second has none).
inline constexpr SInt16 kStackTitleItem = 23;
// Editable in place, clicks select, two columns, icons; a tree with
// triangles.
inline constexpr UInt32 kStackListOptions =
    kTreeEditInPlace | kTreeClickSelects | kTreeTwoColumns | kTreeIcons;

// Row ids: the level (0 the outermost) in the high 16 bits; in the low 16
// bits 0 for the level's row, parameter number + 1 for a parameter row.
inline constexpr SInt32 StackLevelRowId(SInt32 level) { return SInt32(UInt32(level) << 16); }
inline constexpr SInt32 StackParameterRowId(SInt32 level, SInt16 number) {
  return SInt32((UInt32(level) << 16) | UInt16(number + 1));
}
inline constexpr SInt32 StackRowLevel(SInt32 id) { return SInt32(UInt32(id) >> 16); }
// -1 for a level row.
inline constexpr SInt16 StackRowParameter(SInt32 id) { return SInt16((UInt32(id) & 0xFFFF) - 1); }

class AStackView : public ATreeListView {
 public:
  AStackView();
  // Removes every row before the engine goes.
  ~AStackView() override;

  // The base creation, then the rows of the chain as it is now.
  bool Create(ConstStr255Param title, const AItemStyle* style) override;
  // Only a parameter row dragged starts a view drag.
  bool DragsStartedRow() override;
  // The first selected row: a level with a frame is shown, a parameter is
  // added to the watch list (the commands above). True.
  bool OpenItem(Point point, UInt16 modifiers) override;
  // kStackWatchRefFlavor (parameter rows only) and kTextFlavor (the row's
  // label), for the drag row.
  bool GetDragData(OSType flavor, Ptr* data, SInt32* size) override;
  void DisposeDragData(OSType flavor, Ptr data) override;
  // Both flavors for a parameter row, none for a level row; then the
  // engine's drag outline.
  void BeginDrag(Point point, ADropDataHandler* drag) override;
  void GetHeaderTitles(StringPtr first, StringPtr second, SInt16 capacity) override;

  // Rebuilds the rows when the chain's stamp is not the one they were built
  // at; answers whether it rebuilt.
  bool RefreshIfChanged();
  // Removes every row (the debugger window does before it deletes its views).
  void RemoveAllRows();
  // Rebuilds the rows from the running chain and remembers its stamp.
  void RebuildRows();
  // The level rows' labels, innermost first.
  void CollectLevelLabels(std::vector<std::string>* out);

  // The value text of a parameter row (empty while the rows are stale);
  // at most size - 1 characters.
  void GetParameterValueText(SInt32 rowId, StringPtr text, SInt16 size);
  // Assigns a typed text to a parameter row's parameter; false when the row
  // is stale, not an innermost parameter, or the parameter took nothing.
  bool SetParameterFromText(SInt32 rowId, ConstStr255Param text);
  // Whether a row's second column may be edited.
  bool IsRowValueEditable(SInt32 rowId);

  // The chain the view shows (the running process's); null when none.
  AStack* Chain() const;
  // The stamp the rows were built at.
  UInt32 BuiltStamp() const { return builtStamp_; }
  // Whether the chain changed since the rows were built.
  bool RowsAreStale() const;

 private:
  static bool Notify(ATreeView* tree, SInt16 code, TreeNotification* data);
  // The frame of a level of the chain; null when it has none or is gone.
  language::MethodFrame* LevelFrame(SInt32 level) const;
  // The row id of the tree list's drag row; false without one.
  bool DragRowId(SInt32* id);

  UInt32 builtStamp_ = 0;
  bool built_ = false;
};

}  // namespace debugger
