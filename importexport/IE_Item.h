// IE_Item: what one import or export column is bound to, a field of a table
// or a variable by name. A column owns its item; items are copied (Clone),
// never shared.
#pragma once

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

class IE_Item : public VObject {
 public:
  IE_Item() = default;
  // A field item: table and field both set.
  IE_Item(SInt16 table, SInt16 field);
  // A variable item (table and field 0); an empty name names nothing.
  explicit IE_Item(ConstStr255Param variableName);

  // The three fields; name is left empty for a field item. Any out may be null.
  void Get(SInt16* outTable, SInt16* outField, StringPtr outName) const;
  IE_Item* Clone() const;
  bool NamesField() const { return table != 0 && field != 0; }
  // The kind byte of the item's field in the structure; 0 for a variable or
  // a field that no longer exists.
  UInt8 GetFieldKind() const;
  // The variable's name, or the field's name (the registered one when the
  // table has a registration).
  void GetDisplayName(StringPtr out) const;

  // The table is kept by number: the structure's field array is looked up
  // when needed, so an item never holds a handle that a structure change
  // could free under it.
  SInt16 table = 0;
  SInt16 field = 0;
  Str255 name = {0};
};
