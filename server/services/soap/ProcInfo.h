// Published methods: the prototypes of the project methods offered as SOAP
// web services.
//
// A method is offered when its attribute byte has 0x02, and described in
// the WSDL when it also has 0x04 and its name can be an XML tag. Its
// prototype lists the arguments a call passes in and the values it hands
// back, each with a published name, a language type and the carrier (a
// process variable, or "$n"). Prototypes are kept per method as a 'PrTo'
// resource of the structure (same id as the method's code), derived from the
// method's own typed declarations ($0 the result, $1... inputs) and its SOAP
// DECLARATION lines (command 782).
//
// 'PrTo' record: zero-terminated 8-bit strings, four per argument
// (direction "IN" or "OUT", published name, carrier, type code in decimal),
// then one empty string. A method without arguments has a single zero byte.
//
// The table (ProcInfoManager) is built when the database opens, follows
// 'PrTo' changes through PrToResourceListener while the server runs, and is
// read by the SOAP request handler and the WSDL writer. Cells hash by
// |methodId| mod 43, new cells at their bucket's head.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

namespace server {

inline constexpr ResType kPrototypeResourceType = 'PrTo';
inline constexpr SInt32 kProcInfoBuckets = 43;
inline constexpr SInt32 kProcInfoTypeSlots = 100;

class ProcInfoArgument : public VObject {
 public:
  // The published name; "Qseven_arg<index>" until one is set.
  const std::string& Name();
  // The carrier: a process variable's name, or "$<index>".
  const std::string& Variable();
  bool HasName() const { return hasName; }

  std::string name;
  bool hasName = false;
  std::string variable;
  bool hasVariable = false;
  SInt16 index = -1;     // $n; -1 for a process variable
  SInt32 direction = 0;  // 0 input, 1 output
  UInt8 type = 0;        // a LangValueType; 5 when the declaration named none
};

class ProcInfoCell : public VObject {
 public:
  ProcInfoCell(SInt16 id, std::string name) : methodId(id), methodName(std::move(name)) {}

  ProcInfoArgument* First();
  ProcInfoArgument* Next();
  ProcInfoArgument* FindByIndex(SInt16 n);
  // The first input whose published name equals the text byte for byte.
  ProcInfoArgument* FindInputByName(std::string_view name);
  // The argument of that name, else a new one appended (index -1, input,
  // type 0, no name yet).
  ProcInfoArgument* FindOrAddByName(std::string_view name);
  // The largest index among inputs with an index of 0 or more; 0 when none.
  SInt16 MaxInputIndex() const;
  SInt32 ArgumentCount() const { return SInt32(arguments.size()); }
  bool HasInput() const;
  bool HasOutput() const;

  // Reads a 'PrTo' record within its bytes; a record cut short keeps what
  // was read up to its first empty string or its end.
  void ReadPrototype(const UInt8* bytes, SInt32 length);
  // The record of the arguments as they stand.
  std::vector<UInt8> PrototypeRecord();
  // Stores the record as the 'PrTo' resource of the method id and writes
  // the structure back. Answers the resource error.
  [[nodiscard]] OSErr WritePrototype();
  // Reads the declarations of the method's code into the arguments; with
  // write set, WritePrototype after.
  void ParseDeclarations(bool write);
  // The same over a loaded method (a handle of line handles).
  void ReadDeclarations(Handle code);
  // Forgets arguments and documentation (before a reload).
  void Clear();

  SInt16 methodId;
  std::string methodName;
  SInt32 cursor = 0;
  std::string documentation;
  bool documentationLoaded = false;
  std::vector<std::unique_ptr<ProcInfoArgument>> arguments;
  ProcInfoCell* next = nullptr;
};

class ProcInfoManager : public VObject {
 public:
  ProcInfoManager();
  ~ProcInfoManager() override;
  ProcInfoManager(const ProcInfoManager&) = delete;
  ProcInfoManager& operator=(const ProcInfoManager&) = delete;

  // Names of 32 bytes or more are never found; otherwise the first method
  // offered as a web service whose name equals (sort order), then its cell.
  ProcInfoCell* FindByName(std::string_view name);
  // The cell of the id (and its predecessor in the bucket, may be null).
  ProcInfoCell* FindById(SInt16 id, ProcInfoCell** predecessor = nullptr);
  // Takes the cell; a cell of the same id is removed and deleted first.
  void Insert(ProcInfoCell* cell);
  // Unlinks and deletes the cell of the id; the others of its bucket stay.
  void Remove(SInt16 id);

  // Method-table positions (1-based) of offered methods, -1 past the last.
  SInt16 FirstOffered();
  SInt16 NextOffered();
  // Positions of methods offered and published in WSDL whose names pass
  // IsXmlTagName; while reportNames is set a refused name adds a message.
  SInt16 FirstPublished();
  SInt16 NextPublished();
  // Empties the messages and gathers every argument type of the published
  // methods into argumentTypes; true when names were refused.
  bool CollectTypes();

  // What rule 1 of the change notices does for a 'PrTo' of that id.
  void PrototypeChanged(SInt16 id);
  // A method's comment was saved: its cell refilled from its source.
  void MethodChanged(SInt16 id, bool write);

  UInt8 argumentTypes[kProcInfoTypeSlots];
  std::string messages;
  ProcInfoCell* buckets[kProcInfoBuckets] = {};
  SInt32 publishedCursor = -1;
  SInt32 offeredCursor = -1;
  UInt8 reportNames = 0;

 private:
  SInt16 NextPublishedFrom(SInt32 start);
  SInt16 NextOfferedFrom(SInt32 start);
  ProcInfoCell* ReloadOrCreate(SInt16 id, bool fromSource, bool write);
};

// The program-wide table (null before the first opening).
ProcInfoManager* PublishedMethods();
// Builds a new table for the open database: a cell per offered method, its
// arguments from its 'PrTo' (none without one).
void BuildPublishedMethods();
// Deletes the table (quitting).
void DeletePublishedMethods();
// The resource listener for 'PrTo': 3 removes the cell, 1 and 2 reload it.
void PrToResourceListener(ResType type, SInt16 id, SInt16 change);

}  // namespace server
