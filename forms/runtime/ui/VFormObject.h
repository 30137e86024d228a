// VFormObject: the run-time side of one object of a loaded form.
//
// The object owns no geometry: its rectangle, flags, colours, fonts and
// texts stay in its record (forms/runtime/FormRecords.h), read and written in
// place. It adds behaviour: the virtual operations through which the form
// context, the form window and the form-object commands drive every kind
// alike, and the shared machinery for geometry in window coordinates, list
// bands, visibility, deferred redraw, colours and the passive kinds' drawing.
//
// Redraws are deferred: a change sets needsRedraw or adds the object's window
// area to the owner window's pending update region, and the form's idle
// refresh (VFormContext::UpdateObjects) calls UpdateIfNeeded on every object
// once.
//
// The constructor stores the object into its record's runtimeObject slot
// (an id of the form slot registry); the destructor takes it out of the
// registry, so a record that outlives its object reads no object.
#pragma once

#include <set>

#include "forms/runtime/VCVCache.h"
#include "framework/core/IRefCountable.h"
#include "framework/core/VObject.h"
#include "framework/system/VPointer.h"
#include "language/core/LangValue.h"
#include "platform/Events.h"
#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"

class RecordBuffer;
class TableStructure;
class VClic;
class VKeySwitch;
class VLookHandler;
class VPainter;
class VString;
class VIntlMgr;
namespace language::commands {
class VFormObjectRef;
}
namespace forms {

class VFormContext;
class VFormWindow;

// A saved clip and the port it belongs to (SaveClip / RestoreClip).
struct ClipSaver {
  RgnHandle savedClip = nullptr;
  GrafPtr port = nullptr;
};

// What the edit menu may offer for the object (GetEditMenuState).
struct FormEditMenuState {
  bool canUndo = false;
  bool canRedo = false;
  bool canCut = false;
  bool canCopy = false;
  bool canPaste = false;
  bool canClear = false;
  bool canSelectAll = false;
};

class VFormObject : public VObject {
 public:
  // The object of `objectRecord` on `page` of `context`'s form; stores itself
  // in the record's runtimeObject slot.
  VFormObject(VFormContext* context, Handle objectRecord, SInt32 page);
  ~VFormObject() override;
  VFormObject(const VFormObject&) = delete;
  VFormObject& operator=(const VFormObject&) = delete;

  // The object a record's runtimeObject slot names; null for none or a dead
  // id.
  static VFormObject* OfRecord(Handle objectRecord);

  // ---- Virtual operations, in the order every kind shares.
  virtual SInt16 GetMinWidth();
  virtual SInt16 GetMinHeight();
  virtual SInt16 GetVScrollBarWidth();
  virtual SInt16 GetHScrollBarHeight();
  // The window area the object paints: its mapped rectangle, a degenerate
  // line given its pen's thickness, widened by its border style's frame.
  virtual Rect GetOuterBounds(bool withFocusFrame);
  // `via` is the reference through which a command addressed the object,
  // passed through to HiddenChanged.
  virtual void SetHidden(bool hidden, bool noRedraw, const language::commands::VFormObjectRef* via);
  virtual void GetText(VString& out);
  virtual void SetText(const VString& text);
  virtual bool IsButtonLike();
  virtual void AddToCoverRegion(RgnHandle objectRegion, RgnHandle coverage);
  virtual bool HitTestIfVisible(Point point, SInt32 row);
  virtual void SetAlignment(SInt16 justification);
  virtual SInt16 GetAlignment();
  virtual void GetFormat(Str255 out, bool forDisplay);
  virtual void SetFormat(ConstStr255Param format);
  virtual void GetFormatForCommand(Str255 out);
  virtual void SetFormatForCommand(ConstStr255Param format);
  virtual void SetFont(SInt16 fontNumber);
  virtual void SetFontSize(SInt16 fontSize);
  virtual void SetFontStyle(UInt8 fontStyle);
  // Packed 0x00RRGGBB; negative values leave the choice to the look.
  virtual void SetColors(SInt32 fore, SInt32 ignored, SInt32 back);
  virtual bool IsEnterable();
  virtual void SetEnterable(bool enterable);
  virtual void SetEntryFilter(ConstStr255Param filter);
  virtual void SetEntryCode(SInt16 code);
  virtual void SetScrollBars(bool horizontal, bool vertical);
  virtual void GoToRow(SInt32 row);
  virtual void RequestScroll(SInt32 line, bool flag);
  virtual bool MatchesReference(const language::commands::VFormObjectRef* reference);
  virtual void SetDrawingColors(SInt32 fore, SInt32 back, VLookHandler* look);
  virtual void GetFormKeys(std::set<SInt16>& out);
  virtual void GetEditMenuState(FormEditMenuState& out);
  virtual void UpdateIfNeeded();
  virtual void MouseDown(const VClic& click);
  // Runs the object method for the form event when the object's mask takes
  // it (a double click falling back to the click); the method's result as
  // a 32-bit integer, 0 when nothing ran.
  virtual SInt32 RunObjectMethod(SInt32 event);
  // TestObjectEventMask on the object's record.
  virtual bool IsEventEnabled(SInt32 event, UInt8* reportedAs);
  virtual void GetDataSource(PointerRecord& out);
  virtual void ShowHelpTip(Point point, SInt32 row);
  // The method id of a field or variable record; 0 for other kinds.
  virtual SInt16 GetObjectMethodId();
  // A field's or variable's two mask words and whether it has a method;
  // other kinds: zeros and false.
  virtual bool GetObjectEventMask(UInt32 out[2]);
  virtual bool IsInSameGroup(VFormObject* other);
  virtual void Undo();
  virtual void Redo();
  virtual void Cut();
  virtual void Copy();
  virtual void Paste();
  virtual void Clear();
  virtual void SelectAll();
  virtual void SetSelection(SInt32 start, SInt32 end);
  virtual bool HasTextEditor();
  virtual void Draw(VPainter* painter, bool drawValueOnly);
  virtual void Redraw(VPainter* painter);
  virtual VObject* GetTextEditor();
  virtual bool IsTextDragSource();
  virtual void SetDialect(SInt32 dialect);
  virtual void PressByKeyboard(const VKeySwitch& key);
  virtual void SetFocusActive(bool active, bool flag);
  virtual bool ValidateEntry(bool flag);
  virtual void Idle();
  virtual void Click(const VClic& click);
  virtual void MouseWheel(const EventRecord& wheel);
  virtual void MouseEnter(Point point, SInt32 row);
  virtual void MouseLeave(Point point);
  virtual void MouseMoved(Point point);
  virtual bool HandleKey(const VKeySwitch& key);
  virtual void GotFocus(SInt32 reason);
  virtual bool LostFocus(bool raise);
  virtual void ResetForRecord(bool loadDefaults);
  virtual void Attach(SInt32 previousPage);
  virtual void Detach(SInt32 nextPage);
  virtual void HiddenChanged(bool hidden, const language::commands::VFormObjectRef* via);
  virtual void MoveResize(const Rect& oldRect, const Rect& newRect);
  virtual bool HitTest(Point point, SInt32 row);
  virtual bool CanHaveFocus();
  virtual bool CanHaveFocusInRow(SInt32 row);
  virtual bool AcceptsFocus(SInt32 reason);
  virtual bool AcceptsFocusInRow(SInt32 reason, SInt32 row);
  virtual void AdjustCursor(Point point);
  // Brings what the object shows up to date; true when that redrew it.
  virtual bool RefreshContent(bool taken);
  virtual void UpdateOffPage();
  // The form's window is about to be deleted while the form stays loaded
  // (a dialog's window closes before its form goes): an object whose frames
  // are children of that window takes them out, or the window would delete
  // them under it. Nothing here.
  virtual void OwnerWindowGoing(VFormWindow* window);

  // ---- Shared operations.
  Rect GetRecordRect() const;
  // The record rectangle in window coordinates for a list row (-1: the
  // list's drawing row).
  Rect GetRectInWindow(SInt32 row) const;
  Rect GetClipRect() const;
  void SaveClip(ClipSaver& saver, bool intersect) const;
  void RestoreClip(ClipSaver& saver) const;
  bool IsInHeaderBand(bool byTop) const;
  bool IsInDetailBand(bool overlapOnly) const;
  bool IsInBreakBand(bool byBottom, bool ignoreFooter) const;
  bool MatchesBandFilter(UInt32 filter) const;
  // -- the pass bits a list sets before it draws its rows --
  UInt32 GetRowPassMask() const { return rowPassMask; }
  void SetRowPassMask(UInt32 mask) { rowPassMask = mask; }
  bool IsOpaqueKind() const;
  bool IsShownInCurrentRow() const;
  void MarkDirty(bool force);
  void Invalidate(bool force);
  // Moves or resizes the object; false when the rectangle is the same.
  bool SetRect(const Rect& newRect, bool invalidate);
  void SyncWindowRect();
  void AttachInWindow(SInt32 page);
  void DetachInWindow(SInt32 page);
  void AddToExcludedRegion(RgnHandle region) const;
  void ScrollToShowObject();
  // Re-resolves the references of a static text or group box; `changed`
  // tells whether the record's text changed.
  void ResolveTextReferences(bool* changed);
  void OutsetByFrame(Rect& r) const;
  SInt32 GetFrameKind() const;
  VLookHandler* GetLookHandler() const;
  void ApplyColors(bool rowHighlight);
  // The colours a fill pattern of the object paints in: the port's current
  // foreground and background, the background the row highlight's where
  // the object's list row shows highlighted (GetRowHighlightColors).
  void GetFillColors(RGBColor* fore, RGBColor* back) const;
  bool GetRowHighlightColors(RGBColor* back, RGBColor* other, RGBColor* text) const;
  Handle GetEntryInfo(bool create);

  // Entry filters: the compiled filter the object keeps while it is edited
  // (forms/entry/EntryFilters.h), or null. The object owns it: setting
  // another disposes the one it held, and so does the object's end.
  Handle GetCompiledEntryFilter() const { return entryFilter; }
  void SetCompiledEntryFilter(Handle filter);

  void* GetDragSettings() const;
  // Whether the object is a splitter (forms::IsPaneSplitter of
  // VPanesArray.h); *horizontal (when given): it moves horizontally, being
  // taller than wide.
  bool IsPaneSplitter(bool* horizontal) const;
  bool IsFocusedObject() const;
  bool IsHovered() const;
  VIntlMgr* RetainIntlMgr() const;
  SInt32 GetScriptCode() const;
  void ReleaseLookInfo();
  void CallResetForRecord(bool loadDefaults) { ResetForRecord(loadDefaults); }
  void DrawPictureInRect(Handle picture, const Rect& r, bool transparent);

  // ---- Focus, mouse and keys: the dispatchers the form window and the
  // focus rules of its data-entry context call. Each calls its virtual
  // operation inside the object's clip, in the owner window's port.

  // Raises the form event for the object through its data-entry context
  // (nothing and 0 without one). sync 1 first clears the modified-field
  // marks of the form table's current record, sync 2 has the data-entry
  // context clear the marks the object's change touches.
  SInt32 RunObjectEvent(SInt32 event, SInt32 sync);
  // The form window's key step: a control character that GetFormKeys
  // leaves to the window never reaches the object (false); any other key
  // goes to DispatchKey.
  bool OfferKey(const VKeySwitch& key);
  bool DispatchKey(const VKeySwitch& key);
  void DispatchWheel(const EventRecord& wheel);
  // Idle, only for an object that wants it, visible and on a shown page.
  void DispatchIdle();
  void DispatchPress(const VKeySwitch& key);
  // SetFocusActive; then, both flags set and the object holding the focus,
  // the keyboard follows a field's, variable's or list box's dialect.
  void DispatchFocusActive(bool active, bool switchScript);
  void DispatchMouseEnter(Point point, SInt32 row);
  void DispatchMouseLeave(Point point);
  void DispatchMouseMoved(Point point);
  bool AcceptEntry(bool flag);
  // The object becomes its window's focus and gets GotFocus.
  void TakeFocus(SInt32 reason);
  // Validates when asked; only the object holding the focus then loses it
  // (LostFocus), the focus going to the subform object that shows its form
  // or to none. False keeps the focus where it is.
  bool ReleaseFocus(bool validate, bool restoreScript);
  // Visible on a shown page and able to hold the focus. For an object of a
  // list's detail band, row -1 is the list's drawn row; outside the row
  // open for entry (or with none open) the answer is the object's own for
  // a row (CanHaveFocusInRow, AcceptsFocusInRow).
  bool CanFocusAt(SInt32 row);
  bool AcceptsFocusAt(SInt32 reason, SInt32 row);

  // ---- Values of field and variable objects (VFormObjectValues.cpp).
  // Other kinds have no value: reads answer false (or 0) and writes do
  // nothing.

  // The current value into *out (when given): the row cache's when
  // useRowCache is set and the context draws from the cache; else the
  // field of the current record, or the variable, then put in the row
  // cache when useRowCache is set. A field's value shares its handles with
  // the object's scratch value until the next read, a variable's with the
  // variable: the caller never disposes them. *flag: 0 for a field, the
  // variable's mark. True when there is a value; a field without out
  // answers false.
  bool GetValue(LangValue* out, UInt8* flag, bool useRowCache);
  // Stores the value into the field or the variable: converted to the
  // field's type (a value that does not convert is not stored), or to the
  // variable's type (a variable takes the value's own type when it does
  // not convert). The variable's change counts for every object showing
  // it; with bumpStamp this object's next HasSourceChanged reports it too.
  void SetValue(const LangValue& value, bool bumpStamp);
  // The type of the current value (row cache allowed); 5 when none.
  UInt8 GetValueType();
  // The current value as a number: reals rounded to the nearest, booleans
  // 0 or 1, integers as they are; every other type 0.
  SInt32 GetLongValue();
  double GetRealValue();
  bool GetBoolValue();
  // SetValue of a longint (the flag as 0 or 1), with bumpStamp.
  void SetLongValue(SInt32 value);
  void SetFlagValue(bool on);
  // The value as plain text (entry filter and format choose only a date's
  // form); false for a type without a text.
  bool GetValueText(VString& out);
  // The value through the object's display format (GetFormat), and in
  // *alignment the object's alignment, else 9 where values align right by
  // default, else the format's (9 for numbers, 0 otherwise).
  bool GetDisplayText(VString& out, SInt32* alignment, bool useRowCache);
  // Whether the source changed since the stamp last remembered; with
  // remember (and the context not drawing from the row cache) the new
  // stamp is kept. A new object reports a change.
  bool HasSourceChanged(bool remember);
  // The structure, field number and record buffer behind a field object
  // (table 0: the context's table and its table context's current record,
  // else that table's current record in the running process). True for
  // every field object, also with the field number out of range; false
  // and none for other kinds.
  bool GetFieldRef(TableStructure** table, SInt16* field, RecordBuffer** record);
  // No enterable value: false for fields, subforms and kinds from list
  // boxes on, the variable's mark for a variable object, true for the
  // drawn kinds.
  bool HasNoValue();
  // Sets (non-zero) or clears the mark of a variable object's variable.
  void SetVariableFlag(UInt8 mark);

  // Method code loaded and not yet dropped (for the reload rule's tests).
  bool HasMethodCode() const { return methodCode != nullptr; }

  // ---- Read access for the context and the tests.
  Handle GetObjectRecord() const { return objectRecord; }
  VFormContext* GetContext() const { return context; }
  SInt32 GetPageNumber() const { return pageNumber; }
  bool NeedsRedraw() const { return needsRedraw; }
  bool IsHidden() const;
  UInt8 GetKind() const;
  Handle GetOriginalText() const { return originalText; }
  const Rect& GetWindowRect() const { return windowRect; }
  VCVCache& GetRowCache() { return rowCache; }

  // The border thickness of a border style (0 for none or unknown).
  static SInt16 FrameThickness(SInt32 borderStyle);

  // How a highlight button inverts, decided at its first drawing from what
  // lies under it and kept for its later redraws: 0 not decided yet, 1 plain
  // inversion, 2 inversion in the highlight colour.
  UInt8 GetHiliteDecision() const { return hiliteDecision; }
  void SetHiliteDecision(UInt8 decision) { hiliteDecision = decision; }

 protected:
  // True while the running process displays one list row and the object
  // overlaps the list's detail band: such an object is neither marked nor
  // invalidated.
  bool SuppressedByRowDisplay() const;
  // Drawn on the list row that is open for entry (its value is the text
  // frame's, not the value drawer's).
  bool DrawsInOpenListRow() const;
  // Gives a degenerate line its pen's thickness.
  void ThickenLine(Rect& r) const;
  // On page 0 or the page the context shows.
  bool IsOnShownPage() const;
  // The list row a focus question is about: -1 is the drawn row.
  SInt32 FocusRowOf(SInt32 row) const;
  // The change rule of the text and colour setters: an equal value (when
  // `same`) does nothing; otherwise the value is stored and the object
  // marked unless hidden (only stored while a list row is displayed).
  template <typename Store>
  void StoreWithChangeRule(bool same, Store store) {
    if (same) return;
    if (!SuppressedByRowDisplay() && !IsHidden()) needsRedraw = true;
    store();
  }

  Handle objectRecord = nullptr;
  VFormContext* context = nullptr;
  Handle entryFilter = nullptr;
  LangValue* scratchValue = nullptr;
  VCVCache rowCache;
  SInt32 pageNumber = 0;
  bool needsRedraw = false;
  bool mouseInside = false;
  bool wantsIdle = false;
  bool drawsItself = false;
  Handle originalText = nullptr;
  Rect windowRect = {0, 0, 0, 0};
  SInt32 sourceStamp = -1;
  UInt32 rowPassMask = 0;
  IRefCountable* lookInfo = nullptr;
  // The object method's lines (a handle of line handles) and their count
  // as the method reader gives them, read at the first event the method
  // takes; runDepth counts the runs in progress, during which the code is
  // never dropped.
  Handle methodCode = nullptr;
  SInt16 methodCodeCount = 0;
  SInt16 runDepth = 0;
  VIntlMgr* intlMgr = nullptr;
  UInt8 hiliteDecision = 0;
};

// The form event mask tests. Codes 0 and 2 pass every mask; code n is
// enabled by bit (n mod 32) of mask word (n div 32); codes from 64 on lie
// outside the masks and are never enabled (no caller raises one).
//
// The form's own test: false without a record, the form record's mask for a
// form record (a disabled double click answering for the click), true for a
// record of any other kind.
bool IsFormEventEnabled(Handle record, SInt32 event);
// The test that also gives the code to run: a form record's mask, or the
// run-time object's (an object without a method, or without a run-time
// object, fails); a disabled double click answers for the click and
// reports 4. *reportedAs, when given, starts as the event itself.
bool TestObjectEventMask(Handle record, SInt32 event, UInt8* reportedAs);
// A variable record showing a plug-in area (display kind 10 or 11).
bool IsExternalAreaObject(Handle record);
// The variable table a variable record names: the interprocess scope when
// its scope byte is set, the process's otherwise.
UInt8 VariableObjectScope(Handle record);

// The keyboard back to the default dialect and the framework's text input,
// when an object that switched them gives up the focus.
void RestoreDefaultKeyboardScript();

}  // namespace forms
