/*
 * Two tree lists, one of breakpoints and one of catches, show the break manager's descriptors and
 * turn clicks, keys, menu choices and cell edits into calls on the manager. A row carries its
 * descriptor's id as its reference, and the handlers go back to the manager with that id instead
 * of keeping pointers. The break list registers with the manager; a change command only sets a
 * flag, and the next Idle rebuilds the rows. The catch list doesn't register, so its own handlers
 * update the rows along with the manager.
 */
#include "debugger/ui/ABreakListView.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "debugger/ACodeDesc.h"
#include "debugger/ATraceDesc.h"
#include "debugger/breaks/BreakManager.h"
#include "debugger/breaks/TraceDescs.h"
#include "debugger/ui/AKitKeys.h"
#include "debugger/ui/APropertyMenuHandler.h"
#include "debugger/ui/ATreeView_Mac.h"
#include "debugger/ui/AWindowDesc.h"
#include "debugger/ui/TreeCalls.h"
#include "framework/system/StringLists.h"
#include "platform/Events.h"
#include "platform/ui/Menus.h"

namespace debugger {

namespace {

// Rebuilds the list's rows from the descriptors, in their order: drawing
// stops while the rows are replaced, then the list is drawn whole.
void RebuildTraceRows(ATreeListView* view, const std::vector<ATraceDesc*>& traces) {
  ATreeView* tree = view->treeView;
  StViewWindowPort port(view);
  TreeSetVisible(tree, false);
  // Item -1 stands for the whole tree here, and as a parent below it means the top level.
  TreeDeleteItem(tree, -1);
  SInt32 after = -1;
  for (ATraceDesc* trace : traces) {
    Str255 name = {0}, condition = {0};
    trace->GetName(name, sizeof(name));
    trace->GetConditionText(condition, sizeof(condition));
    TreeItemInfo info;
    info.text = name + 1;
    info.textLength = name[0];
    info.text2 = condition + 1;
    info.text2Length = condition[0];
    info.reference = trace->Id();
    info.collapsedIcon = info.expandedIcon = trace->GetIconId();
    // Each row goes in after the last one that succeeded. If the second of three insertions fails,
    // the third follows the first and the order still holds.
    const SInt32 row = TreeInsertItem(tree, -1, after, &info);
    if (row >= 0) after = row;
  }
  TreeSetVisible(tree, true);
  TreeDraw(tree);
}

// The descriptor id a row carries; 0 (no descriptor has it) for no row.
SInt32 TraceRowId(ATreeView* tree, SInt32 row) {
  TreeItemInfo info;
  // A row of -1, meaning nothing is selected, is turned away before the engine is asked.
  if (row < 0 || !TreeGetItemInfo(tree, row, &info)) return 0;
  return info.reference;
}

// The row shows the icon; its texts stay.
void SetTraceRowIcon(ATreeListView* view, SInt32 row, SInt16 icon) {
  TreeItemInfo info;
  if (!TreeGetItemInfo(view->treeView, row, &info)) return;
  TreeItemInfo changed;
  // The id and the single-column flag are carried over from the row, so the update hands the
  // engine the values it already had for them.
  changed.reference = info.reference;
  changed.flags = info.flags & kTreeInfoSingleColumn;
  changed.collapsedIcon = changed.expandedIcon = icon;
  StViewWindowPort port(view);
  TreeSetItemInfo(view->treeView, row, &changed);
}

// The text of an ended edit and its column: the engine hands the edited
// column's text, the other text pointer is null.
bool TraceEditedText(const TreeNotification* data, StringPtr out, bool* second) {
  // The output needs 256 bytes. Lengths are clamped to what a length byte can hold: 300 becomes
  // 255 and -1 becomes 0. A null text with a positive length is refused, while a null text of
  // length 0 counts as an empty first column.
  const TreeItemInfo& info = data->info;
  *second = info.text == nullptr && info.text2 != nullptr;
  const UInt8* text = *second ? info.text2 : info.text;
  const SInt16 length = *second ? info.text2Length : info.textLength;
  if (!text && length > 0) return false;
  out[0] = UInt8(std::clamp<SInt16>(length, 0, 255));
  if (out[0]) std::memcpy(out + 1, text, out[0]);
  return true;
}

// The cell takes the text in place of what was typed.
void GiveBackTraceText(TreeNotification* data, bool second, ConstStr255Param text) {
  // This writes over the engine's own edit buffer and sets the length of the same column. With a
  // null buffer both stay as they are.
  TreeItemInfo& info = data->info;
  UInt8* buffer = second ? info.text2 : info.text;
  if (!buffer) return;
  std::memcpy(buffer, text + 1, text[0]);
  (second ? info.text2Length : info.textLength) = text[0];
}

// The row menu's plain item chosen, or 0 for anything else (dismissed, a
// submenu's choice).
SInt16 TraceMenuItem(MsgWord value, SInt32 kind) {
  // A plain item leaves the kind at kNoChoice and comes packed in the value, with the menu id in
  // the upper 16 bits and the item in the lower: 0x00050002 is item 2 of menu 5. The menu id is
  // checked so that another menu's item isn't taken for one of these.
  if (kind != kNoChoice) return 0;
  const UInt32 result = UInt32(value);
  if (MenuID(result >> 16) != kPropertyPopUpMenuId) return 0;
  return SInt16(result & 0xFFFF);
}

// Opening a breakpoint's row leads nowhere yet: there is no code window to
// show the place in.
void GoToBreakLocation(SInt16 codeId, SInt16 line) {
  (void)codeId;
  (void)line;
}

}  // namespace

// --- The break list.

// The row whose icon a press hits (a press toggles the trace there; a
// release or a Control-click goes to the list as usual), or -1.
static SInt32 PressedRowIcon(ATreeView* tree, Point point, UInt16 modifiers, bool mouseUp) {
  if (mouseUp || (modifiers & controlKey)) return -1;
  SInt16 part = kTreePartNone;
  const SInt32 row = TreeHitTest(tree, point, &part);
  return row >= 0 && part == kTreePartIcon ? row : -1;
}

// Delete and Backspace that the list itself left delete the selected trace.
static bool DeleteKeyDeletesTrace(AView* list, SInt16 character) {
  if (character != kBackspaceKey && character != kDeleteKey) return false;
  // Sent as a message so that each list deletes its own sort of descriptor. The key counts as
  // handled even when no row is selected.
  list->DoMessage(kDeleteTraceCommand);
  return true;
}

ABreakListView::ABreakListView() : ATreeListView(Notify, 2, kTraceListOptions, true) {}

ABreakListView::~ABreakListView() {
  // Leaves the manager's list before the rows go, so that no change is reported to a view that is
  // being taken down. The manager may already be gone, in which case only the pointer is cleared.
  if (registration) {
    if (ABreakManager* manager = BreakManager()) manager->RemoveView(registration);
    registration = nullptr;
  }
  // Nothing is drawn while the view goes: its window may be going too.
  TreeSetVisible(treeView, false);
  TreeDeleteItem(treeView, -1);
}

bool ABreakListView::DoCommand(void* sender, SInt32 command, MsgWord word1, MsgWord word2) {
  if (command == kBreakListChangedCommand) {
    // Only noted here. Several changes before the next Idle cost one rebuild, and the rows aren't
    // replaced while the sender is still at work.
    refreshNeeded = true;
    return true;
  }
  return ATreeListView::DoCommand(sender, command, word1, word2);
}

bool ABreakListView::DoMessage(SInt32 message, MsgWord word1, MsgWord word2) {
  ABreakManager* manager = BreakManager();
  switch (message) {
    case kRemoveAllTracesCommand:
      if (manager) manager->RemoveAllBreaks();
      return true;
    case kDeleteTraceCommand:
      // No row is removed here: this list loses rows through the change command and the rebuild in
      // Idle. An id of 0 means no selection and is not passed on.
      if (const SInt32 id = TraceRowId(treeView, GetFirstSelectedRow()); id && manager)
        manager->DeleteBreak(id);
      return true;
    case kToggleTraceCommand:
      if (const SInt32 row = GetFirstSelectedRow(); row >= 0) ToggleRow(row);
      return true;
    default: return ATreeListView::DoMessage(message, word1, word2);
  }
}

void ABreakListView::ToggleRow(SInt32 row) {
  ABreakManager* manager = BreakManager();
  const SInt32 id = TraceRowId(treeView, row);
  if (!manager || !manager->FindBreak(id)) return;
  // Off the manager's list while it tells the views: the row changes here,
  // the other views (a code view's marks) hear of it.
  if (registration) manager->RemoveView(registration);
  manager->ToggleBreak(id);
  // Looked up again after the toggle; if the breakpoint is not found, the icon is left alone.
  if (ABreakDesc* brk = manager->FindBreak(id)) SetTraceRowIcon(this, row, brk->GetIconId());
  // Without this the list would miss later changes. The test matches the one above, so a view that
  // wasn't registered isn't added by a toggle.
  if (registration) manager->AddView(registration);
}

bool ABreakListView::Idle() {
  if (refreshNeeded) {
    // Cleared before the rebuild, so a change reported while the rows are being replaced asks for
    // another one.
    refreshNeeded = false;
    RebuildRows();
  }
  return ATreeListView::Idle();
}

// Only persistent breakpoints get a row. With three breakpoints of which the second isn't
// persistent, the list shows the first and third, so a row's place says nothing about the index in
// the manager's array.
void ABreakListView::RebuildRows() {
  std::vector<ATraceDesc*> traces;
  if (ABreakManager* manager = BreakManager()) {
    const ABreakDescArray& breaks = manager->Breaks();
    for (SInt32 i = 0; i < breaks.Count(); ++i)
      if (breaks.At(i)->Persistent()) traces.push_back(breaks.At(i));
  }
  RebuildTraceRows(this, traces);
}

void ABreakListView::Click(Point point, UInt16 modifiers, bool mouseUp) {
  // A press that toggles goes no further; the base class doesn't see it.
  if (const SInt32 row = PressedRowIcon(treeView, point, modifiers, mouseUp); row >= 0)
    ToggleRow(row);
  else
    ATreeListView::Click(point, modifiers, mouseUp);
}

bool ABreakListView::HandleKey(SInt16 character, UInt16 modifiers) {
  if (ATreeListView::HandleKey(character, modifiers)) return true;
  return DeleteKeyDeletesTrace(this, character);
}

void ABreakListView::ContextClick(Point point, UInt16) {
  SInt32 kind = kNoChoice;
  const MsgWord value = PopUpPropertyMenu(point, kBreakListMenu, &kind);
  // The numbers are item positions in kBreakListMenu and have to follow its order. The toggle
  // works on the first selected row, whichever row lies under the point.
  switch (TraceMenuItem(value, kind)) {
    case 1: DoMessage(kRemoveAllTracesCommand); break;
    case 2: DoMessage(kToggleTraceCommand); break;
    default: break;
  }
}

bool ABreakListView::OpenItem(Point, UInt16) {
  ABreakManager* manager = BreakManager();
  if (ABreakDesc* brk =
          manager ? manager->FindBreak(TraceRowId(treeView, GetFirstSelectedRow())) : nullptr)
    GoToBreakLocation(brk->Code() ? brk->Code()->CodeId() : 0, brk->Line());
  return true;
}

bool ABreakListView::Create(ConstStr255Param title, const AItemStyle* style) {
  if (!ATreeListView::Create(title, style)) return false;
  // Built directly, because Idle rebuilds only after a reported change and would leave a new list
  // empty.
  RebuildRows();
  // registration also tells whether the view is on the manager's list, so a second call doesn't
  // add it twice. With no manager it stays null, and ToggleRow and the destructor then skip their
  // calls.
  if (!registration) {
    if (ABreakManager* manager = BreakManager()) {
      registration = this;
      manager->AddView(registration);
    }
  }
  return true;
}

void ABreakListView::GetHeaderTitles(StringPtr first, StringPtr second, SInt16 capacity) {
  GetDisplayWord(first, kBreakpointTitleItem, capacity);
  GetDisplayWord(second, kConditionTitleItem, capacity);
}

// The engine calls this without an object, so the view is fetched from the tree. The result is
// true for an edit that is refused and false for one that is accepted.
bool ABreakListView::Notify(ATreeView* tree, SInt16 code, TreeNotification* data) {
  auto* view = static_cast<ABreakListView*>(TreeGetOwnerView(tree));
  switch (code) {
    case kTreeEditFirst:
      // A breakpoint's name is where it sits: not to be edited.
      return true;
    case kTreeTextEdited: {
      ABreakManager* manager = BreakManager();
      Str255 text = {0};
      bool second = false;
      if (!data || !manager || !TraceEditedText(data, text, &second)) return true;
      // The manager gets the buffer with its full size, and the cell is then given whatever the
      // buffer holds. A refused condition leaves before the cell is touched.
      if (!manager->SetBreakCondition(data->info.reference, text, sizeof(text))) return true;
      GiveBackTraceText(data, second, text);
      return false;
    }
    case kTreeDividerMoved:
      // The column titles are drawn by the view, so they have to be redrawn to follow the moved
      // divider.
      if (view) view->InvalidateHeader();
      return false;
    default: return false;
  }
}

// --- The catch list.

ACatchListView::ACatchListView() : ATreeListView(Notify, 2, kTraceListOptions, true) {}

ACatchListView::~ACatchListView() {
  TreeSetVisible(treeView, false);
  TreeDeleteItem(treeView, -1);
}

bool ACatchListView::DoMessage(SInt32 message, MsgWord word1, MsgWord word2) {
  ABreakManager* manager = BreakManager();
  switch (message) {
    case kRemoveAllTracesCommand:
      if (manager) manager->RemoveAllCatches();
      // Nobody reports the change to this list, so it rebuilds its rows at once.
      RebuildRows();
      return true;
    case kDeleteTraceCommand: {
      const SInt32 row = GetFirstSelectedRow();
      const SInt32 id = TraceRowId(treeView, row);
      if (id && manager) {
        // The id was read from the row beforehand, since the row is about to go too. Removing just
        // this row spares the others a rebuild.
        manager->DeleteCatch(id);
        StViewWindowPort port(this);
        TreeDeleteItem(treeView, row);
      }
      return true;
    }
    case kToggleTraceCommand:
      if (const SInt32 row = GetFirstSelectedRow(); row >= 0) ToggleRow(row);
      return true;
    case kNewCatchCommand: NewCatchRow(kNewCatchCommandNumber); return true;
    default: return ATreeListView::DoMessage(message, word1, word2);
  }
}

void ACatchListView::ToggleRow(SInt32 row) {
  ABreakManager* manager = BreakManager();
  const SInt32 id = TraceRowId(treeView, row);
  if (!manager || !manager->FindCatch(id)) return;
  manager->ToggleCatch(id);
  SetTraceRowIcon(this, row, manager->FindCatch(id)->GetIconId());
}

void ACatchListView::RebuildRows() {
  std::vector<ATraceDesc*> traces;
  if (ABreakManager* manager = BreakManager()) {
    const ACatchDescArray& catches = manager->Catches();
    // All catches are listed, in the manager's order, with no test like the break list's for
    // persistence.
    for (SInt32 i = 0; i < catches.Count(); ++i) traces.push_back(catches.At(i));
  }
  RebuildTraceRows(this, traces);
}

void ACatchListView::NewCatchRow(SInt16 command) {
  ABreakManager* manager = BreakManager();
  if (!manager) return;
  // The manager makes the catch and keeps it; the pointer is used here only to read texts, id and
  // icon for the new row.
  ACatchCommand* made = manager->NewCommandCatch(command);
  Str255 name = {0}, condition = {0};
  made->GetName(name, sizeof(name));
  made->GetConditionText(condition, sizeof(condition));
  TreeItemInfo info;
  info.text = name + 1;
  info.textLength = name[0];
  info.text2 = condition + 1;
  info.text2Length = condition[0];
  info.reference = made->Id();
  info.collapsedIcon = info.expandedIcon = made->GetIconId();
  // After the last top-level row (the engine's "last child" of no row is
  // the first row).
  SInt32 last = TreeGetRelatedItem(treeView, -1, kTreeFirstChild);
  // Steps from sibling to sibling: with rows 3, 8 and 5 in that order, last ends at 5. A negative
  // start skips the loop and the new row is inserted with nothing before it.
  for (SInt32 next = last; next >= 0; next = TreeGetRelatedItem(treeView, next, kTreeNextSibling))
    last = next;
  StViewWindowPort port(this);
  const SInt32 row = TreeInsertItem(treeView, -1, last, &info);
  // The catch is already with the manager by now, so a failed insertion only means that it has no
  // row until the next rebuild.
  if (row < 0) return;
  // Selecting a row is a call of the Mac engine alone, hence the cast; with another engine the row
  // is revealed but not selected.
  if (auto* engine = dynamic_cast<ATreeView_Mac*>(treeView)) engine->SelectRow(row, 0, false);
  TreeRevealItem(treeView, row, false);
}

// Renews the condition and the icon of a row and leaves the name column to the caller.
void ACatchListView::ShowCatchState(SInt32 row, ACatchDesc* c) {
  Str255 condition = {0};
  c->GetConditionText(condition, sizeof(condition));
  TreeItemInfo info;
  if (!TreeGetItemInfo(treeView, row, &info)) return;
  TreeItemInfo changed;
  changed.reference = info.reference;
  // Set even when the condition is empty: a real pointer with length 0 clears the column, where a
  // null one would leave the old text standing.
  changed.text2 = condition + 1;
  changed.text2Length = condition[0];
  changed.collapsedIcon = changed.expandedIcon = c->GetIconId();
  StViewWindowPort port(this);
  TreeSetItemInfo(treeView, row, &changed);
}

void ACatchListView::Click(Point point, UInt16 modifiers, bool mouseUp) {
  if (const SInt32 row = PressedRowIcon(treeView, point, modifiers, mouseUp); row >= 0)
    ToggleRow(row);
  else
    ATreeListView::Click(point, modifiers, mouseUp);
}

bool ACatchListView::HandleKey(SInt16 character, UInt16 modifiers) {
  if (ATreeListView::HandleKey(character, modifiers)) return true;
  return DeleteKeyDeletesTrace(this, character);
}

void ACatchListView::ContextClick(Point point, UInt16) {
  SInt32 kind = kNoChoice;
  const MsgWord value = PopUpPropertyMenu(point, kCatchListMenu, &kind);
  // A submenu choice gives the command number itself, not a packed menu result, so it is handled
  // before TraceMenuItem. Zero and negative numbers make no catch.
  if (kind == kCommandChoice) {
    if (value > 0) NewCatchRow(SInt16(value));
    return;
  }
  switch (TraceMenuItem(value, kind)) {
    case 1: DoMessage(kNewCatchCommand); break;
    case 2: DoMessage(kRemoveAllTracesCommand); break;
    case 3: DoMessage(kToggleTraceCommand); break;
    default: break;
  }
}

// Renames item 1 of the menu, the one ContextClick answers by making a new catch, so the two must
// stay in step.
void ACatchListView::BeforePropertyMenu() {
  if (!propertyMenu || !propertyMenu->popUp) return;
  Str255 text = {0};
  GetIndStringText(text, kDisplayWordsList, kNewCommandCatchItem);
  SetMenuItemText(propertyMenu->popUp, 1, text);
}

bool ACatchListView::OpenItem(Point, UInt16) {
  // Opening with no row selected adds a catch. With a row selected nothing happens, but the event
  // still counts as handled.
  if (GetFirstSelectedRow() < 0) DoMessage(kNewCatchCommand);
  return true;
}

bool ACatchListView::Create(ConstStr255Param title, const AItemStyle* style) {
  if (!ATreeListView::Create(title, style)) return false;
  // The list doesn't join the manager's views here, so a handler that changes catches has to bring
  // the rows up to date itself.
  RebuildRows();
  return true;
}

void ACatchListView::GetHeaderTitles(StringPtr first, StringPtr second, SInt16 capacity) {
  GetDisplayWord(first, kCatchTitleItem, capacity);
  GetDisplayWord(second, kConditionTitleItem, capacity);
}

bool ACatchListView::Notify(ATreeView* tree, SInt16 code, TreeNotification* data) {
  auto* view = static_cast<ACatchListView*>(TreeGetOwnerView(tree));
  switch (code) {
    case kTreeTextEdited: {
      ABreakManager* manager = BreakManager();
      Str255 text = {0};
      bool second = false;
      if (!data || !manager || !TraceEditedText(data, text, &second)) return true;
      const SInt32 id = data->info.reference;
      // The second column holds the condition and changes the existing catch; the first holds the
      // name and puts a new catch in its place.
      if (second) {
        if (!manager->SetCatchCondition(id, text, sizeof(text))) return true;
        GiveBackTraceText(data, true, text);
        return false;
      }
      // A text that makes no catch leaves the old one; either way the cell
      // shows the name of the catch that has the row's id.
      bool replaced = false;
      if (std::unique_ptr<ACatchDesc> made = NewCatchFromText(text + 1, text[0])) {
        // The manager owns the new catch after the move and made is empty, so the code below finds
        // the catch by id again.
        manager->ReplaceCatch(id, std::move(made));
        replaced = true;
      }
      ACatchDesc* current = manager->FindCatch(id);
      if (!current) return true;
      // The new catch starts enabled and without a condition: the row's icon
      // and condition follow it, not the catch it replaced.
      if (replaced && view) view->ShowCatchState(data->row, current);
      Str255 name = {0};
      current->GetName(name, sizeof(name));
      // The name can differ from what was typed: if a 40-character text makes a method catch, the
      // cell comes back with the 31 characters that were kept.
      GiveBackTraceText(data, false, name);
      return false;
    }
    case kTreeDividerMoved:
      if (view) view->InvalidateHeader();
      return false;
    default: return false;
  }
}

}  // namespace debugger
