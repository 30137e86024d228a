// XML preference files: one parsed document addressed by slash node paths
// ("/Prefs/Window/Title", "Item[3]" for the third Item child), with typed
// reads and writes, lists of values (P/ItemsCount and P/Item1..N) and lists
// of structured nodes. VXmlPrefsFile binds a document to a VFile and loads
// and saves it whole. Parsing and writing go through Xerces-C.
//
// Preference files need no DTD: doctype declarations, external DTDs and
// external entities are refused, so a crafted file can fetch nothing.
// A save writes a temporary file beside the target and renames it over the
// target, so a failed or interrupted save leaves the old settings whole.
#pragma once

#include <string>
#include <vector>

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

namespace xercesc_3_2 {
class DOMDocument;
class DOMElement;
class DOMLSParser;
class DOMNode;
}  // namespace xercesc_3_2
namespace xercesc = xercesc_3_2;

class VArrayDate;
class VArrayHour;
class VFile;
class VHourInMem;

// A structured node of a list: a name and numbered fields (from 1), each
// kept as one child element named by the field.
class VXmlComplexNode : public VObject {
 public:
  VXmlComplexNode(const char* name, SInt32 fieldCount) : fName(name), fFieldCount(fieldCount) {}
  ~VXmlComplexNode() override;
  // A new empty node of the same class (the caller owns it).
  virtual VXmlComplexNode* NewInstance() const = 0;
  virtual bool GetFieldName(SInt32 field, std::string* out) const = 0;
  virtual bool GetFieldValue(SInt32 field, std::string* out) const = 0;
  virtual bool SetFieldValue(SInt32 field, const std::string& value) = 0;
  const std::string& GetName() const { return fName; }
  SInt32 GetFieldCount() const { return fFieldCount; }

 private:
  std::string fName;
  SInt32 fFieldCount;
};

class VXmlPrefs : public VObject {
 public:
  VXmlPrefs();
  ~VXmlPrefs() override;
  VXmlPrefs(const VXmlPrefs&) = delete;
  VXmlPrefs& operator=(const VXmlPrefs&) = delete;

  // Parses text up to its terminating zero (null: an empty document).
  virtual bool ParseCString(const char* text);
  // True when the bytes parsed without error into a document with an element
  // at its root. An empty buffer releases the document and answers true.
  // Callers release a document they hold before parsing another.
  virtual bool ParseBuffer(const char* bytes, SInt32 length);
  // Takes document (made elsewhere, with no builder) as this object's own;
  // the document held before is not released: callers release it first.
  // Null leaves no document and answers true; otherwise true when the
  // document has an element at its root.
  virtual bool AdoptDocument(xercesc::DOMDocument* document);
  // Releases the builder and its document (or the created document).
  void Release();
  // Release, and forgets the last serialised text.
  void Dispose();
  // Serialises the document (or only node) with CR LF line ends; the bytes
  // are then in GetText().
  void Serialize(bool prettyPrint, xercesc::DOMNode* node = nullptr);
  const std::string& GetText() const { return fText; }
  const std::string& GetLastError() const { return fLastError; }
  bool HasDocument() const { return fDocument != nullptr; }
  // Namespace URI given to a document element made from a path.
  void SetNamespace(const char* uri) { fNamespace = uri ? uri : ""; }

  // Reads: false when there is no document or no node; nothing is created.
  bool GetString(const std::string& path, std::string* out);
  bool GetLong(const std::string& path, SInt32* out);
  // False when the text is neither "true" nor "false" in any letter case.
  bool GetBoolean(const std::string& path, bool* out);
  // P/ItemsCount, then P/Item1..N; stops at the first missing item (false,
  // the items read stay).
  bool GetStringArray(const std::string& path, std::vector<std::string>* out);
  bool GetLongArray(const std::string& path, std::vector<SInt32>* out);
  // A time of day written by SetHour: "00-00-0000T" then hours, minutes and
  // seconds of two digits each. False, and 0 in *time, when the node is
  // missing or its text is not of that form (minutes and seconds below 60).
  bool GetHour(const std::string& path, VHourInMem* time);
  // As GetStringArray, each item read as SetHourArray or SetDateArray wrote
  // it; an item that is not such a text ends the read as a missing one does.
  // A date text of zeros is the empty date; any other date that is not in
  // the calendar is refused.
  bool GetHourArray(const std::string& path, VArrayHour* out);
  bool GetDateArray(const std::string& path, VArrayDate* out);
  // Fills the node's fields from the path node's children; true when one was read.
  bool GetComplexNode(const std::string& path, VXmlComplexNode* node);
  // Reads path/childName[1], [2], ... into new instances of prototype; the
  // caller owns what is appended to list.
  bool GetList(const std::string& path, const std::string& childName,
               const VXmlComplexNode& prototype, std::vector<VXmlComplexNode*>* list);

  // Writes: create the missing elements; false only when the path node
  // cannot be found or made (such as a second document element).
  bool SetString(const std::string& path, const std::string& text);
  bool SetComment(const std::string& path, const std::string& text);
  bool SetLong(const std::string& path, SInt32 value);
  // Writes "True" or "False".
  bool SetBoolean(const std::string& path, bool value);
  // Items beyond the new count left by earlier writes stay in the document.
  bool SetStringArray(const std::string& path, const std::vector<std::string>& values);
  bool SetLongArray(const std::string& path, const std::vector<SInt32>& values);
  // The text has room for 0 to 99:59:59 only: any other count is refused
  // (false) and nothing is written.
  bool SetHour(const std::string& path, const VHourInMem& time);
  bool SetHourArray(const std::string& path, const VArrayHour& values);
  // Each date as "YYYY-MM-DDT00:00:00". Only the empty date and dates of
  // the calendar up to the year 9999 have such a text; an array holding
  // another is refused whole (false, nothing written).
  bool SetDateArray(const std::string& path, const VArrayDate& values);
  bool SetComplexNode(const std::string& path, const VXmlComplexNode& node);
  bool SetList(const std::string& path, const std::vector<VXmlComplexNode*>& list);

  // Walks path from start (its first component names start itself; without
  // start, the document element). With create, missing elements are made;
  // with append, the last component always gets a new element.
  xercesc::DOMNode* FindNode(xercesc::DOMNode* start, const std::string& path, bool create,
                             bool append);

 protected:
  xercesc::DOMDocument* fDocument = nullptr;

 private:
  bool FindOrCreateChild(xercesc::DOMNode* parent, const std::string& component, bool create,
                         xercesc::DOMNode** out, bool first, bool last, bool append);

  xercesc::DOMLSParser* fBuilder = nullptr;
  std::string fText;
  std::string fNamespace;
  std::string fLastError;
};

class VXmlPrefsFile : public VXmlPrefs {
 public:
  // The file is not owned and must outlive the object.
  explicit VXmlPrefsFile(VFile* file, const char* namespaceURI = nullptr);
  ~VXmlPrefsFile() override;

  // Reads and parses the whole file; a missing file gives an empty document
  // (true). The content ends at its first zero byte.
  bool LoadFromFile();
  // Serialises with pretty printing and replaces the file through a
  // temporary beside it; answers the framework file code (0 on success) and
  // logs a failure.
  SInt16 SaveToFile();

 private:
  VFile* fFile;
};
