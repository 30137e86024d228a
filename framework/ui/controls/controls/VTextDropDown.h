// VTextDropDown: the drop-down whose choices are a list of values shown as
// text: texts, longs, reals, the strings of an 'STR#', the names of the
// resources of a type, or the installed fonts.
//
// The list is an array value kept as the command's target (the command
// deletes it, except the system's font list, which it does not own); the
// command's value is a string, the text of the chosen element. While open,
// the list shows in a VTextDropDownList inside a VViewScroller in the pop-up
// window. An editable one lets the user type a value in a native edit frame,
// through the input filter of its record, and moves the open list to the
// first element that begins with the typed text. `committed` keeps the same
// value from being handed to the owner twice; an owner answering 0 to a
// typed value keeps the focus in the edit frame and gets the previous value
// back.
//
// 'XDRP' record (big-endian): the 52-byte control head, 4 not read, the
// input filter (2, signed: -1 integer, -2 positive integer, -3 real, -4
// positive real, other: none), the list kind (4: 'TEXT', 'LONG', 'REAL',
// 'STR#', 'RES#', 'FONT', 'FNTT'), the visible rows (1, unsigned, 0 = 5),
// flags (1: bit 7 editable, bit 4 sorted), the item count (2, signed), 2 not
// read, then the items, 66 bytes each beginning with a length-prefixed
// string. A record shorter than its 68-byte head counts as missing; items
// past the record's end are not read (the count is cut to the whole items
// it holds).
#pragma once

#include "framework/ui/controls/controls/VDropDown.h"
#include "framework/ui/controls/controls/VTextDropDownList.h"

class VArrayValue;
class VResourceFile;
class VViewScroller;

inline constexpr ResType kTextDropDownRecordType = 0x58445250;  // 'XDRP'
constexpr SInt32 kTextDropDownRecordHeadSize = 68;
constexpr SInt32 kTextDropDownItemSize = 66;
// The size of a text drop-down whose record is missing.
constexpr SInt32 kTextDropDownDefaultWidth = 60;
constexpr SInt32 kTextDropDownDefaultHeight = 20;
constexpr SInt16 kTextDropDownDefaultRows = 5;

// The list kinds of 'XDRP'.
inline constexpr OSType kDropListTexts = 0x54455854;          // 'TEXT'
inline constexpr OSType kDropListLongs = 0x4C4F4E47;          // 'LONG'
inline constexpr OSType kDropListReals = 0x5245414C;          // 'REAL'
inline constexpr OSType kDropListStringList = 0x53545223;     // 'STR#'
inline constexpr OSType kDropListResourceNames = 0x52455323;  // 'RES#'
inline constexpr OSType kDropListFonts = 0x464F4E54;          // 'FONT'
inline constexpr OSType kDropListFontsTyped = 0x464E5454;     // 'FNTT'

class VTextDropDown : public VDropDown {
 public:
  // Reads the 'XDRP' record of the id (see above); bound to commandNumber
  // when it is not 0, else to the record's command. Without an id or a file
  // nothing more; without a record, 60 x 20 at (0, 0). The list is made only
  // when a command is bound.
  VTextDropDown(VView* parent, VPainter* painter, VResourceFile* file, SInt16 resourceId,
                SInt32 commandNumber);
  // Deletes the input filter.
  ~VTextDropDown() override;

  // -- VFrame slots replaced --
  // A text drop-down without resource sharing the command (and so the
  // list); default rows, no input filter.
  VFrame* Clone(VView* newParent, SInt32 options) override;
  // Navigation keys open the list or move in it, Escape dismisses, Return
  // and Enter commit, Tab commits and closes; other keys go to the edit
  // frame (moving the open list to the typed text) or to the open list.
  SInt32 HandleKey(const VKeySwitch& key) override;
  // Scrolls the open list.
  void MouseWheel(VClic* wheel) override;
  // The base's, and the edit frame's whole text selected.
  void BecomeTarget() override;
  // True after a dismissal; otherwise CommitValue.
  bool CanResignTarget() override;
  // 1 to 7 go to the edit frame when there is one; the rest as the base.
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override;
  // 1 (the I-beam) over the text of an editable one, else 0.
  SInt32 GetCursorId() override;
  // The edit frame's modified flag.
  bool HandlesEditCommands() override;

  // -- VControl slot replaced --
  // Brings the command's value to a string (VStr<255>).
  void GetValueObject() override;

  // -- VDropDown slots replaced --
  // The command's target list holds at least one element.
  bool CanDrop() override;
  // The smaller of the count, the visible rows and the rows that fit in
  // maxHeight, times the row height; 0 without a list.
  SInt32 GetDropListHeight(SInt32 maxHeight) override;
  // The value as a list row (fonts through the second name list).
  void DrawValue(VPainter* painter, const VRect& textRect) override;
  void FillDropWindow(VDropWindow* window) override;
  void EndDrop() override;
  void DropDown(VClic* clic) override;
  VNatifEditFrame* CreateEditFrame() override;
  void TakeListSelection() override;
  // Owned; an existing edit frame gets it, not owned.
  void SetInputFilter(VInputFilter* filter) override;

  // -- non-virtual --
  // Hands the value to the owner once (the command message); false when
  // the owner refused a typed value, which is then put back.
  bool CommitValue();
  // The command's target list, or null.
  VArrayValue* GetList() const;
  VTextDropDownList* GetListView() const { return listView; }
  VViewScroller* GetListScroller() const { return listScroller; }
  VInputFilter* GetInputFilter() const { return inputFilter; }
  SInt16 GetVisibleRows() const { return visibleRows; }
  SInt16 GetRowHeight() const { return rowHeight; }
  bool IsFontList() const { return fontList; }

 private:
  // The clones: bound, no resource.
  VTextDropDown(VView* parent, SInt32 commandNumber);
  // Makes the list of the record's kind and sets the value from it.
  void MakeList(VResourceFile* file, OSType kind, const std::vector<std::string>& items,
                bool sorted);

  VViewScroller* listScroller = nullptr;  // owned by the pop-up window
  VTextDropDownList* listView = nullptr;  // deleted by EndDrop
  VInputFilter* inputFilter = nullptr;    // owned
  SInt16 visibleRows = kTextDropDownDefaultRows;
  SInt16 rowHeight = kDropListLineHeight;
  bool fontList = false;
};
