// VFormContext: a form in use. One form of one table loaded from the
// structure, one run-time object per object record, a current page, a place
// in a window, scroll positions and, for a subform, the context that holds
// it. Data-entry windows, program dialogs, list forms, subforms, printing and
// the commands that only need a form's objects each build one.
//
// The context owns its form records (and through them the run-time objects,
// which live as long as their records), its method code, its window and its
// opaque region; it holds one reference on its table context. Everything
// runs in the cooperative process that built it.
//
// VFormWindow is a window showing a context; VFormObjectIterator walks every
// object record of a form, page 0 first, each record once.
#pragma once

#include <cstdint>

#include "framework/core/VObject.h"
#include "framework/ui/views/VWindow.h"
#include "platform/MacTypes.h"
#include "platform/draw/Regions.h"

class TableStructure;
class VClic;
class VDBTableContext;
class VQ7Variables;
class VKeySwitch;
class VRegion;
struct EventRecord;
struct TableState;
struct VariableProvider;
namespace language {
struct TableFormRef;
}
namespace shell {
class taskuser;
}

namespace forms {

class VFormContext;
class VFormObject;
class VFormScroller;
class saisierec;

// A window that shows a form. Its visible region is the window's cut to the
// form bounds of the context it shows.
class VFormWindow : public VWindow {
 public:
  VFormWindow(VFrame* ownerFrame, SInt16 type, bool sizeBox, bool zoomBox, bool closeBox);
  // Over a window made elsewhere (a form dialog's, the process's form
  // window), which stays its maker's to dispose of.
  VFormWindow(VFrame* ownerFrame, WindowRef window);
  ~VFormWindow() override;

  void GetVisibleRegion(VRegion& out) override;

  VFormContext* GetFormContext() const { return formContext_; }
  // Set by VFormContext::SetFormWindow only.
  void SetFormContextLink(VFormContext* context) { formContext_ = context; }

 private:
  VFormContext* formContext_ = nullptr;
};

// The number of list-form area markers and their order in `markers`.
enum : SInt32 {
  kFooterMarker = 0,
  kHeaderMarker = 1,
  kDetailMarker = 2,
  kBreakMarker = 3,
  kFormMarkerCount = 4,
};

// A form entry of a table's form list, its settings copied by list
// contexts.
inline constexpr SInt32 kFormListSettingsBytes = 38;

// The program dialog record a data-entry context runs (forms/entry); opaque
// here.
struct FormDialogRecord;

class VFormContext : public VObject {
 public:
  // A context for the table (null: the open structure's first table, when
  // there is one) with nothing loaded.
  VFormContext(TableStructure* table, bool listMode);
  // A subform's context inside `parent`, in list mode.
  VFormContext(TableStructure* table, VFormContext* parent);
  ~VFormContext() override;
  VFormContext(const VFormContext&) = delete;
  VFormContext& operator=(const VFormContext&) = delete;

  // -- virtual operations, in their table's order --

  // The nearest enclosing data-entry context: this one when it is one, else
  // the parent's answer; null at the top.
  virtual saisierec* GetEnclosingInputContext();
  // The program dialog a data-entry context runs; null here.
  virtual FormDialogRecord* GetFormDialog();
  // The part of the window that scrolls in the asked direction, in window
  // coordinates; here the form bounds without clipping for any direction.
  virtual void GetScrollArea(Rect* out, bool horizontal, bool vertical);
  // The largest size over pages 1 to n, less the room of the scroll bars.
  virtual void GetLargestPageSize(SInt32* width, SInt32* height);
  // Before the form area changes size by (dh, dv); nothing here.
  virtual void AreaResizing(SInt16 dh, SInt16 dv);
  // Pixels per scroll line.
  virtual SInt16 GetScrollStepH();
  virtual SInt16 GetScrollStepV();
  virtual SInt16 GetVisibleWidth();
  virtual SInt16 GetVisibleHeight();
  // Scrolls so that the form rectangle of that row comes into view (10
  // pixels of margin), each direction through SetScrollH/SetScrollV.
  virtual void ScrollToShow(const Rect& rect, SInt32 row);
  // The objects must take their values from their row cache rather than the
  // live record: the parent's answer, false at the top.
  virtual bool AskParent();
  // Draws the current page into the port, within `area` when given.
  virtual void DrawForm(RgnHandle area);
  // Form coordinates to window coordinates (row unused here).
  virtual void MapFormRect(Rect* out, const Rect& rect, SInt32 row);
  // A subform's context answers the subform object of its parent's form
  // that it shows in; the base is no subform and answers none.
  virtual VFormObject* GetParentSubformObject();
  // Orders the markers: header >= 0, detail > header, break >= detail,
  // footer >= break.
  virtual void ClampBounds(SInt16 markers[kFormMarkerCount]);
  // After a scroll by (dx, dy): objects recompute their window rectangles
  // and the moved scroll area goes to the window's pending update.
  virtual void Scrolled(SInt32 dx, SInt32 dy, bool redrawNow);

  // -- the data-entry context's part in focus, mouse and keys --
  // The data-entry context of a window (forms/entry) answers these for its
  // window; objects ask them of GetInputFormContext's answer. The base
  // answers as a context that holds no focus: none, false, 0, nothing.

  // The enclosing data-entry context seen as a form context: this one when
  // it is one, else the parent's answer; null at the top.
  virtual VFormContext* GetInputFormContext();
  // The record of the object holding the window's keyboard focus; null for
  // none.
  virtual Handle GetFocusObject();
  virtual void SetFocusObject(Handle record);
  // The object under the mouse at the window's last idle; null for none.
  virtual VFormObject* GetHoveredObject();
  // Forgets which object held the focus when the current event began.
  virtual void ClearFocusAtEventStart();
  // The window's buttons and menus are to be recomputed.
  virtual void MarkControlsDirty();
  // Discards the text kept for Undo.
  virtual void ClearUndoText();
  // Set for the run of a losing-focus event (14).
  virtual void SetInLosingFocusEvent(bool on);
  // Clears the modified-field marks that the object's change touches: its
  // record's, the window table's current record's and its related tables'.
  virtual void ClearEventChangeMarks(VFormObject* object);
  // The window's focus rule: the object holding the focus releases it,
  // validating, then this object takes it; false when that was refused.
  virtual bool MoveFocusToObject(VFormObject* object, SInt32 reason);
  // Raises one form event for the object: its method, then the form
  // methods (subformContext: the list subform the object lies in); the
  // object method's answer.
  virtual SInt32 RunObjectAndFormEvent(SInt32 event, VFormObject* object,
                                       VFormContext* subformContext, bool refresh);
  // Whether the object's drag settings let it be dragged from the point.
  virtual bool IsObjectDraggable(VFormObject* object, Point where);
  // Drags the object while the button stays down; 0 when no drag took
  // place.
  virtual SInt32 StartObjectDrag(VFormObject* object, const VClic& click, bool textDrag);

  // -- splitters: what a splitter drag asks of the data-entry context --
  // The input context of the window (forms/entry) answers these; the base
  // holds no open row, no registry and runs no method.

  // Before a drag: the open list row ends its entry, validating; false when
  // it refuses, and the drag does not start.
  virtual bool EndOpenRowForSplitter();
  // Raised (end false) for the length of a drag and lowered after, so that
  // the window's splitter registry does not record the drag's own moves.
  virtual void SplitterTracking(bool end);
  // A drag step moved the splitter: its click runs (form event 4).
  virtual void RunSplitterClick(VFormObject* splitter);

  // -- list contexts: what the objects ask of the list they lie in --
  // forms/entry's list context (VFormListContext) answers these; the base
  // is no list: no open row, no drawing row, nothing selected.

  virtual bool IsListContext() { return false; }
  virtual SInt32 GetListEntryRow() { return -1; }
  virtual SInt32 GetListDrawRow() { return -1; }
  virtual bool IsListRowSelected(SInt32) { return false; }
  virtual bool IsListDrawRowHighlighted() { return false; }
  // A marker (kHeaderMarker...) placed in the window: the header's at the
  // rows area's top, the detail's at its bottom; 0 here.
  virtual SInt16 GetListMarkerInWindow(SInt32) { return 0; }
  // DrawForm's drawing of a context in list mode; nothing here.
  virtual void DrawListForm(RgnHandle, bool, bool) {}
  // The idle refresh's first step in a list: catching up with its table
  // context (rows added or removed, another current row) before the
  // objects redraw; nothing here.
  virtual void SynchronizeList() {}

  // -- construction and loading --

  // Loads the referenced form of the table once (a second call only takes
  // the current page's list again); with loadMethods also the trigger and
  // form method code. True when the current page has objects.
  bool LoadForm(const language::TableFormRef* ref, bool loadMethods);
  // Loads a form by id for the program's own dialogs, its references always
  // resolved and the style sheets of its block of 3000 ids current while it
  // loads; no trigger. formMethodId is 0 when the method does not load.
  // *homeFile: the form's resource file in application-forms mode, else 0.
  bool LoadFormById(SInt16 formId, SInt16 methodId, SInt16* homeFile);
  // Disposes of a loaded form and loads the same id again with its objects.
  bool ReloadForm(bool unused);
  bool HasForm() const { return form != nullptr; }
  // The factory: one run-time object per object record of every page; a
  // record whose object cannot be allocated keeps none.
  void BuildFormObjects(Handle formRecord);
  // Takes the form the last load left (LastLoadedForm) as this context's,
  // with its objects; a record that is not a form is disposed of. False
  // without a form.
  bool TakeLoadedForm();
  // Deletes the window attached before and attaches this one (null: none).
  void SetFormWindow(VFormWindow* newWindow);
  // This form's 270-byte entry of the table's form list; false and zeros
  // when absent.
  bool GetFormEntry(UInt8 entry[270]);

  // -- pages and objects --

  void SetCurrentPage(SInt32 page);
  // The current page's own objects in reading order (rows top to bottom,
  // left to right within a row of 1 pixel's tolerance).
  void SortPageObjects();
  Handle NextRecordInPage(Handle record, bool wrap);
  Handle PreviousRecordInPage(Handle record, bool wrap);
  bool RecordAcceptsFocus(Handle record, SInt16 reason);
  bool GetTableParent(TableState** state, SInt16* field);
  Handle NextTabObject(Handle record, bool wrap);
  VFormObject* NextTabFormObject(VFormObject* object, bool wrap);
  VFormObject* PreviousTabFormObject(VFormObject* object, bool wrap);
  // The topmost object of the current page under the point (window
  // coordinates).
  VFormObject* FindObjectAtPoint(Point point, bool focusableOnly);
  // The variable object whose keyboard shortcut the key-down or auto-key
  // event names; with withDefaultButton the first default button.
  VFormObject* FindShortcutObject(const EventRecord& event, bool withDefaultButton);
  void ResetObjects();
  // The plug-in area objects' start (flag: the rows of a list form) and
  // end, and the form's closing told to them.
  void InitPluginAreas(bool flag);
  void DeinitPluginAreas(SInt16 eventCode);
  void NotifyPluginAreasClosing(bool cancelled);
  // Scope 0 the building process's locals, 1 a process-variable table, 2
  // the interprocess table; null for any other scope.
  VQ7Variables* GetVariableTable(SInt16 scope);
  // True when the database sets text right to left (its text direction 2)
  // and the loaded form does not opt out; false for a program dialog and
  // without a form.
  bool UsesRightToLeft();

  // -- form events --

  // Sends a form event through the form: every object's method (page 0
  // first, all pages; a subform over a subtable field once per subrecord),
  // then, unless skipTrigger, the table trigger, then the form method. The form's mask gives the
  // code the trigger and the form method see; a page without objects gets nothing. An error left by
  // an object method ends the object walk only.
  void DispatchFormEvent(SInt32 event, bool skipTrigger);
  // The form method alone with those arguments (count -1: none); its
  // result as a 32-bit integer, 0 when the form has no method.
  SInt32 RunFormMethod(SInt32 event, SInt16 parameterCount, Handle parameters);
  // The table trigger alone, under the dispatch's conditions; 0 when it
  // does not run.
  SInt32 RunTableTrigger(SInt32 event, SInt16 parameterCount, Handle parameters);
  // -- the subforms' form methods before the form's own (event 10) --
  // The form method of every subform on the shown page (page 0's objects
  // and the current page's), with the code its own mask gives; nothing for
  // a subform whose form does not take the event. A subform over a subtable
  // field runs the form its subtable shows it in, once, with no subrecord
  // loaded. Stops at the first error a method leaves.
  void RunSubformFormMethods(SInt32 event);
  // The event to the objects of the current page in the list-form areas of
  // the flags (1 header, 2 detail, 4 break, 8 footer), stopping at an error.
  void DispatchEventToArea(SInt32 event, UInt32 areaFlags);
  // The event to the objects of the current page whose rectangle meets the
  // band from top to bottom, stopping at an error.
  void DispatchEventToBand(SInt32 event, SInt16 top, SInt16 bottom);

  // -- geometry and scrolling --

  // The form's drawing rectangle in window coordinates: the form area, or
  // for a subform its object's rectangle sized to the area and mapped by the
  // parent; with clipToParent cut to the parent's bounds.
  void GetFormBounds(Rect* out, bool clipToParent);
  SInt32 GetMaxScrollH();
  SInt32 GetMaxScrollV();
  // Clamps to 0..max; the current value does nothing at all.
  void SetScrollH(SInt32 value, bool updateScroller, bool redrawNow);
  void SetScrollV(SInt32 value, bool updateScroller, bool redrawNow);
  // The rules of ScrollToShow for one direction: the span from lo to hi
  // (window coordinates) into the area's span, with 10 pixels of margin;
  // true when the position moved. A span taller than the area that covers
  // it does not move the form vertically.
  bool ScrollToShowH(SInt64 lo, SInt64 hi, SInt64 areaLo, SInt64 areaHi);
  bool ScrollToShowV(SInt64 lo, SInt64 hi, SInt64 areaLo, SInt64 areaHi);
  // A 64-bit scroll position pinned to the 32-bit range (SetScroll clamps
  // it further to the form's).
  static SInt32 ClampScroll(SInt64 value) {
    return SInt32(value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : value);
  }
  void SetAreaWidth(SInt16 width) { areaWidth = width; }
  void SetAreaHeight(SInt16 height) { areaHeight = height; }
  void UpdateFormScrollLimits(bool force);
  void MarkSizeChanged() { ++sizeStamp; }
  bool AllowsScrollBars();
  bool WantsHorizontalScrollBar();
  bool WantsVerticalScrollBar();
  SInt16 GetVScrollBarWidth();
  SInt16 GetHScrollBarHeight();
  // Takes a reference on the new scroll bars' object and releases the old.
  void SetScroller(VFormScroller* newScroller);

  // -- form scroll bars (VFormScroller.cpp) --

  // Makes the scroller of the bars the form wants in the owner window,
  // replacing any, and sizes the scroll to them; no scroller when the form
  // wants no bar or no window shows it.
  void MakeScrollBars(bool visible);
  // A click in one of the bars, tracked: false when it is in none.
  bool ClickScrollBars(const VClic& click);
  // The wheel to the bars: false without a scroller.
  bool WheelScrollBars(const EventRecord& wheel);
  // A navigation key (Home to the down arrow) to the bars: false without a
  // scroller or for another key.
  bool KeyScrollBars(const VKeySwitch& key);

  // -- window helpers (the nearest window up the parent chain) --

  VFormWindow* GetOwnerFrame();
  bool IsOwnerWindowActive();
  bool OwnerWindowIsModal();
  void UpdateOwnerWindowNow();
  void InvalidateOwnerRect(const Rect& rect);
  void InvalidateOwnerRegion(RgnHandle region);
  void LockOwnerWindowUpdates(bool release);

  // -- drawing --

  void DrawObjectsInRect(const Rect& rect, bool flag, SInt32 areaFlags);
  void DrawObjectsInRegion(RgnHandle region, bool flag, SInt32 areaFlags);
  // The idle refresh: a list catches up with its rows, then every marked
  // object redraws once.
  void UpdateObjects();

  // -- values of the objects (VFormObjectValues.cpp) --

  // What a query editor keeps for a field: its criteria entry, a number
  // for a boolean field, else a text handle (null for none), which the
  // editor owns.
  struct QueryFieldEntry {
    bool hasEntry = false;
    SInt32 number = 0;
    Handle text = nullptr;
  };
  // The list row whose values the objects read and cache: a list
  // context's drawing row; -1 (no list row) here.
  virtual SInt32 GetValueRow();
  // Whether the enclosing data-entry context is a query editor (the
  // parent's answer, false at the top); when it is, *entry tells what it
  // keeps for field `field` of `table` (no entry for another table).
  virtual bool GetQueryFieldEntry(const TableStructure* table, SInt16 field,
                                  QueryFieldEntry* entry);
  // The context as the variable provider its objects read variables
  // through (VariableAccessHooks' providerTable and providerGet receive
  // it).
  VariableProvider* AsVariableProvider() { return reinterpret_cast<VariableProvider*>(this); }

  // -- fields, in the order of the form context's layout --
  VFormContext* parent = nullptr;
  VFormWindow* window = nullptr;
  TableStructure* table = nullptr;
  VDBTableContext* tableContext = nullptr;
  Handle form = nullptr;
  SInt16 formId = 0;
  Handle formMethod = nullptr;
  SInt16 formMethodLines = 0;
  SInt16 formMethodId = 0;
  Handle triggerCode = nullptr;
  SInt16 triggerLines = 0;
  SInt16 triggerId = 0;
  SInt32 currentPage = 0;
  Handle pageObjects = nullptr;
  shell::taskuser* processRecord = nullptr;
  UInt8 listMode = 0;
  SInt16 listSetting1 = 0;
  SInt16 listSetting2 = 0;
  SInt16 markers[kFormMarkerCount] = {0, 0, 0, 0};
  UInt8 listSettings[kFormListSettingsBytes] = {};
  SInt32 scrollH = 0;
  SInt32 scrollV = 0;
  SInt16 areaWidth = 32767;
  SInt16 areaHeight = 32767;
  SInt16 areaLeft = 0;
  SInt16 areaTop = 0;
  SInt32 scrollWidth = 0;
  SInt32 scrollHeight = 0;
  SInt32 sizeStampSeen = 0;
  SInt32 sizeStamp = -1;
  UInt8 hScrollBarMode = 0;
  UInt8 vScrollBarMode = 0;
  SInt32 activeHolds = 0;
  SInt32 updateDepth = 0;
  VFormScroller* scroller = nullptr;
  Str31 formName = {0};
  RgnHandle opaqueRegion = nullptr;

 private:
  void Init(TableStructure* givenTable, VFormContext* givenParent, bool givenListMode);
  SInt32 PageListLength() const;
  // Deletes the run-time objects, then the records.
  void DisposeForm();
  // The page set-up that follows every load.
  bool TakeCurrentPage();
  // The trigger and the form method of a dispatch, with the code to run.
  bool TriggerMayRun();
  SInt32 CallTableTrigger(UInt8 event, SInt16 parameterCount, Handle parameters);
  SInt32 CallFormMethod(UInt8 event, SInt16 parameterCount, Handle parameters);

  // -- the subform walk of a form event --
  // DispatchFormEvent answering the error that ended its object walk (0:
  // none), which the dispatch itself clears before the trigger.
  SInt16 DispatchFormEventWalk(SInt32 event, bool skipTrigger);
  // For a subform over a subtable field: the event goes to the subform's
  // form once per subrecord of the current record, each current in turn,
  // until an error; then no subrecord is current. False for any other
  // record, which runs its own method.
  bool DispatchToSubformRows(Handle record, SInt32 event, bool skipTrigger);
};

// -- the forms of subform records (FormEvents.cpp) --
// The subtable a subform record shows: a subform whose source is a subtable
// field of `table`. Null for every other record.
TableStructure* SubtableShownBy(const TableStructure* table, Handle record);
// The form a subform shows its rows with: the one its record names among
// the rows' forms, else the rows' current output form where the process
// keeps one (a table; a subtable has none). False when there is none.
bool FindSubformForm(const TableStructure& rows, Handle record, language::TableFormRef* out);

// Walks every object record of a form: page 0's, then pages 1 to n, each
// exactly once although page 0's last record may be linked onward.
class VFormObjectIterator : public VObject {
 public:
  explicit VFormObjectIterator(VFormContext* context);
  explicit VFormObjectIterator(Handle formRecord);
  ~VFormObjectIterator() override;

  // Takes the next step; Current() is null when the walk is over.
  void Next();
  Handle Current() const { return current_; }
  // The page of the current record.
  SInt32 Page() const { return page_; }

 private:
  void Start(Handle formRecord);

  Handle form_ = nullptr;
  Handle current_ = nullptr;
  Handle end_ = nullptr;
  SInt32 page_ = -1;
};

}  // namespace forms
