// Code-location descriptors: the small value objects that name a piece of
// code running in a process (a project method, an object or form method, a
// table's method run for a form event or as a trigger, a database method,
// code run for a plug-in, an expression). The call chain holds one per
// running level.
//
// Equality is by numbers only: the kind and the 16-bit code id, the id of the
// tokenized code object that holds the method. Names are for people and are
// rebuilt from the numbers by the debugger's views; a descriptor that cannot
// name its code holds "??" and code id 0.
//
// Table and form references and form object records belong to the layers
// above and are kept here as opaque pointers: a table reference is the
// table's structure, named through the debugger hooks.
#pragma once

#include <memory>

#include "framework/core/VStreamableObject.h"
#include "platform/MacTypes.h"

class VStreamVIT;

namespace debugger {

enum CodeDescKind : SInt32 {
  kProcDescKind = 1,              // AProcDesc: a project method
  kScriptDynaDescKind = 2,        // AScriptDynaDesc: an object method of a form object
  kLayoutDescKind = 3,            // ALayoutDesc: a form method
  kFileFormulaDescKind = 4,       // AFileFormulaDesc: a table's method run for a form event
  kDBProcDescKind = 5,            // ADBProcDesc: a database method
  kExternalCallBackDescKind = 6,  // AExternalCallBackDesc: code run for a plug-in call
  kTriggerDescKind = 7,           // ATriggerDesc: a table's method run as a trigger
  kExpressionDescKind = 8,        // AExpressionDesc: an expression
};

// The name of a descriptor that cannot name its code.
inline constexpr const char* kUnknownCodeName = "??";

// The texts of display names: the database methods' names (item index + 1),
// and the display words' separator, trigger prefix and callback name.
inline constexpr SInt16 kDatabaseMethodNamesList = 405;
inline constexpr SInt16 kDisplayWordsList = 852;
enum : SInt16 {
  kNameSeparatorItem = 3,
  kCallbackNameItem = 50,
  kTriggerNameItem = 52,
};
// The display words' `item`, cut to capacity - 1 characters; `out` is left
// alone without room.
void GetDisplayWord(StringPtr out, SInt16 item, SInt16 capacity);

// Icon numbers of the kinds (the pictures belong to the views).
enum : SInt16 {
  kCodeIconMethod = 871,
  kCodeIconObjectMethod = 869,
  kCodeIconFormMethod = 870,
  kCodeIconCallback = 693,
};

class ACodeDesc : public VStreamableObject {
 public:
  ~ACodeDesc() override = default;
  ACodeDesc(const ACodeDesc&) = delete;
  ACodeDesc& operator=(const ACodeDesc&) = delete;

  SInt32 Kind() const { return kind_; }
  SInt16 CodeId() const { return codeId_; }
  void SetCodeId(SInt16 id) { codeId_ = id; }
  // The loaded code object; null until LoadCode, never copied by Clone.
  Handle CodeHandle() const { return codeHandle_; }

  // The stream form: code id, kind again, then the class's own fields (see
  // WriteCodeDesc). Read descriptors that carry names are unresolved.
  SInt32 LoadFromStreamVIT(VStreamVIT* stream, OSType tag) override;
  SInt32 SaveToStreamVIT(VStreamVIT* stream) override;
  virtual SInt16 GetIconId() const { return kCodeIconMethod; }
  // Brings numbers and names into line; false when the code can no longer be
  // found. The base has nothing to resolve.
  virtual bool ResolveIds() { return true; }
  // The text that names the code location, cut to size - 1 characters (size
  // counts the length byte; 256 holds the longest). Empty when the code can
  // no longer be found.
  virtual void GetDisplayName(StringPtr text, SInt32 size, bool skipAvailabilityCheck) = 0;
  // A new descriptor of the same class and content, with no code handle.
  virtual std::unique_ptr<ACodeDesc> Clone() const = 0;
  // Same kind and code id, after both were resolved; names play no part.
  bool IsSame(ACodeDesc& other);
  // Loads the code object of the code id (CurrentDebuggerHooks().loadCode);
  // null when there is none.
  void LoadCode();

 protected:
  explicit ACodeDesc(SInt32 kind) : kind_(kind) {}
  // For Clone: kind and code id, no code handle.
  void CopyNumbersFrom(const ACodeDesc& from) { codeId_ = from.codeId_; }
  // The steps every display name but the database methods' and the
  // callbacks' takes first: the text cleared, the numbers resolved. False
  // (the text left empty) when the code can no longer be found.
  bool BeginDisplayName(StringPtr text, SInt32 size, bool skipAvailabilityCheck);

 private:
  SInt32 kind_;
  SInt16 codeId_ = 0;
  Handle codeHandle_ = nullptr;
};

// A project method. By id: the code id is the number given and the name
// waits for resolution. By index: entry `index` (1-based) of the project
// method table gives code id and name; an index of 0 or less names "??".
class AProcDesc : public ACodeDesc {
 public:
  AProcDesc(SInt16 index, bool byId);
  explicit AProcDesc(ConstStr255Param name);  // code id 0, resolved
  const unsigned char* Name() const { return name_; }
  bool Resolved() const { return resolved_ != 0; }
  bool ResolveIds() override;
  void GetDisplayName(StringPtr text, SInt32 size, bool skipAvailabilityCheck) override;
  std::unique_ptr<ACodeDesc> Clone() const override;
  SInt32 LoadFromStreamVIT(VStreamVIT* stream, OSType tag) override;

 private:
  friend std::unique_ptr<ACodeDesc> NewCodeDescOfKind(SInt32 kind);
  AProcDesc() : ACodeDesc(kProcDescKind) {}
  Str31 name_ = {0};
  UInt8 resolved_ = 0;
};

// A form method: the form by its id among the registered form handles (0
// while the break list registers none), or by its index in the table's form
// list, where an index of 0 names "??".
class ALayoutDesc : public ACodeDesc {
 public:
  ALayoutDesc(const void* tableRef, Handle form);
  ALayoutDesc(const void* tableRef, SInt16 formIndex);
  const void* TableRef() const { return tableRef_; }
  SInt16 FormId() const { return formId_; }
  const unsigned char* FormName() const { return formName_; }
  void SetFormId(SInt16 id) { formId_ = id; }
  // Names the form by its id in the table's form list.
  bool ResolveIds() override;
  void GetDisplayName(StringPtr text, SInt32 size, bool skipAvailabilityCheck) override;
  std::unique_ptr<ACodeDesc> Clone() const override;
  SInt16 GetIconId() const override { return kCodeIconFormMethod; }
  SInt32 LoadFromStreamVIT(VStreamVIT* stream, OSType tag) override;
  SInt32 SaveToStreamVIT(VStreamVIT* stream) override;

 private:
  friend std::unique_ptr<ACodeDesc> NewCodeDescOfKind(SInt32 kind);
  explicit ALayoutDesc(const void* tableRef) : ACodeDesc(kLayoutDescKind), tableRef_(tableRef) {}
  const void* tableRef_;
  SInt16 formId_ = 0;
  Str31 formName_ = {0};
  UInt8 resolved_ = 0;
};

// An object method of a form object (the object record of the forms run
// time, opaque here).
class AScriptDynaDesc : public ACodeDesc {
 public:
  AScriptDynaDesc(const void* tableRef, Handle form, const void* object);
  AScriptDynaDesc(const void* tableRef, SInt16 formIndex, const void* object);
  const void* TableRef() const { return tableRef_; }
  const void* Object() const { return object_; }
  const unsigned char* FormName() const { return formName_; }
  void SetFormId(SInt16 id) { formId_ = id; }
  // What the forms run time reads from the object record: the object's
  // debugger name (cut to 62 characters) and, for an object that comes from
  // another form, that form's table and id.
  void SetObjectName(ConstStr255Param name);
  void SetOrigin(SInt16 table, SInt16 formId) {
    originTable_ = table;
    originFormId_ = formId;
  }
  bool ResolveIds() override;
  void GetDisplayName(StringPtr text, SInt32 size, bool skipAvailabilityCheck) override;
  std::unique_ptr<ACodeDesc> Clone() const override;
  SInt16 GetIconId() const override { return kCodeIconObjectMethod; }
  SInt32 LoadFromStreamVIT(VStreamVIT* stream, OSType tag) override;
  SInt32 SaveToStreamVIT(VStreamVIT* stream) override;

 private:
  friend std::unique_ptr<ACodeDesc> NewCodeDescOfKind(SInt32 kind);
  AScriptDynaDesc(const void* tableRef, const void* object)
      : ACodeDesc(kScriptDynaDescKind), tableRef_(tableRef), object_(object) {}
  const void* tableRef_;
  const void* object_;
  SInt16 formId_ = 0;
  Str31 formName_ = {0};
  Str63 objectName_ = {0};
  UInt8 resolved_ = 0;
  SInt16 originTable_ = 0;
  SInt16 originFormId_ = 0;
};

// A table's method run for a form event, and run as a trigger.
class AFileFormulaDesc : public ACodeDesc {
 public:
  // The code id is the table's method's (0 without a reference).
  explicit AFileFormulaDesc(const void* tableRef);
  const void* TableRef() const { return tableRef_; }
  void GetDisplayName(StringPtr text, SInt32 size, bool skipAvailabilityCheck) override;
  std::unique_ptr<ACodeDesc> Clone() const override;
  SInt32 LoadFromStreamVIT(VStreamVIT* stream, OSType tag) override;
  SInt32 SaveToStreamVIT(VStreamVIT* stream) override;

 private:
  const void* tableRef_;
};

class ATriggerDesc : public ACodeDesc {
 public:
  explicit ATriggerDesc(const void* tableRef) : ACodeDesc(kTriggerDescKind), tableRef_(tableRef) {}
  const void* TableRef() const { return tableRef_; }
  // The code id of the table's method. Always true.
  bool ResolveIds() override;
  void GetDisplayName(StringPtr text, SInt32 size, bool skipAvailabilityCheck) override;
  std::unique_ptr<ACodeDesc> Clone() const override;
  SInt32 LoadFromStreamVIT(VStreamVIT* stream, OSType tag) override;
  SInt32 SaveToStreamVIT(VStreamVIT* stream) override;

 private:
  const void* tableRef_;
};

// A database method, by its index 1 to 10 in the database method table.
class ADBProcDesc : public ACodeDesc {
 public:
  explicit ADBProcDesc(SInt16 index) : ACodeDesc(kDBProcDescKind), index_(index) {}
  SInt16 Index() const { return index_; }
  // The code id of the index's database method; 0 out of 1 to 10. Always
  // true.
  bool ResolveIds() override;
  void GetDisplayName(StringPtr text, SInt32 size, bool skipAvailabilityCheck) override;
  std::unique_ptr<ACodeDesc> Clone() const override;
  SInt32 LoadFromStreamVIT(VStreamVIT* stream, OSType tag) override;
  SInt32 SaveToStreamVIT(VStreamVIT* stream) override;

 private:
  SInt16 index_;
};

// Code run for a plug-in call, and an expression: an opaque value given by
// whoever starts the code. Only the call chain makes these.
class AExternalCallBackDesc : public ACodeDesc {
 public:
  explicit AExternalCallBackDesc(SInt32 value)
      : ACodeDesc(kExternalCallBackDescKind), value_(value) {}
  SInt32 Value() const { return value_; }
  void GetDisplayName(StringPtr text, SInt32 size, bool skipAvailabilityCheck) override;
  std::unique_ptr<ACodeDesc> Clone() const override;
  SInt16 GetIconId() const override { return kCodeIconCallback; }
  // No stream form: nothing is read or written.
  SInt32 LoadFromStreamVIT(VStreamVIT*, OSType) override { return 0; }
  SInt32 SaveToStreamVIT(VStreamVIT*) override { return 0; }

 private:
  SInt32 value_;
};

class AExpressionDesc : public ACodeDesc {
 public:
  explicit AExpressionDesc(SInt32 value) : ACodeDesc(kExpressionDescKind), value_(value) {}
  SInt32 Value() const { return value_; }
  void GetDisplayName(StringPtr text, SInt32 size, bool skipAvailabilityCheck) override;
  std::unique_ptr<ACodeDesc> Clone() const override;
  SInt16 GetIconId() const override { return kCodeIconCallback; }
  // No stream form: nothing is read or written.
  SInt32 LoadFromStreamVIT(VStreamVIT*, OSType) override { return 0; }
  SInt32 SaveToStreamVIT(VStreamVIT*) override { return 0; }

 private:
  SInt32 value_;
};

// A new empty descriptor (code id 0, no table, no names, unresolved) of
// kinds 1 to 5 and 7; null for any other kind.
std::unique_ptr<ACodeDesc> NewCodeDescOfKind(SInt32 kind);
// The kind as a word, then the descriptor's own stream form.
SInt32 WriteCodeDesc(VStreamVIT* stream, ACodeDesc* descriptor);
// Reads what WriteCodeDesc wrote: null with the stream's error when it
// fails, null and 0 for a kind that has no stream form.
SInt32 ReadCodeDesc(VStreamVIT* stream, std::unique_ptr<ACodeDesc>* out);

}  // namespace debugger
