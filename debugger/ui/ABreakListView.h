// The break and catch lists: the runtime explorer's views of the break
// manager's breakpoints and catches (debugger/breaks/BreakManager.h), one
// row per descriptor with its icon and name in the first column and its
// condition in the second, edited in place, by the explorer's buttons, by
// their row menus and by keys.
//
// The break list follows the manager: it registers itself as one of the
// manager's views and rebuilds its rows at the next idle after any change
// was reported, once however many came. The catch list is not told of
// changes; it rebuilds or updates its rows after each of its own.
#pragma once

#include "debugger/ui/ATreeListView.h"
#include "platform/MacTypes.h"

namespace debugger {

// The commands the lists take through DoMessage (the explorer's buttons,
// the row menus, the keys).
inline constexpr SInt32 kRemoveAllTracesCommand = 12;
inline constexpr SInt32 kDeleteTraceCommand = 21;
inline constexpr SInt32 kToggleTraceCommand = 22;
inline constexpr SInt32 kNewCatchCommand = 23;  // catch list only

// The row menus ('STR#') and what their items send.
inline constexpr SInt16 kBreakListMenu = 857;  // 1: remove all, 2: toggle
inline constexpr SInt16 kCatchListMenu = 858;  // 1: new catch, 2: remove all, 3: toggle
// The display words' items of the lists: the catch menu's first item, and
// the column titles.
inline constexpr SInt16 kNewCommandCatchItem = 16;
inline constexpr SInt16 kBreakpointTitleItem = 21;
inline constexpr SInt16 kConditionTitleItem = 22;
inline constexpr SInt16 kCatchTitleItem = 24;
// The command a new catch catches until it is edited.
inline constexpr SInt16 kNewCatchCommandNumber = 41;
// Editable in place, clicks select, two columns, icons, a flat list.
inline constexpr UInt32 kTraceListOptions =
    kTreeEditInPlace | kTreeClickSelects | kTreeTwoColumns | kTreeIcons | kTreeFlat;

class ABreakListView : public ATreeListView {
 public:
  ABreakListView();
  // Unregisters from the break manager; removes every row.
  ~ABreakListView() override;

  // The break manager's change notice sets refreshNeeded.
  bool DoCommand(void* sender, SInt32 command, MsgWord word1 = 0, MsgWord word2 = 0) override;
  // The commands above; other messages go to the base.
  bool DoMessage(SInt32 message, MsgWord word1 = 0, MsgWord word2 = 0) override;
  // Rebuilds the rows when a change was reported since the last idle.
  bool Idle() override;
  // A press on a row's icon toggles that row.
  void Click(Point point, UInt16 modifiers, bool mouseUp) override;
  // Backspace and Delete the list leaves delete the selected breakpoint.
  bool HandleKey(SInt16 character, UInt16 modifiers) override;
  void ContextClick(Point point, UInt16 modifiers) override;
  // Goes to the selected breakpoint's place (nowhere yet). True.
  bool OpenItem(Point point, UInt16 modifiers) override;
  // The rows, and the registration with the break manager the first time.
  bool Create(ConstStr255Param title, const AItemStyle* style) override;
  void GetHeaderTitles(StringPtr first, StringPtr second, SInt16 capacity) override;

  // Every persistent breakpoint, in the manager's order.
  void RebuildRows();

  bool refreshNeeded = false;
  // This view as the break manager knows it; null while not registered.
  shell::VMsgHandler* registration = nullptr;

 private:
  static bool Notify(ATreeView* tree, SInt16 code, TreeNotification* data);
  // Toggles the row's breakpoint without hearing of it: the other views
  // are told, this one only changes the row's icon.
  void ToggleRow(SInt32 row);
};

class ACatchListView : public ATreeListView {
 public:
  ACatchListView();
  // Removes every row.
  ~ACatchListView() override;

  bool DoMessage(SInt32 message, MsgWord word1 = 0, MsgWord word2 = 0) override;
  void Click(Point point, UInt16 modifiers, bool mouseUp) override;
  bool HandleKey(SInt16 character, UInt16 modifiers) override;
  void ContextClick(Point point, UInt16 modifiers) override;
  // The menu's first item reads 'STR#' 852 item 16.
  void BeforePropertyMenu() override;
  // Without a selected row, a new command catch. True.
  bool OpenItem(Point point, UInt16 modifiers) override;
  bool Create(ConstStr255Param title, const AItemStyle* style) override;
  void GetHeaderTitles(StringPtr first, StringPtr second, SInt16 capacity) override;

  // Every catch, in the manager's order.
  void RebuildRows();
  // A new catch of the command, appended as the last row and selected.
  void NewCatchRow(SInt16 command);

 private:
  static bool Notify(ATreeView* tree, SInt16 code, TreeNotification* data);
  void ToggleRow(SInt32 row);
};

}  // namespace debugger
