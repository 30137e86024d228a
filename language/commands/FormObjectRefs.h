// How the form object commands name their target, and how a form object
// decides whether it is that target.
//
// A command's first one or two parameters are the object argument: the
// asterisk and an expression whose text is an object name pattern, or a field
// or variable reference. A VFormObjectRef holds what the argument designates
// (the pattern, or the data source as a language pointer record) for one
// walk over the objects of the running method's form. The matching rules are
// functions here so that every kind of form object applies the same ones;
// the objects call them with their own name and data source.
//
// A method that does not run for a displayed form has no form context: the
// walk then returns at once. The walk over a form's pages is the forms run
// time's (MethodCallSeams().walkMatchingFormObjects, which
// app/FormsRuntimeServices.cpp installs), each run-time object deciding by
// the rules here.
#pragma once

#include <vector>

#include "framework/core/IRefCountable.h"
#include "framework/core/VObject.h"
#include "framework/system/VPointer.h"
#include "language/core/CommandParams.h"
#include "platform/MacTypes.h"

class TableStructure;

namespace language::commands {

// The longest object name pattern, and the text its expression is first
// converted to.
inline constexpr SInt16 kObjectPatternLength = 31;
inline constexpr UInt8 kObjectPatternSourceLength = 80;

// The object argument as a command reads it.
struct FormObjectArgument {
  // The field or variable reference given first; nil in the name form.
  const CommandParam* reference = nullptr;
  // The name pattern of the name form; empty otherwise.
  Str31 pattern = {0};
  // The number of the command's own first parameter: 3 after the name form,
  // 2 otherwise.
  SInt16 next = 2;
};

// Reads the object argument: parameter 1 an operator entry (the asterisk)
// takes parameter 2's text, at most 80 characters, cut to 31 without
// splitting a double-byte character; anything else is taken as the
// reference (nil when it is a value, so it designates nothing).
FormObjectArgument ReadObjectArgument(const CommandArgs* args);
// The object argument of the object-redraw command, a single parameter: a
// field reference is taken as the reference; any other parameter by its
// name (a variable's), matched as an object name pattern.
FormObjectArgument ReadRedrawObjectArgument(const CommandArgs* args);

// The data source a reference carries, as a pointer value: from a command's
// field or variable argument, or from a field of a table or subtable as a
// form object shows it. It is the plain pointer otherwise.
class VQ7Pointer : public VPointer {
 public:
  // A field argument gives a field record (table 0 means `defaultTable`; the
  // subtable path is kept), a variable argument a variable record with its
  // scope, element and local-table key; nil or any other argument the
  // cleared record, which points at nothing.
  explicit VQ7Pointer(const CommandParam* argument, SInt16 defaultTable = 0);
  // The field of a table, or of a subtable by the path from its table down
  // to it (MakeFieldRefArgument).
  VQ7Pointer(TableStructure* table, SInt16 field);
  ~VQ7Pointer() override;
};

// What a form object command's object argument designates: a name pattern,
// or a data source (a language pointer record of kind 0 field or 1
// variable). Reference-counted: the creator holds the first reference.
class VFormObjectRef : public VObject, public IRefCountable {
 public:
  // From a field or variable reference (the name is then ignored) or, when
  // the reference is nil, from the name. A field reference of table 0 means
  // `defaultTable`. Any other reference designates nothing.
  VFormObjectRef(const CommandParam* reference, ConstStr255Param name, SInt16 defaultTable = 0);
  // An object's own name and data source (nil when it shows neither a field
  // nor a variable): what designates that object, as the focus is kept.
  static VFormObjectRef* FromObjectRecord(ConstStr255Param objectName,
                                          const PointerRecord* dataSource);
  static VFormObjectRef* FromObjectName(ConstStr255Param name);
  // The objects that show a process variable, or an interprocess one, as a
  // whole (element -1), whatever their names.
  static VFormObjectRef* FromVariableName(ConstStr255Param name, bool interprocess);

  bool IsByName() const { return fPattern[0] != 0; }
  // A data source that points at a variable.
  bool IsByVariable() const;
  // A data source that points at a field: table and field both set.
  bool IsFieldRef() const;
  ConstStringPtr GetPattern() const { return fPattern; }
  // The data-source record; nil when the reference carries none.
  const PointerRecord* GetDataSource() const { return fHasSource ? &fSource : nullptr; }

  // The names the run-time form objects and the input contexts use for the
  // queries above.
  bool HasName() const { return IsByName(); }
  // The pattern, or the empty string.
  void GetName(StringPtr name) const;
  bool IsVariableRef() const { return IsByVariable(); }
  // References alive now (created and not yet destroyed).
  static SInt32 LiveCountForTests();

 protected:
  // Released through IRefCountable::Release only.
  ~VFormObjectRef() override;

 private:
  VFormObjectRef() = default;
  // The kind query of the data source: 0 without one.
  SInt16 SourceKind() const;
  Str31 fPattern = {0};
  PointerRecord fSource{};
  bool fHasSource = false;
};

// --- The matching rules.

// Whether the object name matches the pattern under the variable-name
// comparison: the database's sort order, the at sign a wildcard (only first
// or last while the database limits it so).
bool ObjectNameMatchesPattern(ConstStr255Param objectName, ConstStr255Param pattern);

// Whether an object of this name and data source (nil for an object that
// shows neither a field nor a variable) is designated: by the pattern when
// the reference has one, else by equal pointer records. An empty reference
// designates nothing.
bool FormObjectMatchesRef(ConstStr255Param objectName, const PointerRecord* dataSource,
                          const VFormObjectRef& ref);

// A list box as its matching sees it: its own name and variable, then its
// columns' and their headers' names and variables (a column's variable is
// its array; nil source for none).
struct ListBoxPart {
  Str31 name = {0};
  const PointerRecord* variable = nullptr;
};
struct ListBoxDescription {
  ListBoxPart box;
  std::vector<ListBoxPart> columns;
  std::vector<ListBoxPart> headers;
};

// Where a list box matched, first the box itself, then the columns from the
// first, then the headers in the same order.
enum class ListBoxMatch { kNone, kListBox, kColumn, kHeader };
ListBoxMatch ListBoxMatchesRef(const ListBoxDescription& listBox, const VFormObjectRef& ref,
                               SInt32* index = nullptr);
// Whether one part (the list box, a column or a header) is designated: by
// its name under the pattern, or, for a reference by variable, by its
// variable; a reference by field designates no part.
bool ListBoxPartMatchesRef(const ListBoxPart& part, const VFormObjectRef& ref);

// --- The walk.

// Called for each matching object: the object's record, whether it lies on
// page 0 or the displayed page, the caller's three pointers unchanged and
// the reference (a visitor that keeps it retains it).
using FormObjectVisitor = void (*)(void* objectRecord, bool onDisplayedPage, void* first,
                                   void* second, void* third, VFormObjectRef* ref);

// Visits every object of the context's form that the reference (or, when it
// is nil, the pattern) designates: page 0's objects, then those of pages 1
// to the count, each page in its stacking order. Without a form context it
// returns at once and calls nothing.
void ForEachMatchingFormObject(void* formContext, const CommandParam* reference,
                               ConstStr255Param pattern, FormObjectVisitor visitor, void* first,
                               void* second, void* third, SInt16 defaultTable = 0);

// The object kind of a list box in a form record.
inline constexpr UInt8 kListBoxObjectKind = 22;

// The run-time object of the first list box (object kind 22) of the
// context's form, in walk order, that the reference (or, when it is nil,
// the pattern) designates: the list box's grid, what the list box getters
// ask (until the grid class is registered, a plain form object stands for
// it). Nil without a form context or a match.
void* FindFirstMatchingListBox(void* formContext, const CommandParam* reference,
                               ConstStr255Param pattern, SInt16 defaultTable = 0);

}  // namespace language::commands
