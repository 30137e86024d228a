// VIconControl: shows one of several colour icons by the value of its
// command, optionally with a label to the right of the icon. Tool bars and
// status bars build it from an 'XICO' record, which maps command values to
// 'cicn' ids; whenever the command's value changes the control shows the
// icon of the new value. A click sends its command as every control does.
//
// 'XICO' record (big-endian):
//    0  4  command number (0 = none)
//    4  4  left, 8 4 top, 12 4 minimum width, 16 4 minimum height
//   20  2  not read
//   22 32  label: a length-prefixed string reference (length 0 = none)
//   54  2  n, the number of entries (signed)
//   56 4n  entries: signed 16-bit command value, signed 16-bit 'cicn' id
// A record shorter than its 56-byte head counts as missing; one whose count
// runs past its bytes reads only the whole entries it holds.
//
// The value and id tables, and the icon shown, are held by reference count:
// a clone shares them with its source and may outlive it.
#pragma once

#include <memory>

#include "framework/ui/controls/controls/VControl.h"

class VArrayWord;
class VIcon;

// The 'XICO' head before the entries, and the bytes of one entry.
constexpr SInt32 kIconControlRecordHeadSize = 56;
constexpr SInt32 kIconControlEntrySize = 4;

class VIconControl : public VControl {
 public:
  // Binds to the command number when it is not 0, else to the record's.
  // Without a file or an id the control keeps its view's geometry; without
  // a record (or with one too short) it is 60 x 20 at (0, 0). The painter
  // measures the label (a private one does without it).
  VIconControl(VView* parent, VPainter* painter, VResourceFile* file, SInt16 resourceId,
               SInt32 commandNumber);
  // Releases its icon and its share of the tables, then leaves its command.
  ~VIconControl() override;

  // -- VFrame slots replaced --
  // Box, icon and label; a changed value first looks its icon up.
  void Draw(VPainter* painter) override;
  // A new icon control in the new parent (no resource), then CopyFrom.
  VFrame* Clone(VView* newParent, SInt32 options) override;
  // The view part and the command; shares the source's icon and tables,
  // owning no icon until it loads one itself.
  void CopyFrom(VView* newParent, const VFrame& source, SInt32 options) override;

  // -- non-virtual --
  // The 'cicn' id of the command's current value; 0 when none (no command,
  // no value, no entry, or an entry of id 0).
  SInt16 LookUpIconId() const;
  // The box state Draw gives the look: -96 without a command or when it is
  // disabled, else 1 (on) or 2 (mixed) for those values and 0 (off) for any
  // other value or none.
  SInt32 GetDrawState() const;
  VIcon* GetIcon() const { return icon.get(); }
  bool OwnsIcon() const { return ownsIcon; }
  const VArrayWord* GetIconValues() const { return iconValues.get(); }
  const VArrayWord* GetIconIds() const { return iconIds.get(); }

 private:
  // Loads the icon of id from the application's resource file (the file
  // given, when not null, first) and makes it the one shown, owned.
  void LoadIcon(VResourceFile* file, SInt16 id);

  std::shared_ptr<VArrayWord> iconValues;  // shared with clones
  std::shared_ptr<VArrayWord> iconIds;     // same index as iconValues
  std::shared_ptr<VIcon> icon;             // shared with clones until one loads its own
  bool ownsIcon = false;                   // this control loaded the icon it shows
};
