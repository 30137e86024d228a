// VEngine: the framework's one bridge to the application. Each operation
// fills a host parameter block, calls the host callback with the negated
// selector (an internal call; a few services are called as external ones)
// and reads the answer back. A call the host reports as failed leaves the
// outputs neutral: empty names, -1 types, 0 numbers.
//
// The engine also keeps the application's environment: the flags and names
// the host gives (selector 56) and the application and preferences resource
// files. InitFramework makes the one engine (Framework().engine).
#pragma once

#include <string>

#include "framework/core/VValue.h"
#include "platform/MacTypes.h"

struct HostVariable;
class VDesignResFile;
class VFolder;
class VMacResFile;
class VResourceFile;

// The fourth long of structure calls: 911 asks for the structure as the
// user sees it (the database's virtual table order).
constexpr SInt32 kVirtualStructureFlag = 911;

class VQ7Event;
class VEngine : public VObject {
 public:
  // Reloads the environment at once.
  VEngine();
  ~VEngine() override;

  // Asks the host for the environment (selector 56) and remakes the
  // application resource file object, which becomes the framework's
  // default resource file, and the structure's resource file object.
  void ReloadEnvironment();
  bool GetFlagA() const { return fFlagA; }
  bool GetFlagB() const { return fFlagB; }
  bool HasNativeCode() const { return fNativeCode; }
  SInt32 GetEnvironmentValue() const { return fEnvironmentValue; }
  // The host's version word of the environment (selector 56's second
  // long); its low 16 bits say which drag events the host sends.
  UInt32 GetHostVersionWord() const { return fHostVersionWord; }
  ConstStringPtr GetDatabaseName() const { return fDatabaseName; }
  ConstStringPtr GetSecondName() const { return fSecondName; }
  VMacResFile* GetApplicationResFile() const { return fAppResFile; }
  VMacResFile* GetPreferencesResFile() const { return fPrefsResFile; }
  // The structure's resources, through the host; remade by each reload.
  VDesignResFile* GetDesignResFile() const { return fDesignResFile; }

  // Structure: tables and fields (virtualOrder asks for the user's order).
  SInt32 CountTables(bool virtualOrder);
  SInt32 CountFields(SInt16 table, bool virtualOrder);
  void GetTableName(StringPtr name, SInt16 table, bool virtualOrder);
  void GetFieldName(StringPtr name, SInt16 table, SInt16 field, bool virtualOrder);
  // The field's type, -1 on error.
  SInt32 GetFieldType(SInt16 table, SInt16 field, bool virtualOrder);
  // "[table]field"; "[?]?" when either name cannot be had.
  void GetFieldReferenceText(StringPtr text, SInt16 table, SInt16 field, bool virtualOrder);
  // *table becomes 0 when out of range; *other 0 (the host serves neither 48 nor 49).
  void CheckTableNumber(SInt16* table, SInt32* other, bool virtualOrder);
  // Table and field of a "[table]field" name (up to 80 characters); 0 and 0 on error.
  void FindField(ConstStringPtr name, SInt16* table, SInt16* field, bool virtualOrder);
  SInt16 FindTable(ConstStringPtr name, bool virtualOrder);
  // True, with the numbers mapped, when the structure has a virtual order
  // and the host mapped them; false otherwise.
  bool MapToVirtualStructure(SInt16* table, SInt16* field);

  // Field and variable values. The getters answer a new value the caller
  // deletes, or null when the host reports an error (or, for a local name,
  // without asking it); the setters answer true when the host took the value.
  VValue* GetFieldValue(SInt16 table, SInt16 field, SInt32 flags);
  bool SetFieldValue(const VValue& value, SInt16 table, SInt16 field, bool virtualOrder);
  VValue* GetSubrecordFieldValue(SInt16 table, SInt16 field, SInt16 subfield, SInt32 subrecord,
                                 bool virtualOrder);
  // The name's prefix (mode 10) picks process or interprocess variables.
  VValue* GetVariableValue(ConstStringPtr name, SInt16 mode);
  bool SetVariableValue(const VValue& value, ConstStringPtr name, SInt16 mode, UInt8 b);
  // The text (as Mac Roman) evaluated by the host as an expression of the
  // language (selector 31): a new value the caller deletes, an empty text
  // value when the host reports an error or the expression gives nothing.
  VValue* EvaluateText(const VString& text);

  // Conversions between framework values and host variable records.
  // The host type a value of the kind becomes; 5 (undefined) for none.
  static SInt16 HostTypeOfValueKind(VValueKind kind);
  // The value kind made for a host type; 0 for none.
  static VValueKind ValueKindOfHostType(SInt16 type);
  // Writes the value into the variable, which first takes the value's type
  // when undefined; arrays replace the whole store. memFullErr when a handle
  // cannot be had, paramErr when the value cannot take the variable's type.
  static OSErr ValueToHostVariable(const VValue& value, HostVariable* variable);
  // A new value of the variable's type, or null. Text and BLOB data are
  // copied; without keep the variable's handle is then freed and cleared.
  static VValue* ValueFromHostVariable(HostVariable* variable, bool keep);
  // The variable of a single value (booleans, numbers, dates, times, fixed
  // strings, pointers); type 5 for an empty or other value.
  static void GetSimpleValue(const VValue* value, HostVariable* variable);
  // A host picture handle: the picture data and a trailer of three 16-bit
  // zeros. Null when memory is short.
  static Handle NewHostPicture(const void* pictureData, SInt32 size);
  // The host bridge's picture form of a picture value: its picture data
  // and the six zero bytes (those alone for a picture without data), in a
  // new handle the caller owns; null for another value or without memory.
  static Handle HostPictureOfValue(const VValue& value);
  // The picture data's size in a host picture handle (without the trailer).
  static SInt32 HostPictureDataSize(Handle hostPicture);

  // Records and selections.
  SInt32 CountSubrecords(SInt16 table, SInt16 field);
  SInt16 ReloadCurrentRecord(SInt16 table);
  SInt16 SaveCurrentRecord(SInt16 table);
  // position from 1.
  SInt16 GotoSelectedRecord(SInt16 table, SInt32 position, UInt8 b, UInt8 c);
  SInt32 CountSelectedRecords(SInt16 table);

  // Processes.
  SInt32 GetCurrentProcessNumber();
  SInt32 GetFrontProcessNumber();
  // process 0 or below: the current one.
  void DelayProcess(SInt32 ticks, SInt32 process);
  // count below 1 yields once (selector 122); else count yields (93).
  void Yield(SInt32 count);
  // Free stack bytes; the host alerts and sets *failed when too little is left.
  SInt32 CheckStackSpace(SInt32 bytes, bool* failed = nullptr);
  SInt16 SuspendAllProcesses(UInt8 a, UInt8 b, UInt8 c);
  SInt16 SuspendAllProcessesTagged(UInt8 a, UInt8 b, UInt8 c);
  SInt16 ResumeAllProcesses();
  // The host also selects a new log file.
  SInt16 ResumeAllProcessesTagged();
  void HoldUpdates();
  // Releases the held updates and yields.
  void ReleaseUpdates();
  // Hands a reference of the node to process `process`'s queue (560); the
  // caller keeps its own.
  void QueueEvent(VQ7Event* node, SInt32 process);
  // The node of the event the running process is handling, taken from its
  // event queue (561); no reference added; null when there is none.
  VQ7Event* GetCurrentEventNode();
  // The framework's own modal loops (the drop-down's): while a loop hands
  // one of the events it read itself to a frame, that event's node is the
  // one being handled, and GetCurrentEventNode answers it instead of asking
  // the host. Not retained; null ends the override. Answers the node it
  // replaces, which the loop puts back.
  static VQ7Event* SetLoopEventNode(VQ7Event* node);

  // Dialogs and messages.
  void Alert(ConstStringPtr text);
  // No call when the string is empty.
  void AlertFromResource(VResourceFile* file, SInt16 list, SInt16 index);
  bool Confirm(ConstStringPtr text);
  // False, with no call, when the string is empty.
  bool ConfirmFromResource(VResourceFile* file, SInt16 list, SInt16 index);
  void GotoVariableObject(ConstStringPtr name, SInt16 mode);
  // Asks the host to move the form's focus to the object of the area
  // variable (value 1, or 2 for the area's flagged form): selector 306 with
  // the name filled as GotoVariableObject fills it and the value in long 2.
  void NotifyAreaFocus(ConstStringPtr areaVariable, SInt32 value);
  // A help tip over the frame's rectangle (in window coordinates), at point
  // (already offset by the frame's origin) when one is given. The
  // rectangle's address goes in value 1, the tag kHostTipTextTag in the pointer
  // slot (the host reads the text area only then).
  void ShowTip(ConstStringPtr text, const Rect& frame, const Point* point);
  void SetWindowActivatable(void* window, bool activatable);
  void EnableStandardMenuItems(SInt32 mask);
  // The host's Edit menu (selector 307): the edit-command bits (kEditBit...
  // of VCommandMgr.h) in long 1, the undo name (at most 255 characters) in
  // the text, the redo name (at most 80) in the second text.
  void UpdateEditMenu(SInt32 bits, ConstStringPtr undoName, ConstStringPtr redoName);
  void SetNextWindowKind(SInt32 code);
  // -1 when none applies.
  SInt32 GetDefaultLook();

  // Files and names.
  // Opens (wrapping it in the preferences resource file object) or closes
  // the host's preferences resource file.
  bool OpenHostResFile();
  void CloseHostResFile();
  void GetStructurePath(StringPtr path);
  // The structure path cut after its last ':' (never inside a double-byte character).
  void GetStructureFolderPath(StringPtr path);
  static bool PathHasFolder(ConstStringPtr path);
  // The folder of the open database's structure file as a colon path ending
  // with ':' (host selector 411); empty when no database is open.
  void GetDatabaseFolder(StringPtr path);
  // A full path: the text holds a ':' outside two-byte characters. A bare
  // name (no ':') is one the callers place in the database's folder.
  static bool IsFullPath(ConstStringPtr path);
  static bool IsFullPath(const std::string& path);
  // Name of user index (from 1); empty outside the users.
  void GetUserName(SInt32 index, StringPtr name);
  SInt16 SelectNewLogFile(ConstStringPtr name);
  // The host's special folder object of the kind (created when asked), or null.
  void* GetSpecialFolder(SInt32 kind, bool create);
  // A new folder object for the folder of the preferences file, or null
  // when the host gives no path.
  VFolder* NewPreferencesFolder();
  // Replays a log action: kinds 1, 3 and 5 carry their data in a handle
  // (100 when it cannot be had); the host's result.
  SInt16 ReplayLogAction(void* action, SInt16 kind, const void* data, SInt32 length, UInt8 flag);
  // Applies a record image to the described record of the table; the
  // host's result text into *result (empty on error).
  void ApplyRecordImage(void* record, SInt16 table, const void* image, SInt32 length,
                        StringPtr result);
  // The spell checker for the language ('USID' request) and its three values.
  void* GetSpellChecker(SInt32 language, SInt32* a, SInt32* b, SInt32* c);
  // The two calls the host answers without effect (selectors 143 and 144).
  void CallNoEffectA();
  void CallNoEffectB();
  // A pop-up's tracking begins and ends: the two calls above.
  void BeginPopUp() { CallNoEffectA(); }
  void EndPopUp() { CallNoEffectB(); }

  // Conversions served by the host.
  SInt32 TextToTime(ConstStringPtr text);
  // Compression with the program's codecs: codec 1 the LZ77 codec, any other
  // the LZSS codec. CompressData writes the compressed form of `length`
  // bytes to `destination` (room for twice the length plus 34) and answers
  // its length, 0 when the bytes do not compress or memory is short;
  // ExpandData writes the `expandedLength` bytes that `sourceLength`
  // compressed bytes stand for and answers how many it wrote. The block
  // carries, as the host reads it: byte8 1 to compress, 0 to expand; the
  // codec in the low byte of handleOrPtr; the uncompressed bytes' address
  // in the place of long 1 and their length in long 2; the compressed bytes'
  // address in the place of long 3 and their length in long 4; the answer
  // in `answer`.
  SInt32 CompressData(const void* source, SInt32 length, void* destination, UInt8 codec);
  SInt32 ExpandData(const void* source, SInt32 sourceLength, void* destination,
                    SInt32 expandedLength, UInt8 codec);
  // The default real text (host selector 47) passed through the display
  // format, at most 80 characters; without an answering host, RealToText's.
  void FormatReal(double value, ConstStringPtr format, StringPtr result);
  // The language's default-century setting (host selector 531): years below
  // *pivot take *century + 1, the others *century; 30 and 19 without a host.
  void GetCenturyPivot(SInt32* pivot, SInt32* century);
  void GetMemoryLimits(SInt32* a, SInt32* b);
  bool IsDesignMode();
  // The host's state query: true when it answers 2 (IsDesignMode).
  bool GetHostState() { return IsDesignMode(); }

  // Keyboard settings and the keyboard mapping (handles of the host).
  void* NewKeyboardSettings();
  void SaveKeyboardSettings(void* settings);
  // The host's keyboard-settings handle; *error (when given) receives the
  // host's error word, non-zero when it serves only the older settings object.
  void* ReadKeyboardMapping(SInt16* error = nullptr);
  void DisposeKeyboardMapping(void* mapping);

 private:
  UInt32 fHostVersionWord = 0;
  bool fFlagA = false;
  bool fFlagB = false;
  bool fNativeCode = false;
  bool fFlagZero = false;
  bool fFlagOne = false;
  SInt32 fEnvironmentValue = 0;
  Str255 fDatabaseName = {0};
  Str255 fSecondName = {0};
  VMacResFile* fAppResFile = nullptr;
  VMacResFile* fPrefsResFile = nullptr;
  VDesignResFile* fDesignResFile = nullptr;
};

// Kinds of ConvertInterprocessVarName.
enum : SInt16 { kLocalVarName = 0, kProcessVarName = 1, kInterprocessVarName = 2 };

// With mode 10, the prefix of a variable name decides its kind: "<>" or the
// character 0xD7 an interprocess name (2), "$" a local name (0), the prefix
// removed into out; any other name is a process name (1), copied. Any other
// mode copies the name and answers the mode.
// Reads a clock text (length-prefixed Mac Roman, at most 81 characters
// passed) through the host's text-to-value selector 61 as a time (type 11);
// the seconds, or 0 when no host answers.
SInt32 StringToTime(ConstStringPtr text);

SInt16 ConvertInterprocessVarName(StringPtr out, ConstStringPtr name, SInt16 mode);
