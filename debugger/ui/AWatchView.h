// AWatchView: a watch list of the debugger window and the runtime explorer,
// a tree of watch items (language/core/WatchItems.h) in two columns, label
// and value.
//
// Each row of the outline engine carries one 32-bit item id as its
// reference, and holds one use of the item behind it (the row's id is made
// by the template's MakeItemID and given back when the engine tells of the
// row's deletion). The item classes reach the rows through the list's
// AWatchRows face; the engine reaches the items through the row events,
// which run with the list's process made current (ATaskSwitcher), so a
// list may show another process's data.
//
// A list is editable (the user's own watch list: typed, dropped and pasted
// items, new expressions, deletion) or not (the category tree). Its
// display options are one 32-bit word that the owner may save and restore.
// The saved list (SaveList, LoadList; also the clipboard's private flavour
// 'Q7wt') is a handle stream with its header, then per row a byte 1, the
// item's stream form and the row's flags, then a byte 0 (WatchStreams.h).
//
// The owner window hears of two things through its DoMessage: a value typed
// into a row (kWatchValueChangedMessage: it refreshes its lists) and a
// double click in a list that is not editable (kWatchAddItemMessage with a
// new item, whose ownership passes with the message).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "debugger/ui/ADropDataHandler.h"
#include "debugger/ui/ATreeListView.h"
#include "framework/core/VLongArray.h"
#include "language/core/WatchItems.h"
#include "platform/MacTypes.h"

namespace debugger {

// Display options.
enum : UInt32 {
  kWatchShowIconsOption = 0x01,
  kWatchShowNumbersOption = 0x02,
  kWatchShowTypesOption = 0x04,
  kWatchEditableOption = 0x08,
  kWatchSortByNameOption = 0x10,
  kWatchHexadecimalOption = 0x20,
};

// The engine's options of every watch list (edit in place, clicks select,
// two columns, told of deletions, icons), and what an editable one adds
// (the delete keys).
inline constexpr UInt32 kWatchTreeOptions =
    kTreeEditInPlace | kTreeClickSelects | kTreeTwoColumns | kTreeTellsDeletion | kTreeIcons;
inline constexpr UInt32 kWatchEditableTreeOptions = kWatchTreeOptions | kTreeDeleteKeys;

// The commands of the view's command handler (DoMessage).
enum : SInt32 {
  kWatchDeleteAllCommand = 12,  // editable lists only
  kWatchBuildTopLevelCommand = 13,
  kWatchNewExpressionCommand = 14,  // editable lists only
  kWatchCollapseAllCommand = 15,
  kWatchExpandAllCommand = 16,
  kWatchToggleTypesCommand = 17,
  kWatchToggleNumbersCommand = 18,
  kWatchToggleIconsCommand = 19,
  kWatchToggleSortCommand = 20,
  kWatchToggleHexCommand = 25,
  kWatchToggleTimingCommand = 35,
};

// What the view sends its owner window (AWindowDesc::DoMessage).
// A value was typed into a row and taken: word1 is the view.
inline constexpr SInt32 kWatchValueChangedMessage = 24;
// A double click in a list that is not editable: word1 is a new item
// (language::AWatch*, no holder) that the receiver owns from then on,
// word2 the view. A receiver that answers false has it deleted.
inline constexpr SInt32 kWatchAddItemMessage = 10;

// The pop-up menus ('STR#' lists) of an editable list and of another.
inline constexpr SInt16 kWatchEditableMenu = 854;
inline constexpr SInt16 kWatchMenu = 853;
// The display words' items of the lists: a new expression's text, menu
// 854's second item, the column titles.
inline constexpr SInt16 kWatchNewExpressionItem = 1;
inline constexpr SInt16 kWatchNewExpressionMenuItem = 17;
inline constexpr SInt16 kWatchLabelTitleItem = 19;
inline constexpr SInt16 kWatchValueTitleItem = 20;

// A watch drag carries kWatchRefFlavor (debugger/ui/ADropDataHandler.h)
// and kTextFlavor; the clipboard's private flavour is the list's saved form.
inline constexpr OSType kWatchScrapFlavor = 'Q7wt';

// The ids of the rows a list holds (growth 1, unsorted).
class AItemIDArray : public VLongArray {
 public:
  AItemIDArray();
  void AddID(UInt32 id);
  // Removes the first element equal to id; nothing when absent.
  void RemoveID(UInt32 id);
  SInt32 Count() const { return GetCount(); }
  UInt32 IDAt(SInt32 index) const;
};

class AWatchView : public ATreeListView, public language::AWatchRows {
 public:
  // The list of the running process; display options: icons, plus the
  // editable option for an editable list. showsFrames adds the line
  // objects node and the frame's rows to the category tree.
  AWatchView(bool editable, bool showsFrames);
  // Stops drawing and deletes every row (each gives up its item).
  ~AWatchView() override;

  // The category nodes, each found or inserted after the one before (the
  // first after the last top-level row): line objects (with frames),
  // variables (unless a native code module runs the methods), constants,
  // tables, semaphores, sets, processes, named selections, general
  // information, web server, cache, and while the statistics switch is on
  // scheduler, time in communication and client/server. The view is
  // invalidated.
  void BuildTopLevel();
  // Collapses every row; the list follows the process (0: the running one)
  // and shows no frame.
  void SetProcess(SInt16 process);
  void SetFrame(language::MethodFrame* frame);
  // Lets each shown item refresh its children, drawing suspended.
  void RefreshRows(bool rebuild);
  // The row of an item of the same kind (selected), or a new top-level row
  // at the end for it; a category gets its fixed children. The item stays
  // the caller's. -1 when no row could be made.
  SInt32 AddWatch(language::AWatch* item);
  // AddWatch of the item a text names (tokenized with the frame's default
  // table); -1 when the text names nothing.
  SInt32 AddWatchText(const void* text, SInt32 length);
  void DeleteAllRows();
  // The saved form of the top-level rows, or of the selected rows only; a
  // new handle the caller owns (null when memory runs out).
  Handle SaveList(bool selectedOnly);
  // Adds (or selects) the rows of a saved list, expanding those saved
  // expanded; stops at the first row that cannot be read. The handle
  // stays the caller's.
  void LoadList(Handle list);
  // The row under parent after `after` (-1: first) for the template's
  // MakeItemID, filled by its FillRow; the template stays the caller's.
  SInt32 InsertRow(SInt32 parent, SInt32 after, language::AWatch* item) override;
  // The first row, in the order of the tree's rows, whose item is of the
  // same kind; -1 for none.
  SInt32 FindRow(const language::AWatch* item);
  // The local variable table of the frame in the running process's call
  // chain; null without a frame or chain.
  void* GetLocalsTable();
  // The texts the rows show as (label, value): top-level rows and the
  // children of expanded rows, in row order.
  void CollectRowTexts(std::vector<std::pair<std::string, std::string>>* out);

  UInt32 GetDisplayOptions() const { return displayOptions; }
  // Takes the word as saved; the view is invalidated.
  void SetDisplayOptions(UInt32 options);
  // Ticks between periodic refreshes; 0 none.
  void SetRefreshPeriod(UInt32 ticks) { refreshPeriod = ticks; }
  UInt32 GetRefreshPeriod() const { return refreshPeriod; }
  SInt16 GetProcess() const { return process; }
  bool ShowsFrames() const { return showsFrames != 0; }
  bool IsEditable() const { return (displayOptions & kWatchEditableOption) != 0; }
  const AItemIDArray& ItemIDs() const { return itemIDs; }

  // The rows as the items see them.
  void DeleteChildren(SInt32 row) override;
  SInt32 FirstChild(SInt32 row) override;
  SInt32 NextSibling(SInt32 row) override;
  bool IsExpanded(SInt32 row) override;
  void SetExpanded(SInt32 row, bool expanded) override;
  UInt32 GetRowFlags(SInt32 row) override;
  void SetRowFlags(SInt32 row, UInt32 flags) override;
  language::MethodFrame* Frame() override { return frame; }
  bool SortsByName() override { return (displayOptions & kWatchSortByNameOption) != 0; }

  // The commands above and the edit messages (copy, cut, clear, paste on
  // the clipboard while no row is edited); others go to the base.
  bool DoMessage(SInt32 message, MsgWord word1 = 0, MsgWord word2 = 0) override;
  // The periodic refresh; collapses every row once the list's process
  // ended; tells the owner of a typed value.
  bool Idle() override;
  // The engine's, then the owner hears of a value typed meanwhile.
  bool HandleKey(SInt16 character, UInt16 modifiers) override;
  void Click(Point point, UInt16 modifiers, bool mouseUp) override;
  void BeginDrag(Point point, ADropDataHandler* drag) override;
  OSType AcceptDrag(Point point, AView* source, RgnHandle region, ADropDataHandler* drag) override;
  bool GetDragData(OSType flavor, Ptr* data, SInt32* size) override;
  bool Drop(AView* source, Point point, Ptr data, SInt32 size, OSType flavor) override;
  void DisposeDragData(OSType flavor, Ptr data) override;
  void ContextClick(Point point, UInt16 modifiers) override;
  bool OpenItem(Point point, UInt16 modifiers) override;
  void BeforePropertyMenu() override;
  void GetHeaderTitles(StringPtr first, StringPtr second, SInt16 capacity) override;

  language::MethodFrame* frame = nullptr;
  UInt32 displayOptions = kWatchShowIconsOption;
  UInt32 refreshPeriod = 0;
  UInt32 lastRefreshTick = 0;
  SInt16 process = 0;
  UInt8 showsFrames = 0;
  AItemIDArray itemIDs;
  // A typed value was taken; the owner hears of it when the engine is done.
  bool valueChangePending = false;

 private:
  static bool Notify(ATreeView* tree, SInt16 code, TreeNotification* data);
  bool RowEvent(SInt16 code, TreeNotification* data);
  bool TextEdited(TreeNotification* data, language::AWatch* item);
  void FillTexts(TreeNotification* data, language::AWatch* item);
  void SendValueChange();
  void UpdateRowIcons();
  SInt32 FindRowFrom(SInt32 first, const language::AWatch* item);
  // FindRow, and for a variable not yet looked up, the row of the variable
  // it names when that exists now.
  SInt32 FindShownRow(language::AWatch* item);
  // Command 14: a new expression row at the end, its label being edited.
  void NewExpressionRow(ConstStr255Param text);
  void ToggleOption(UInt32 option);
  void CopyToScrap();
  void PasteFromScrap();
  void DeleteSelectedRows();
  SInt32 LastTopLevelRow();
  void SelectRow(SInt32 row);
  void RefreshLevel(SInt32 first, bool rebuild);
};

}  // namespace debugger
