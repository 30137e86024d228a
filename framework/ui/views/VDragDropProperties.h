// VDragDropProperties: the acceptance table of a frame or a drag. It lists
// the flavour names a frame (or drag) can be dragged as and those it accepts
// when something is dropped on it, the drop actions it accepts and the
// margins of its drop area.
//
// The table is one block in host byte order, the layout plug-ins hand over:
//   0   int16  version, 1
//   2   4 x int32  drop-area margins (left, top, right, bottom)
//   18  uint32 accepted drop actions (bit mask)
//   22  int16  capacity (entries the block has room for)
//   24  int16  count (entries in use)
//   26  70-byte entries: drag flag (1 byte), drop flag (1 byte), the name as
//       a 16-bit length and at most 32 UTF-16 units, 2 reserved bytes.
//
// A block handed in is checked before it is copied: a version other than 1,
// a capacity or count that its bytes cannot hold, a count above the
// capacity or a name longer than 32 units makes it refused, and the table
// is left empty instead. Every later read also stays within the block, so a
// block changed through GetBlock by its plug-in cannot make the table read
// past its end.
#pragma once

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

class VString;
class VDragger;

inline constexpr SInt16 kDragDropBlockVersion = 1;
inline constexpr SInt32 kDragDropHeaderSize = 26;
inline constexpr SInt32 kDragDropFlavourSize = 70;
inline constexpr SInt32 kDragDropNameMax = 32;
// The drop action given to drags that come from other programs.
inline constexpr UInt32 kDragDropForeignAction = 2;

class VDragDropProperties : public VObject {
 public:
  // An empty table: capacity 1, count 0 (a 96-byte block).
  VDragDropProperties();
  // A copy of the block (capacity = count), or an empty table when the
  // block is refused (see above) or missing.
  explicit VDragDropProperties(Handle block);
  ~VDragDropProperties() override;
  VDragDropProperties(const VDragDropProperties&) = delete;
  VDragDropProperties& operator=(const VDragDropProperties&) = delete;

  // Frees the own block and copies the given one, as the constructor does.
  void SetBlock(Handle block);
  // The block, still owned by the table; null only when memory ran out.
  Handle GetBlock() const { return fBlock; }

  void AddActions(UInt32 mask);
  void ClearActions();
  UInt32 GetActions() const;
  // Whether any bit of the mask is accepted.
  bool AcceptsAction(UInt32 mask) const;

  // ORs the flags into the entry of that name, or appends an entry (the
  // block grows by one entry when full; the name is cut at 32 units). False
  // only when the block cannot grow; the entries are then as they were.
  bool AddFlavor(UInt8 dragFlag, UInt8 dropFlag, const VString& name);
  // The 1-based entry of the name, 0 when absent. Names compare as the
  // framework collates strings, ignoring case and diacritical marks; the
  // first match wins.
  SInt32 FindFlavor(const VString& name) const;
  // The entry's flag; 0 when the name is absent.
  UInt8 IsDragFlavor(const VString& name) const;
  UInt8 IsDropFlavor(const VString& name) const;
  // Entries with (countDrag and their drag flag) or (countDrop and their
  // drop flag).
  SInt32 CountFlavors(bool countDrag, bool countDrop) const;
  // Afterwards no entry has its drag flag; entries that had both flags keep
  // their drop flag, the others go.
  void RemoveAllDragFlavors();
  // The same for the drop side.
  void RemoveAllFlavors();
  // Removes entry n (1-based); the entries after it move up, the capacity
  // stays. Nothing for n outside 1..count.
  void RemoveFlavorAt(SInt32 n);

  void GetMargins(SInt32* left, SInt32* top, SInt32* right, SInt32* bottom) const;
  // Whether a drop of that drag is accepted here: the drag's own table (or
  // its source frame's) must drag a flavour this table drops, and the drag's
  // drop actions must share a bit with the actions accepted here.
  bool AcceptsDrag(VDragger* dragger) const;
  // The same for a drag table and drop actions given directly.
  bool AcceptsTable(const VDragDropProperties* dragTable, UInt32 dropActions) const;

  // Entries in use and room, as the block says, cut to what its bytes hold.
  SInt32 GetCount() const;
  SInt32 GetCapacity() const;
  // The name of entry n (1-based); empty outside 1..count.
  void GetFlavorName(SInt32 n, VString& out) const;
  UInt8 GetDragFlag(SInt32 n) const;
  UInt8 GetDropFlag(SInt32 n) const;

  // Whether a block's first int16 is the version this program reads.
  static bool IsReadableBlock(Handle block);
  // Whether the table would take the block as it is (see above).
  static bool IsWellFormedBlock(Handle block);

 private:
  // Removes, one at a time, the first entry with `flag` set and the other
  // clear, clearing `flag` on the entries with both that it passes.
  void RemoveAllWithFlag(SInt32 flagOffset);
  UInt8* Entry(SInt32 n) const;
  void MakeEmpty();

  Handle fBlock = nullptr;
};
