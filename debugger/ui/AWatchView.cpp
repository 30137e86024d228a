/*
 * Shows watch items as the rows of a two-column tree and carries out the commands, edits,
 * clipboard work and drags on them. Each row's reference is an item id; DecodeWatchItemID turns it
 * back into an item, and the row's use of it lasts from InsertRow until the engine reports the row
 * as deleted. The engine calls back through Notify into RowEvent for texts, expansion and edits.
 * Work that reads a process's data runs inside StWatchProcess, and larger rebuilds hide the tree
 * first and invalidate the view once at the end.
 */
#include "debugger/ui/AWatchView.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "debugger/ACodeDesc.h"
#include "debugger/ATaskSwitcher.h"
#include "debugger/DebuggerHooks.h"
#include "debugger/ProcessDebugger.h"
#include "debugger/ui/ADropDataHandler.h"
#include "debugger/ui/APropertyMenuHandler.h"
#include "debugger/ui/ATreeView_Mac.h"
#include "debugger/ui/AWindowDesc.h"
#include "debugger/ui/TreeCalls.h"
#include "debugger/watches/AWatchActivityItems.h"
#include "debugger/watches/AWatchCacheItems.h"
#include "debugger/watches/AWatchCategory.h"
#include "debugger/watches/WatchStreams.h"
#include "framework/core/VHandleStreamVIT.h"
#include "framework/system/StringLists.h"
#include "language/core/MethodFrame.h"
#include "language/core/MethodTokenizer.h"
#include "platform/Clock.h"
#include "platform/Memory.h"
#include "platform/Scrap.h"
#include "platform/ui/Menus.h"
#include "shell/LanguageNameIndexes.h"
#include "shell/ProcessContextTable.h"
#include "shell/SchedulerAccounting.h"
#include "shell/TaskUser.h"

namespace debugger {

using language::AWatch;
using language::AWatchRef;

namespace {

// The most characters a label or value text has.
constexpr SInt16 kWatchTextSize = 256;
// The clipboard's plain text.
constexpr OSType kWatchTextScrapType = 'TEXT';
// The longest text a pasted or dropped item is made from: what one
// tokenized line can hold.
constexpr SInt32 kWatchLongestText = 32767;

// The list's process made current for the scope. Served() says whether the
// work may go on: the running process is there and has not ended, and the
// list's process is either it or one the switcher could make current (a
// list whose process ended reads nobody's data in its place).
class StWatchProcess {
 public:
  // The switcher is the first member, so the switch has been tried before the body asks for the
  // current record. When no process runs, running_ is false and the test stops before self is
  // read.
  explicit StWatchProcess(SInt16 process) : switcher_(process) {
    const shell::taskuser* self = shell::CurrentProcessRecord();
    running_ = self != nullptr && !self->ended;
    served_ = running_ && (switcher_.IsActive() || self->slot == process);
  }
  StWatchProcess(const StWatchProcess&) = delete;
  StWatchProcess& operator=(const StWatchProcess&) = delete;
  bool Served() const { return served_; }
  bool RunningProcessAlive() const { return running_; }

 private:
  ATaskSwitcher switcher_;
  bool running_ = false;
  bool served_ = false;
};

// Without an installed hook the answer is false.
bool NativeCodeModuleRuns() {
  auto installed = CurrentDebuggerHooks().codeRunnerInstalled;
  return installed && installed();
}

// Copies a length-prefixed text into a buffer of `*length` bytes, which
// becomes the count written.
void PutWatchText(ConstStr255Param text, UInt8* buffer, SInt16* length) {
  // A text of 40 characters for a buffer of 31 bytes is cut to 31, and a negative length counts as
  // no room. Neither a length byte nor an end mark is written.
  const SInt16 n = SInt16(std::clamp<SInt32>(text[0], 0, std::max<SInt16>(*length, 0)));
  if (n > 0) std::memcpy(buffer, text + 1, size_t(n));
  *length = n;
}

// The row menu's plain item chosen, or 0 for anything else.
SInt16 WatchMenuItem(MsgWord value, SInt32 kind) {
  // The menu's ID sits in the high 16 bits of the result and the item in the low 16; an item of
  // some other menu also gives 0.
  if (kind != kNoChoice) return 0;
  const UInt32 result = UInt32(value);
  if (MenuID(result >> 16) != kPropertyPopUpMenuId) return 0;
  return SInt16(result & 0xFFFF);
}

// The menus' items and the commands they send.
struct WatchMenuRow {
  SInt16 item;
  SInt32 command;
};
// Item numbers without a row here, such as 2, 3 and 8, send no command.
constexpr WatchMenuRow kEditableMenuRows[] = {
    {1, kWatchNewExpressionCommand},  {4, kWatchDeleteAllCommand},
    {5, kWatchBuildTopLevelCommand},  {6, kWatchCollapseAllCommand},
    {7, kWatchExpandAllCommand},      {9, kWatchToggleTypesCommand},
    {10, kWatchToggleNumbersCommand}, {11, kWatchToggleIconsCommand},
    {12, kWatchToggleSortCommand},    {13, kWatchToggleHexCommand},
    {14, kWatchToggleTimingCommand},
};
// This menu has its own numbering: collapse all is item 1 here and item 6 in the editable menu, so
// the table used must match the menu shown.
constexpr WatchMenuRow kMenuRows[] = {
    {1, kWatchCollapseAllCommand},   {2, kWatchExpandAllCommand},    {4, kWatchToggleTypesCommand},
    {5, kWatchToggleNumbersCommand}, {6, kWatchToggleIconsCommand},  {7, kWatchToggleSortCommand},
    {8, kWatchToggleHexCommand},     {9, kWatchToggleTimingCommand},
};
// The check-marked items of each menu and the options they show; 0 for
// the timing switch.
struct WatchMarkRow {
  SInt16 editableItem;
  SInt16 item;
  UInt32 option;
};
// The third column is the option's bit in displayOptions. The row with 0 has no bit and shows the
// program-wide timing switch.
constexpr WatchMarkRow kMarkRows[] = {
    {11, 6, kWatchShowIconsOption},   {10, 5, kWatchShowNumbersOption},
    {9, 4, kWatchShowTypesOption},    {12, 7, kWatchSortByNameOption},
    {13, 8, kWatchHexadecimalOption}, {14, 9, 0},
};
// Menu 854's item whose text is set before it shows.
constexpr SInt16 kNewCommandExpressionItem = 2;

// The category nodes of the top level, in their order.
constexpr SInt32 kTopLevelKinds[] = {
    kWatchKindLineObjects, kWatchKindVariables, kWatchKindConstants,  kWatchKindTables,
    kWatchKindSemaphores,  kWatchKindSets,      kWatchKindProcesses,  kWatchKindNamedSelections,
    kWatchKindInformation, kWatchKindWebServer, kWatchKindFirstCache,
};
// While the timing switch is on: scheduler, time in communication,
// client/server.
constexpr SInt32 kTimingKinds[] = {kWatchKindScheduler, kWatchKindTimeInCommunication,
                                   kWatchKindClientServer};

}  // namespace

// --- The ids of the rows.

AItemIDArray::AItemIDArray() : VLongArray(1, 0) {}

void AItemIDArray::AddID(UInt32 id) { Add(&id); }

void AItemIDArray::RemoveID(UInt32 id) {
  // An id that is not in the list is passed over.
  const SInt32 at = Find(&id);
  if (at >= 0) RemoveAt(at);
}

// An index out of range gives 0, which InsertRow never stores as a row's id.
UInt32 AItemIDArray::IDAt(SInt32 index) const {
  UInt32 id = 0;
  if (index >= 0 && index < GetCount()) GetAt(index, &id);
  return id;
}

// --- Construction.

AWatchView::AWatchView(bool editable, bool frames)
    : ATreeListView(Notify, 2, editable ? kWatchEditableTreeOptions : kWatchTreeOptions, true),
      lastRefreshTick(TickCount()),
      showsFrames(frames ? 1 : 0) {
  displayOptions = kWatchShowIconsOption | (editable ? UInt32(kWatchEditableOption) : 0u);
  contextMenus = true;
  // A new list reads the process that is running when it is made.
  if (const shell::taskuser* self = shell::CurrentProcessRecord()) process = self->slot;
}

AWatchView::~AWatchView() {
  // Nothing is drawn while the view goes: its window may be going too.
  TreeSetVisible(treeView, false);
  // This has to happen here and not in a base destructor: Notify finds the view by a dynamic_cast
  // to AWatchView, which fails once this destructor is done, and the rows' ids would then not be
  // released.
  TreeDeleteItem(treeView, -1);
}

// --- The rows as the items see them.

SInt32 AWatchView::InsertRow(SInt32 parent, SInt32 after, AWatch* item) {
  // Answers the new row, or -1 when nothing was added. The row gets its own use of the item
  // through the id, so the caller keeps the object it passed and deletes it afterwards.
  if (!treeView || !item) return -1;
  const UInt32 id = item->MakeItemID();
  if (id == 0) return -1;
  language::WatchRow record;
  item->FillRow(&record, frame);
  TreeItemInfo info;
  // The label is length-prefixed and info points into the record, so the record must last until
  // the row is inserted.
  if (record.hasLabel) {
    info.text = record.label + 1;
    info.textLength = record.label[0];
  }
  info.flags = record.flags & (kTreeInfoSingleColumn | kTreeInfoExpandable);
  info.reference = SInt32(id);
  if (displayOptions & kWatchShowIconsOption) {
    info.collapsedIcon = record.closedIcon;
    info.expandedIcon = record.openIcon;
  }
  StViewWindowPort port(this);
  const SInt32 row = TreeInsertItem(treeView, parent, after, &info);
  if (row < 0) {
    // No row exists that could report its deletion later, so the id is given back at once.
    language::ReleaseWatchItemID(id);
    return -1;
  }
  itemIDs.AddID(id);
  // A category's fixed children come with its row.
  AWatchRef holder;
  // BuildChildren may call InsertRow again with this row as the parent, which is why the row and
  // its id are in place first.
  if (DecodeWatchItemID(id, &holder)) holder.Get()->BuildChildren(this, row);
  return row;
}

void AWatchView::DeleteChildren(SInt32 row) {
  StViewWindowPort port(this);
  TreeDeleteChildren(treeView, row);
}

SInt32 AWatchView::FirstChild(SInt32 row) {
  // A row of -1 stands for the root, so FirstChild(-1) is the first row of the top level.
  return TreeGetRelatedItem(treeView, row, kTreeFirstChild);
}

SInt32 AWatchView::NextSibling(SInt32 row) {
  // Turned away because -1 means the root to the engine, not a row with siblings.
  if (row < 0) return -1;
  return TreeGetRelatedItem(treeView, row, kTreeNextSibling);
}

bool AWatchView::IsExpanded(SInt32 row) {
  TreeItemInfo info;
  return row >= 0 && TreeGetItemInfo(treeView, row, &info) && (info.flags & kTreeInfoExpanded);
}

void AWatchView::SetExpanded(SInt32 row, bool expanded) {
  // The engine takes -1 as the whole tree, as the collapse-all command uses it, so the -1 of a
  // failed insertion must not get through.
  if (row < 0) return;
  StViewWindowPort port(this);
  TreeSetExpanded(treeView, expanded ? kTreeExpand : kTreeCollapse, row);
}

UInt32 AWatchView::GetRowFlags(SInt32 row) {
  TreeItemInfo info;
  if (row < 0 || !TreeGetItemInfo(treeView, row, &info)) return 0;
  return info.flags & (kTreeInfoExpanded | kTreeInfoSingleColumn | kTreeInfoExpandable);
}

void AWatchView::SetRowFlags(SInt32 row, UInt32 flags) {
  TreeItemInfo info;
  if (row < 0 || !TreeGetItemInfo(treeView, row, &info)) return;
  // Only whether the row may expand changes here; expanding goes through
  // SetExpanded, so that the item hears of it.
  info.flags = flags & kTreeInfoExpandable;
  StViewWindowPort port(this);
  TreeSetItemInfo(treeView, row, &info);
}

// --- Finding and adding rows.

SInt32 AWatchView::LastTopLevelRow() {
  // Walks the whole top level. An empty list gives -1, which InsertRow's callers pass on as the
  // row to insert after.
  SInt32 last = -1;
  for (SInt32 r = FirstChild(-1); r >= 0; r = NextSibling(r)) last = r;
  return last;
}

SInt32 AWatchView::FindRow(const AWatch* item) {
  if (!item || !treeView) return -1;
  return FindRowFrom(FirstChild(-1), item);
}

SInt32 AWatchView::FindRowFrom(SInt32 first, const AWatch* item) {
  // Depth first, in the order the rows show.
  for (SInt32 r = first; r >= 0; r = NextSibling(r)) {
    TreeItemInfo info;
    // A row that cannot be read ends the search of this level, while one whose id does not decode
    // is passed over and its children are still searched.
    if (!TreeGetItemInfo(treeView, r, &info)) return -1;
    AWatchRef holder;
    if (DecodeWatchItemID(UInt32(info.reference), &holder) && holder.Get()->IsSameKind(item))
      return r;
    if (const SInt32 found = FindRowFrom(FirstChild(r), item); found >= 0) return found;
  }
  return -1;
}

SInt32 AWatchView::FindShownRow(AWatch* item) {
  const SInt32 row = FindRow(item);
  // Only a variable that is not yet looked up needs the second search below; anything else has its
  // answer already.
  auto* variable = dynamic_cast<language::AWatchVariable*>(item);
  if (row >= 0 || !variable || variable->IsResolved()) return row;
  // A variable read or typed by name is not looked up yet, and a shown one
  // always is: they are the same row when the name exists in the list's
  // process.
  std::unique_ptr<AWatch> copy;
  // The lookup is done on a copy, so the caller's item stays as it was read or typed, whether or
  // not the name is found.
  try {
    copy.reset(variable->NewInstance());
  } catch (const std::bad_alloc&) {
    return -1;
  }
  auto* resolved = dynamic_cast<language::AWatchVariable*>(copy.get());
  // The name must be looked up in the list's process; in another one it could lead to a different
  // variable.
  StWatchProcess scope(process);
  if (!resolved || !scope.Served() || !resolved->Resolve()) return -1;
  return FindRow(resolved);
}

void AWatchView::SelectRow(SInt32 row) {
  // Callers may hand on the -1 of a failed insertion.
  if (row < 0) return;
  StViewWindowPort port(this);
  // The selection belongs to the Mac engine; with another engine the row is merely revealed.
  if (auto* engine = dynamic_cast<ATreeView_Mac*>(treeView)) engine->SelectRow(row, 0, false);
  TreeRevealItem(treeView, row, false);
}

SInt32 AWatchView::AddWatch(AWatch* item) {
  if (!item) return -1;
  // FindRow looks at nested rows too, so an item already shown inside an open branch is selected
  // there and gets no second row at the top level.
  SInt32 row = FindShownRow(item);
  if (row < 0) row = InsertRow(-1, LastTopLevelRow(), item);
  SelectRow(row);
  return row;
}

SInt32 AWatchView::AddWatchText(const void* text, SInt32 length) {
  // The upper limit also keeps the cast to SInt16 below exact.
  if (!text || length <= 0 || length > kWatchLongestText) return -1;
  // Without a frame there is no default table, and the text is tokenized with a null one.
  TableStructure* table = frame ? frame->defaultTable : nullptr;
  Handle code = language::TokenizeText(table, text, SInt16(length));
  if (!code) return -1;
  AWatch* made = language::NewWatchFromText(table, code);
  if (!made) return -1;
  const SInt32 row = AddWatch(made);
  // The row has its own use of the item, so this object goes whether or not a row was made.
  delete made;
  return row;
}

void AWatchView::DeleteAllRows() {
  StViewWindowPort port(this);
  TreeDeleteItem(treeView, -1);
}

void AWatchView::BuildTopLevel() {
  if (!treeView) return;
  StViewWindowPort port(this);
  TreeSetVisible(treeView, false);
  // New nodes go below what the list already holds. With one expression shown, the first category
  // lands after it and each further one after the category before.
  SInt32 after = LastTopLevelRow();
  // Adds a category unless it is shown already, and moves the insertion point to its row either
  // way, so a repeated call does not double the nodes. A node that cannot be made is left out and
  // the others still follow.
  const auto place = [&](SInt32 kind) {
    AWatch* node = nullptr;
    try {
      node = NewWatchOfType(language::kWatchCategory, kind);
    } catch (const std::bad_alloc&) {
      node = nullptr;
    }
    if (!node) return;
    SInt32 row = FindRow(node);
    if (row < 0) row = InsertRow(-1, after, node);
    if (row >= 0) after = row;
    delete node;
  };
  for (SInt32 kind : kTopLevelKinds) {
    // Line objects belong to a view that shows frames, so other lists do without the node.
    if (kind == kWatchKindLineObjects && !showsFrames) continue;
    if (kind == kWatchKindVariables && NativeCodeModuleRuns()) continue;
    place(kind);
  }
  if (shell::TimingStatsEnabled())
    for (SInt32 kind : kTimingKinds) place(kind);
  TreeSetVisible(treeView, true);
  Invalidate();
}

void AWatchView::SetProcess(SInt16 number) {
  // Collapsing comes before the change of process, because the items' OnCollapse runs in the
  // process held in this field.
  DoMessage(kWatchCollapseAllCommand);
  if (number == 0) {
    const shell::taskuser* self = shell::CurrentProcessRecord();
    number = self ? self->slot : 0;
  }
  process = number;
  // The frame was one of the former process; SetFrame has to supply a new one.
  frame = nullptr;
}

// Keeps the pointer alone: nothing is refreshed here.
void AWatchView::SetFrame(language::MethodFrame* shown) { frame = shown; }

void* AWatchView::GetLocalsTable() { return frame ? FindLocalsForFrame(frame) : nullptr; }

void AWatchView::RefreshLevel(SInt32 first, bool rebuild) {
  // Refresh runs before the children and the next sibling are asked for, since it may rebuild
  // rows. Its answer decides whether the level below is visited; a row whose id does not decode is
  // skipped along with its children.
  for (SInt32 r = first; r >= 0; r = NextSibling(r)) {
    TreeItemInfo info;
    if (!TreeGetItemInfo(treeView, r, &info)) return;
    AWatchRef holder;
    if (!DecodeWatchItemID(UInt32(info.reference), &holder)) continue;
    if (holder.Get()->Refresh(this, r, rebuild))
      if (const SInt32 child = FirstChild(r); child >= 0) RefreshLevel(child, rebuild);
  }
}

void AWatchView::RefreshRows(bool rebuild) {
  if (!treeView) return;
  StWatchProcess scope(process);
  // A list whose process cannot be served keeps the rows it has.
  if (!scope.Served()) return;
  StViewWindowPort port(this);
  TreeSetVisible(treeView, false);
  RefreshLevel(FirstChild(-1), rebuild);
  TreeSetVisible(treeView, true);
  Invalidate();
}

void AWatchView::CollectRowTexts(std::vector<std::pair<std::string, std::string>>* out) {
  if (!out || !treeView) return;
  // A lambda cannot name itself, so it receives itself as an argument in order to recurse.
  const auto level = [&](SInt32 first, auto& self) -> void {
    for (SInt32 r = first; r >= 0; r = NextSibling(r)) {
      UInt8 label[256], value[256];
      TreeItemInfo info;
      info.text = label;
      // Going in, the lengths are the room in the buffers; coming out, they are the characters
      // written. A fresh info for each row sets the room again.
      info.textLength = 255;
      info.text2 = value;
      info.text2Length = 255;
      if (!TreeGetItemInfo(treeView, r, &info)) return;
      const bool twoColumns = !(info.flags & kTreeInfoSingleColumn);
      out->emplace_back(std::string(reinterpret_cast<char*>(label), size_t(info.textLength)),
                        twoColumns
                            ? std::string(reinterpret_cast<char*>(value), size_t(info.text2Length))
                            : std::string());
      // Children under a collapsed row are left out, so the result matches what the list shows.
      if (info.flags & kTreeInfoExpanded) self(FirstChild(r), self);
    }
  };
  level(FirstChild(-1), level);
}

// --- Display options.

void AWatchView::SetDisplayOptions(UInt32 options) {
  // Whether the list is editable was settled with its engine's options.
  displayOptions = (options & ~kWatchEditableOption) | (displayOptions & kWatchEditableOption);
  UpdateRowIcons();
  Invalidate();
}

void AWatchView::ToggleOption(UInt32 option) {
  displayOptions ^= option;
  // Icons are stored in the rows and need a walk through them. The other options are read when the
  // engine asks for texts, so redrawing is enough.
  if (option == kWatchShowIconsOption) UpdateRowIcons();
  Invalidate();
}

void AWatchView::UpdateRowIcons() {
  if (!treeView) return;
  const bool icons = displayOptions & kWatchShowIconsOption;
  StViewWindowPort port(this);
  // Starting from -1, this follows the engine's chain of used rows and needs no recursion by
  // level.
  for (SInt32 r = TreeGetRelatedItem(treeView, -1, kTreeNextUsed); r >= 0;
       r = TreeGetRelatedItem(treeView, r, kTreeNextUsed)) {
    TreeItemInfo info;
    if (!TreeGetItemInfo(treeView, r, &info)) continue;
    AWatchRef holder;
    SInt16 icon = 0;
    if (icons && DecodeWatchItemID(UInt32(info.reference), &holder))
      icon = holder.Get()->GetIconId();
    // Both states get the same icon, and 0 takes it away when icons are off or the item cannot be
    // decoded.
    info.collapsedIcon = info.expandedIcon = icon;
    info.flags &= kTreeInfoExpandable;
    TreeSetItemInfo(treeView, r, &info);
  }
}

// --- Saved lists.

Handle AWatchView::SaveList(bool selectedOnly) {
  VHandleStreamVIT stream;
  SInt32 err = stream.WriteHeader();
  // A whole list saves the top level only, with its flags; a selection saves the selected rows, at
  // whatever level the engine finds them.
  const SInt32 relation = selectedOnly ? kTreeNextSelected : kTreeNextSibling;
  SInt32 row = selectedOnly ? TreeGetRelatedItem(treeView, -1, kTreeNextSelected) : FirstChild(-1);
  for (; err == 0 && row >= 0; row = TreeGetRelatedItem(treeView, row, relation)) {
    TreeItemInfo info;
    if (!TreeGetItemInfo(treeView, row, &info)) break;
    AWatchRef holder;
    if (!DecodeWatchItemID(UInt32(info.reference), &holder)) continue;
    err = WriteWatchListEntry(&stream, holder.Get(), GetRowFlags(row));
  }
  if (err == 0) err = WriteWatchListEnd(&stream);
  // A list cut short by a failed write would load as a shorter list: none
  // is given (the stream disposes what it wrote).
  if (err != 0) return nullptr;
  // Once detached, the block belongs to the caller, who disposes it as CopyToScrap does.
  Handle block = nullptr;
  stream.DetachHandle(&block);
  return block;
}

void AWatchView::LoadList(Handle list) {
  if (!list || !treeView) return;
  // The stream works on a copy, because the caller keeps its block and disposes it itself, as
  // PasteFromScrap does. HandToHand replaces the handle in the variable with the new one.
  Handle copy = list;
  if (HandToHand(&copy) != noErr || !copy) return;
  VHandleStreamVIT stream;
  stream.SetHandle(copy);
  if (stream.ReadHeader() != 0) return;
  AWatch* item = nullptr;
  UInt32 flags = 0;
  // Each entry read yields a new item, which is deleted once the row has its own use of it.
  while (ReadWatchListEntry(&stream, &item, &flags)) {
    SInt32 row = FindShownRow(item);
    if (row < 0) row = InsertRow(-1, LastTopLevelRow(), item);
    delete item;
    if (row < 0) continue;
    SelectRow(row);
    // The flag can open a row but not close one: a row already shown open stays open.
    if (flags & language::kWatchRowExpanded) SetExpanded(row, true);
  }
}

// --- Row events.

bool AWatchView::Notify(ATreeView* tree, SInt16 code, TreeNotification* data) {
  // Null when the owner is not, or is no longer, a complete AWatchView; the event is then left
  // alone.
  auto* view = dynamic_cast<AWatchView*>(TreeGetOwnerView(tree));
  if (!view || !data) return false;
  return view->RowEvent(code, data);
}

bool AWatchView::RowEvent(SInt16 code, TreeNotification* data) {
  const UInt32 id = UInt32(data->info.reference);
  if (code == kTreeRowDeleting) {
    // Whatever state the processes are in, the row's use of its item goes
    // with the row.
    itemIDs.RemoveID(id);
    language::ReleaseWatchItemID(id);
    return false;
  }
  // The header's titles follow the divider.
  if (code == kTreeDividerMoved) {
    InvalidateHeader();
    return false;
  }
  // Relies on the codes from collapsed to text edited being consecutive.
  if (code < kTreeRowCollapsed || code > kTreeTextEdited) return false;
  // What refuses: an edit that may not start, a value that is read-only, a
  // text that is not taken.
  const bool refusal = code == kTreeEditFirst || code == kTreeEditSecond || code == kTreeTextEdited;
  // The switch lasts until the event has been handled, so every item call below reads the list's
  // process.
  StWatchProcess scope(process);
  // A collapse only lets rows go, which needs no process's data.
  const bool served = scope.Served() || (code == kTreeRowCollapsed && scope.RunningProcessAlive());
  if (!served) return refusal;
  AWatchRef holder;
  if (!DecodeWatchItemID(id, &holder)) return refusal;
  AWatch* item = holder.Get();
  switch (code) {
    case kTreeRowCollapsed: item->OnCollapse(this, data->row); return false;
    case kTreeRowExpanding: item->OnExpand(this, data->row); return false;
    // The answer is reversed, since true refuses the edit. A label can be edited only in an
    // editable list, on a row without children whose item is no category and allows it.
    case kTreeEditFirst:
      return !(IsEditable() && !(data->info.flags & kTreeInfoHasChildren) && !item->IsCategory() &&
               item->IsLabelEditable());
    // Values do not depend on the list being editable; the item alone decides, given the frame.
    case kTreeEditSecond: return !item->IsValueEditable(frame);
    case kTreeTextsWanted: FillTexts(data, item); return true;
    case kTreeTextEdited: return TextEdited(data, item);
    default: return false;
  }
}

void AWatchView::FillTexts(TreeNotification* data, AWatch* item) {
  TreeItemInfo& info = data->info;
  const bool plain = info.flags & kTreeInfoPlainTexts;
  Str255 text = {0};
  // A null pointer means that the engine does not want this column.
  if (info.text) {
    item->GetLabel(
        text, kWatchTextSize, frame,
        plain ? 0 : SInt32(displayOptions & (kWatchShowNumbersOption | kWatchShowTypesOption)));
    PutWatchText(text, info.text, &info.textLength);
  }
  if (info.text2) {
    // The buffer still holds the label, which would show up as the value if the item wrote
    // nothing.
    text[0] = 0;
    item->GetValueText(
        text, kWatchTextSize, frame,
        plain ? 0
              : SInt32((displayOptions & (kWatchShowNumbersOption | kWatchHexadecimalOption)) |
                       language::kWatchQuoteTexts));
    PutWatchText(text, info.text2, &info.text2Length);
  }
  const SInt16 icon = (displayOptions & kWatchShowIconsOption) ? item->GetIconId() : 0;
  info.collapsedIcon = info.expandedIcon = icon;
}

bool AWatchView::TextEdited(TreeNotification* data, AWatch* item) {
  TreeItemInfo& info = data->info;
  // The engine passes the edited column's text alone, so a null first text with a second one
  // present means the value was edited.
  const bool second = info.text == nullptr && info.text2 != nullptr;
  const UInt8* typed = second ? info.text2 : info.text;
  // Limited to what the length byte of a Str255 can hold.
  const SInt16 length =
      SInt16(std::clamp<SInt32>(second ? info.text2Length : info.textLength, 0, 255));
  // A missing text is accepted as an empty one if its length is 0, and refused otherwise.
  if (!typed && length > 0) return true;
  if (second) {
    Str255 value = {0};
    value[0] = UInt8(length);
    if (length > 0) std::memcpy(value + 1, typed, size_t(length));
    // The item judges the text; true here tells the engine that it was not taken.
    if (!item->SetValueFromText(value, frame)) return true;
    // The owner hears of it once the engine is done with the edit: its
    // refresh may rebuild this very row's siblings.
    valueChangePending = true;
    return false;
  }
  TableStructure* table = frame ? frame->defaultTable : nullptr;
  Handle code = language::TokenizeText(table, typed, length);
  if (!code) return true;
  AWatch* made = language::NewWatchFromText(table, code);
  if (!made) return true;
  // The new id is obtained before anything is changed, so each refusal up to this point leaves the
  // row with its old item and children.
  const UInt32 newId = made->MakeItemID();
  if (newId == 0) {
    delete made;
    return true;
  }
  // The old item's rows go with it, then the row lets it go.
  SetExpanded(data->row, false);
  DeleteChildren(data->row);
  const UInt32 oldId = UInt32(info.reference);
  itemIDs.RemoveID(oldId);
  language::ReleaseWatchItemID(oldId);
  itemIDs.AddID(newId);
  // The engine's record now carries the new id, and the flags and label below are replaced to
  // match it.
  info.reference = SInt32(newId);
  language::WatchRow record;
  made->FillRow(&record, frame);
  info.flags = record.flags & kTreeInfoExpandable;
  if (record.hasLabel && info.text) {
    // Counts on the engine's text buffer having room for 255 characters.
    SInt16 room = 255;
    PutWatchText(record.label, info.text, &room);
    info.textLength = room;
  }
  delete made;
  return false;
}

void AWatchView::SendValueChange() {
  if (!valueChangePending) return;
  // Cleared before the message goes out, so that a call made while the owner handles it does not
  // send it again.
  valueChangePending = false;
  if (owner) owner->DoMessage(kWatchValueChangedMessage, reinterpret_cast<MsgWord>(this));
}

// --- Commands.

void AWatchView::NewExpressionRow(ConstStr255Param text) {
  // A read-only list ignores the request, including the one that OpenItem sends when nothing is
  // selected.
  if (!IsEditable() || !treeView) return;
  TableStructure* table = frame ? frame->defaultTable : nullptr;
  Handle code = language::TokenizeText(table, text + 1, text[0]);
  if (!code) return;
  SInt32 row = -1;
  {
    // The expression lives just for this block; the row keeps its own use of the item.
    language::AWatchExpression expression(table, code);
    row = InsertRow(-1, LastTopLevelRow(), &expression);
  }
  if (row < 0) return;
  SelectRow(row);
  StViewWindowPort port(this);
  TreeRevealItem(treeView, row, true);
}

void AWatchView::DeleteSelectedRows() {
  StViewWindowPort port(this);
  // The first selected row is asked for afresh each time, since deleting a row may take selected
  // children with it.
  for (SInt32 r = GetFirstSelectedRow(); r >= 0; r = GetFirstSelectedRow()) {
    TreeDeleteItem(treeView, r);
    TreeItemInfo info;
    // A row that is still there and selected was not deleted; without this stop the loop would
    // meet it for ever.
    if (TreeGetItemInfo(treeView, r, &info) && (info.flags & kTreeInfoSelected)) break;
  }
}

void AWatchView::CopyToScrap() {
  // The plain text is the first selected row's label, while the list flavor holds all the selected
  // rows that can be decoded.
  const SInt32 row = GetFirstSelectedRow();
  TreeItemInfo info;
  if (row < 0 || !TreeGetItemInfo(treeView, row, &info)) return;
  Str255 label = {0};
  {
    StWatchProcess scope(process);
    AWatchRef holder;
    // If the process cannot be served the label stays empty, and the list is still copied.
    if (scope.Served() && DecodeWatchItemID(UInt32(info.reference), &holder))
      holder.Get()->GetLabel(label, kWatchTextSize, frame, 0);
  }
  Handle list = SaveList(true);
  if (ClearCurrentScrap() != noErr) {
    if (list) DisposeHandle(list);
    return;
  }
  ScrapRef scrap = nullptr;
  if (GetCurrentScrap(&scrap) == noErr) {
    (void)PutScrapFlavor(scrap, kWatchTextScrapType, kScrapFlavorMaskNone, label[0], label + 1);
    if (list) {
      // The handle is locked because its contents are passed by address and must not move during
      // the call.
      HLock(list);
      (void)PutScrapFlavor(scrap, kWatchScrapFlavor, kScrapFlavorMaskNone, GetHandleSize(list),
                           *list);
    }
  }
  if (list) DisposeHandle(list);
}

void AWatchView::PasteFromScrap() {
  ScrapRef scrap = nullptr;
  if (GetCurrentScrap(&scrap) != noErr) return;
  Size size = 0;
  // The kit's own flavor comes before text. Once it is found, a failure to read it ends the paste
  // and the text is not tried.
  if (GetScrapFlavorSize(scrap, kWatchScrapFlavor, &size) == noErr && size > 0) {
    Handle list = NewHandle(size);
    if (!list) return;
    HLock(list);
    const OSStatus err = GetScrapFlavorData(scrap, kWatchScrapFlavor, &size, *list);
    HUnlock(list);
    if (err == noErr) {
      // The size may have been changed by the read, so the block is fitted to what arrived.
      SetHandleSize(list, size);
      LoadList(list);
    }
    DisposeHandle(list);
    return;
  }
  if (GetScrapFlavorSize(scrap, kWatchTextScrapType, &size) != noErr || size <= 0 ||
      size > kWatchLongestText)
    return;
  std::vector<char> text(static_cast<size_t>(size));
  if (GetScrapFlavorData(scrap, kWatchTextScrapType, &size, text.data()) != noErr) return;
  AddWatchText(text.data(), SInt32(size));
}

bool AWatchView::DoMessage(SInt32 message, MsgWord word1, MsgWord word2) {
  StViewWindowPort port(this);
  switch (message) {
    case kWatchDeleteAllCommand:
      // The command counts as handled even when a read-only list does nothing with it.
      if (IsEditable()) DeleteAllRows();
      return true;
    case kWatchBuildTopLevelCommand: BuildTopLevel(); return true;
    case kWatchNewExpressionCommand: {
      Str255 text = {0};
      GetIndStringText(text, kDisplayWordsList, kWatchNewExpressionItem);
      NewExpressionRow(text);
      return true;
    }
    case kWatchCollapseAllCommand: TreeSetExpanded(treeView, kTreeCollapse, -1); return true;
    case kWatchExpandAllCommand: TreeSetExpanded(treeView, kTreeExpand, -1); return true;
    case kWatchToggleTypesCommand: ToggleOption(kWatchShowTypesOption); return true;
    case kWatchToggleNumbersCommand: ToggleOption(kWatchShowNumbersOption); return true;
    case kWatchToggleIconsCommand: ToggleOption(kWatchShowIconsOption); return true;
    case kWatchToggleHexCommand: ToggleOption(kWatchHexadecimalOption); return true;
    case kWatchToggleSortCommand:
      // Open branches are collapsed, so that their rows come back through OnExpand with the new
      // order in force.
      displayOptions ^= kWatchSortByNameOption;
      TreeSetExpanded(treeView, kTreeCollapse, -1);
      Invalidate();
      return true;
    case kWatchToggleTimingCommand:
      // The switch is not this list's own, so it changes for the whole program; rebuilding then
      // adds the timing nodes if it was turned on.
      shell::SetTimingStatsEnabled(!shell::TimingStatsEnabled());
      BuildTopLevel();
      return true;
    case kCopyMessage:
    case kCutMessage:
    case kClearMessage:
    case kPasteMessage: {
      // A row being edited takes its edit messages.
      if (ATreeListView::DoMessage(message, word1, word2)) return true;
      // Cut copies before it deletes, because the copy is taken from the selected rows.
      if (message == kCopyMessage || message == kCutMessage) CopyToScrap();
      if (message == kCutMessage || message == kClearMessage) DeleteSelectedRows();
      if (message == kPasteMessage) PasteFromScrap();
      return true;
    }
    default: return ATreeListView::DoMessage(message, word1, word2);
  }
}

// --- Idle, keys and clicks.

bool AWatchView::Idle() {
  SendValueChange();
  // A period of 0 turns the timed refresh off.
  if (refreshPeriod > 0) {
    const UInt32 now = TickCount();
    // Modulo 2^32, either way: a clock set back refreshes too.
    const UInt32 distance = std::min(now - lastRefreshTick, lastRefreshTick - now);
    // With the last refresh at 100 and the clock set back to 40, the two differences are 2^32 - 60
    // and 60; the smaller counts, so a period of 50 ticks has passed.
    if (distance > refreshPeriod) {
      lastRefreshTick = now;
      Invalidate();
    }
  }
  // Once the list's process is gone, its open branches are closed; RowEvent lets a collapse
  // through even though that process can no longer be made current.
  if (process != 0 && shell::GetContextAt(process) == nullptr) {
    StViewWindowPort port(this);
    TreeSetExpanded(treeView, kTreeCollapse, -1);
  }
  return ATreeListView::Idle();
}

bool AWatchView::HandleKey(SInt16 character, UInt16 modifiers) {
  const bool taken = ATreeListView::HandleKey(character, modifiers);
  // By now the engine has finished with the key, so the owner may rebuild rows in answer to an
  // edit that the key ended.
  SendValueChange();
  return taken;
}

void AWatchView::Click(Point point, UInt16 modifiers, bool mouseUp) {
  ATreeListView::Click(point, modifiers, mouseUp);
  SendValueChange();
}

bool AWatchView::OpenItem(Point, UInt16) {
  const SInt32 row = GetFirstSelectedRow();
  if (row < 0) {
    DoMessage(kWatchNewExpressionCommand);
    return true;
  }
  // An editable list has nothing further to open; a read-only one offers a copy of the item to its
  // owner.
  if (IsEditable()) return true;
  TreeItemInfo info;
  AWatchRef holder;
  if (!TreeGetItemInfo(treeView, row, &info) || !DecodeWatchItemID(UInt32(info.reference), &holder))
    return true;
  AWatch* copy = nullptr;
  try {
    copy = holder.Get()->NewInstance();
  } catch (const std::bad_alloc&) {
    return true;
  }
  if (!copy) return true;
  // An owner that answers true takes over the copy. Without an owner, or if it declines, the copy
  // is deleted here.
  if (!owner || !owner->DoMessage(kWatchAddItemMessage, reinterpret_cast<MsgWord>(copy),
                                  reinterpret_cast<MsgWord>(this)))
    delete copy;
  return true;
}

// --- Menus.

void AWatchView::ContextClick(Point point, UInt16) {
  // Set by the menu call, it tells a command's number from an ordinary menu result, as value can
  // hold either.
  SInt32 kind = kNoChoice;
  const MsgWord value =
      PopUpPropertyMenu(point, IsEditable() ? kWatchEditableMenu : kWatchMenu, &kind);
  if (kind == kCommandChoice) {
    // A chosen command becomes a new expression row made from its name, which only an editable
    // list can take.
    if (value <= 0 || !IsEditable()) return;
    Str255 name = {0};
    shell::CommandNameText(SInt16(value), name);
    if (name[0] > 0) NewExpressionRow(name);
    return;
  }
  const SInt16 item = WatchMenuItem(value, kind);
  if (item <= 0) return;
  if (IsEditable()) {
    for (const WatchMenuRow& r : kEditableMenuRows)
      if (r.item == item) DoMessage(r.command);
  } else {
    for (const WatchMenuRow& r : kMenuRows)
      if (r.item == item) DoMessage(r.command);
  }
}

void AWatchView::BeforePropertyMenu() {
  if (!propertyMenu || !propertyMenu->popUp) return;
  MenuRef menu = propertyMenu->popUp;
  const bool editable = IsEditable();
  for (const WatchMarkRow& r : kMarkRows) {
    // An option of 0 marks the timing row, whose state comes from the program-wide switch.
    const bool on = r.option ? (displayOptions & r.option) != 0 : shell::TimingStatsEnabled();
    CheckMenuItem(menu, editable ? r.editableItem : r.item, on);
  }
  if (editable) {
    Str255 text = {0};
    GetIndStringText(text, kDisplayWordsList, kWatchNewExpressionMenuItem);
    SetMenuItemText(menu, kNewCommandExpressionItem, text);
  }
}

void AWatchView::GetHeaderTitles(StringPtr first, StringPtr second, SInt16 capacity) {
  GetDisplayWord(first, kWatchLabelTitleItem, capacity);
  GetDisplayWord(second, kWatchValueTitleItem, capacity);
}

// --- Drags.

void AWatchView::BeginDrag(Point point, ADropDataHandler* drag) {
  if (GetFirstSelectedRow() < 0) return;
  // Without a drag handler no flavors are announced, but the outline still follows the pointer.
  if (drag) {
    drag->AddFlavor(kWatchRefFlavor);
    drag->AddFlavor(kTextFlavor);
  }
  TreeBeginDragOutline(treeView, point);
}

bool AWatchView::GetDragData(OSType flavor, Ptr* data, SInt32* size) {
  if (!data || !size) return false;
  // Only the first selected row supplies data, whatever else is selected.
  const SInt32 row = GetFirstSelectedRow();
  TreeItemInfo info;
  if (row < 0 || !TreeGetItemInfo(treeView, row, &info)) return false;
  StWatchProcess scope(process);
  AWatchRef holder;
  if (!scope.Served() || !DecodeWatchItemID(UInt32(info.reference), &holder)) return false;
  if (flavor == kTextFlavor) {
    Str255 label = {0};
    holder.Get()->GetLabel(label, kWatchTextSize, frame, 0);
    // At least one byte is asked for, so an empty label still gets a block; the size reported is
    // then 0.
    Ptr block = NewPtr(std::max<Size>(label[0], 1));
    if (!block) return false;
    std::memcpy(block, label + 1, label[0]);
    *data = block;
    *size = label[0];
    return true;
  }
  if (flavor != kWatchRefFlavor) return false;
  // The datum is the holder itself, as every view that drags items makes
  // it; DisposeDragData deletes it.
  AWatchRef* ref = nullptr;
  try {
    ref = new AWatchRef(holder.Get());
  } catch (const std::bad_alloc&) {
    return false;
  }
  *data = reinterpret_cast<Ptr>(ref);
  *size = SInt32(sizeof(AWatchRef));
  return true;
}

OSType AWatchView::AcceptDrag(Point, AView* source, RgnHandle, ADropDataHandler* drag) {
  // Rows dragged within the same list are turned down. For other sources the item itself is
  // preferred to its text, which would have to be tokenized again.
  if (!IsEditable() || source == this || !drag) return kRejectFlavor;
  if (drag->HasFlavor(kWatchRefFlavor)) return kWatchRefFlavor;
  if (drag->HasFlavor(kTextFlavor)) return kTextFlavor;
  return kRejectFlavor;
}

bool AWatchView::Drop(AView*, Point, Ptr data, SInt32 size, OSType flavor) {
  if (!data) return false;
  if (flavor == kWatchRefFlavor) {
    // The bytes are about to be read as a holder, so a datum of another size is refused.
    if (size != SInt32(sizeof(AWatchRef))) return false;
    const AWatchRef* ref = reinterpret_cast<const AWatchRef*>(data);
    // An item that is shown already counts as dropped, since AddWatch answers its row. The datum
    // stays with the caller, to be released through DisposeDragData.
    return ref->Get() && AddWatch(ref->Get()) >= 0;
  }
  if (flavor == kTextFlavor) return AddWatchText(data, size) >= 0;
  return false;
}

void AWatchView::DisposeDragData(OSType flavor, Ptr data) {
  if (!data) return;
  // The release must match how GetDragData made the datum: a holder comes from new, a label's
  // block from NewPtr.
  if (flavor == kWatchRefFlavor)
    delete reinterpret_cast<AWatchRef*>(data);
  else
    DisposePtr(data);
}

}  // namespace debugger
