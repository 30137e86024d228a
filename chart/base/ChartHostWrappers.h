// The chart module's calls into the host: one small wrapper per service.
//
// The module reaches the application only through ChartCallHost and the
// host's parameter block (framework/system/HostCallback.h). Each wrapper
// here turns an ordinary call (count the fields of table 5, set a dialog
// variable to 3) into one host call: it zero-fills a block of its own, writes
// only the fields its selector reads, calls ChartCallHost with the positive
// selector (an internal call: the real travels as a double both ways) and
// hands back what the host wrote. Every other part of the module and the
// chart engine call the host only through these wrappers and the value and
// formula conversions beside them (ChartValue's operations).
//
// Conventions every wrapper keeps:
// - A result named "error" is the block's error word, passed on unchanged
//   (0 success; -1 not served here, 4001 bad table, 4002 bad position, 4003
//   bad field, 4004 no record buffer, -9996 stack); wrappers raise no alerts.
// - An output that is written "when no error" receives its neutral value
//   (nil, 0, -1 as stated) when the error word is not 0, so callers may test
//   either.
// - Texts the host writes are read within their field's size: a length byte
//   beyond the field is cut to what the field holds, a name without its zero
//   ends at the field's end.
// - Table and field names, method names, window titles and document names
//   passed as length-prefixed texts reach the host cut to 247 characters.
//   Dialog variable and object names are zero-terminated C strings of at
//   most 255 characters (longer ones are cut); form names zero-terminated,
//   at most 31.
// - This host serves no link service and no stored documents (selectors 48,
//   49, 65, 100, 101 answer -1 and 127 -1): those wrappers answer neutrally.
#pragma once

#include "framework/system/HostCallback.h"
#include "platform/MacTypes.h"

// A form dialog as the host hands it out (selector 200): opaque here.
using ChartDialogRef = void*;

// ---- Tables and records (structure numbers from 1)

[[nodiscard]] SInt16 ChartHostNextRecord(SInt16 table);
[[nodiscard]] SInt16 ChartHostFirstRecord(SInt16 table);
// Makes the record at the 0-based position of the selection current.
[[nodiscard]] SInt16 ChartHostGotoSelectedRecord(SInt16 table, SInt32 position);
// *count receives the selection's size when no error (else 0).
[[nodiscard]] SInt16 ChartHostRecordsInSelection(SInt16 table, SInt32* count);
// *position receives the current 0-based position when no error (else 0).
[[nodiscard]] SInt16 ChartHostSelectedRecordNumber(SInt16 table, SInt32* position);
// Sorts / queries the selection with no criteria lines.
[[nodiscard]] SInt16 ChartHostSortSelection(SInt16 table);
[[nodiscard]] SInt16 ChartHostQuerySelection(SInt16 table);
// The number of tables (0 on error).
[[nodiscard]] SInt16 ChartHostCountTables(SInt32* count);
// The user-visible fields of the table (0 on error).
[[nodiscard]] SInt16 ChartHostCountFields(SInt16 table, SInt32* count);
// *visible: the host is older than 1104, or the table is not hidden. `name`
// (may be nil) receives the table's name when no error, else stays as it
// was.
[[nodiscard]] SInt16 ChartHostGetTableInfo(SInt16 table, Boolean* visible, StringPtr name);
// Type, the attribute word (bit 0x0100: invisible) and the name (may be nil)
// of a field, in the user's numbering and names when `userNumbering`; -1, 0
// and empty on error.
[[nodiscard]] SInt16 ChartHostGetFieldInfo(SInt16 table, SInt16 field, Boolean userNumbering,
                                           SInt16* type, UInt16* attributes, StringPtr name);
// The field's type when no error, else -1.
[[nodiscard]] SInt16 ChartHostGetFieldType(SInt16 table, SInt16 field, SInt16* type);
// The field's length (alpha fields) when no error, else 0.
[[nodiscard]] SInt16 ChartHostGetFieldLength(SInt16 table, SInt16 field, SInt32* length);
// True when the host shows the user a structure of its own numbering.
Boolean ChartHostVirtualStructure();
// Real to user-visible numbers and back; without a user-visible structure
// (or on error) the number given comes back unchanged.
SInt16 ChartHostTableToVisible(SInt16 table);
SInt16 ChartHostFieldToVisible(SInt16 table, SInt16 field);
SInt16 ChartHostTableFromVisible(SInt16 visibleTable);
SInt16 ChartHostFieldFromVisible(SInt16 visibleTable, SInt16 visibleField);
// A "[table]field" reference to numbers (0 and 0 when nothing matches).
[[nodiscard]] SInt16 ChartHostParseFieldName(ConstStr255Param reference, SInt16* table,
                                             SInt16* field);
// The field under a global point. *table 0 or below asks selector 49, which
// answers the table too; above 0, selector 48 within that table. This host
// serves neither: -1, *table unchanged, *field 0.
[[nodiscard]] SInt16 ChartHostFieldAtPoint(Point global, SInt16* table, SInt16* field);

// ---- Formulas (the conversions of values and formulas are ChartValue's)

// Tells the host a field or formula call follows; this host answers -1 and
// callers ignore the answer.
SInt16 ChartHostPrepareCall();
// A new text-editing record holding the formula's text when no error (else
// nil). This host keeps no text-editing record to give: it answers -1.
[[nodiscard]] SInt16 ChartHostFormulaToTE(Handle tokens, Handle* textRecord);
// Brings a stored formula to the host's current form, in place.
[[nodiscard]] SInt16 ChartHostConvertFormula(Handle tokens);

// ---- Form dialogs (the option dialogs run on the host's form dialogs)

// A new form-dialog record with its own variables; nil when none was made.
ChartDialogRef ChartNewDialog();
// Loads the form (zero-terminated name) into `dlg` with the title (nil:
// empty; at most 81 characters) over `bounds` (may be nil). The dialog, or
// nil when the form does not exist.
ChartDialogRef ChartLoadDialogForm(const char* formName, ConstStr255Param title, const Rect* bounds,
                                   SInt16 position, SInt32 mode, UInt8 flag, ChartDialogRef dlg);
// Runs one pass of the dialog's events. `objectName` (may be nil) receives
// the name of the object that ended the pass, `state` (may be nil) the
// form's second state byte. True when the dialog is finished.
Boolean ChartOpenDialogWindow(ChartDialogRef dlg, StringPtr objectName, UInt8* state);
// The same with the module's event routine called for the form's events.
Boolean ChartRunDialogWithFilter(ChartDialogRef dlg, HostObjectEventProc filter,
                                 StringPtr objectName, UInt8* state);
void ChartDisposeDialog(ChartDialogRef dlg);
void ChartEnterDialog(ChartDialogRef dlg);
void ChartLeaveDialog(ChartDialogRef dlg);
// Switches to the dialog's resource file and process state; *saved the
// block to give back to ChartPopDialogContext (nil on failure).
void ChartPushDialogContext(ChartDialogRef dlg, void** saved);
void ChartPopDialogContext(ChartDialogRef dlg, void* saved);
// Whether the text equals the name by the host's variable-name rules.
Boolean ChartNameEquals(ConstStr255Param text, const char* name);

// Dialog variables by name (`name` zero-terminated).
SInt32 ChartGetDialogLong(ChartDialogRef dlg, const char* name);
void ChartSetDialogLong(ChartDialogRef dlg, const char* name, SInt32 value);
double ChartGetDialogReal(ChartDialogRef dlg, const char* name);
void ChartSetDialogReal(ChartDialogRef dlg, const char* name, double value);
// `text` receives the variable's text (empty when the host gives none).
void ChartGetDialogText(ChartDialogRef dlg, const char* name, StringPtr text);
void ChartSetDialogText(ChartDialogRef dlg, const char* name, ConstStr255Param text);
// A copy of 'PICT' `pictureId`, 6 bytes longer and zero-padded, handed over
// to the host (freed again when the host refuses it); no call when the
// picture is missing.
void ChartSetDialogPicture(ChartDialogRef dlg, const char* name, SInt16 pictureId);
// The value record's contents become the variable's; the host takes its
// handle over.
void ChartSetDialogValue(ChartDialogRef dlg, const char* name, HostVariable* value);
// Day, month, year (three zeros when the variable is not a date).
void ChartGetDialogDate(ChartDialogRef dlg, const char* name, SInt16 date[3]);
void ChartSetDialogDate(ChartDialogRef dlg, const char* name, const SInt16 date[3]);
void ChartSetDialogVariableFlag(ChartDialogRef dlg, const char* name, UInt8 flag);
void ChartEnableDialogVariable(ChartDialogRef dlg, const char* name, Boolean enabled);
void ChartShowDialogVariable(ChartDialogRef dlg, const char* name, Boolean shown);
// The routine that draws and answers the form's area object `objectName`.
void ChartSetDialogAreaProc(ChartDialogRef dlg, const char* objectName, HostAreaEventProc routine);
// Adds the object's rectangle to its window's pending update.
void ChartInvalDialogObject(ChartDialogRef dlg, const char* objectName);
// Sets the lower entry limit of the objects showing the variable / removes
// it.
void ChartSetDialogRealOf(ChartDialogRef dlg, const char* name, double lowest);
void ChartSetDialogNothing(ChartDialogRef dlg, const char* name);
// The form event being handled: its object's and variable's names (each cut
// to 80 characters; either may be nil) and whether it belongs to `dlg`.
void ChartGetDialogEvent(ChartDialogRef dlg, StringPtr objectName, StringPtr variableName,
                         Boolean* ofThisDialog);

// Dialog arrays (elements from 1).
// The number of elements, -1 when the variable is not an array.
SInt32 ChartGetDialogArraySize(ChartDialogRef dlg, const char* name);
SInt32 ChartGetArrayLong(ChartDialogRef dlg, const char* name, SInt32 element);
// At most 80 characters.
void ChartGetArrayText(ChartDialogRef dlg, const char* name, SInt32 element, StringPtr text);
void ChartSetArrayText(ChartDialogRef dlg, const char* name, SInt32 element, ConstStr255Param text);
// Appends when the element lies outside the array.
void ChartSetArrayNumber(ChartDialogRef dlg, const char* name, SInt32 element, SInt32 value);
void ChartDeleteArrayElements(ChartDialogRef dlg, const char* name, SInt32 first, SInt32 count);
// A text array of the tab- and return-separated items of the whole of
// `text`. This host splits by tabs and returns alone: `mode` is not sent
// (the host reads the text's length in its place).
void ChartSetArrayFromText(ChartDialogRef dlg, const char* name, Handle text, SInt32 mode);
// An empty longint array / an empty array of 80-character strings.
void ChartClearArray(ChartDialogRef dlg, const char* name);
void ChartNewTextArray(ChartDialogRef dlg, const char* name);
// The items of 'MENU', 'STR#' or 'TXT#' `id`.
void ChartFillArrayFromList(ChartDialogRef dlg, const char* name, ResType kind, SInt16 id);
// The names of the tables / of the table's fields the user may see (every
// one when `all`); `skipTypes` (may be nil) a zero-terminated string of the
// field-type codes to leave out.
void ChartFillArrayWithTables(ChartDialogRef dlg, const char* name, void* callerValue, Boolean all);
void ChartFillArrayWithFields(ChartDialogRef dlg, const char* name, SInt16 table,
                              const char* skipTypes, Boolean all);

// ---- Messages, processes, printing and the environment

void ChartAlert(ConstStr255Param message);
// True when the user accepts.
Boolean ChartConfirm(ConstStr255Param message);
// The calling process's free stack; below `needed` the host shows its stack
// alert.
SInt32 ChartCheckStackSpace(SInt32 needed);
// A tip of at most 80 characters near the rectangle.
void ChartShowTip(ConstStr255Param text, const Rect* near);
// Lets the user edit a formula text in place (at most 255 characters come
// back); true when a new text came back.
Boolean ChartEditFormula(StringPtr text);
// Calls the method with the method-parameter handle of `count` parameters;
// the results come back in the handle.
[[nodiscard]] SInt16 ChartCallMethod(SInt32 method, Handle params, SInt32 count);
// The method's number when no error (else 0); 0 when none has the name.
[[nodiscard]] SInt16 ChartFindMethod(ConstStr255Param name, SInt32* method);
[[nodiscard]] SInt16 ChartSetWindowTitle(ConstStr255Param title, void* window);
// The process owning the window / the calling process (0 on error).
[[nodiscard]] SInt16 ChartWindowProcess(void* window, SInt32* process);
[[nodiscard]] SInt16 ChartCurrentProcess(SInt32* process);
// areastate: makes the process the window's owner in the host's window
// list, listing the window there first when it is not yet (selector 92).
[[nodiscard]] SInt16 ChartSetWindowProcess(void* window, SInt32 process);
// The calling process's form-context number (1 when it has none).
SInt16 ChartHostCurrentFormNumber();
// The page the dialog's form shows now.
SInt16 ChartGetDialogFormNumber(ChartDialogRef dlg);
// The tool bar's shown flag (0 when the host does not answer).
UInt8 ChartToolBarState();
// 1 shows, 2 toggles, 0 removes the tool bar.
void ChartShowToolBar(SInt32 mode);
// Takes the shared printing session for the calling process and begins
// printing with it: the printing error, unchanged. ChartEndPrintJob follows
// every call, whatever it answered, and gives both back.
[[nodiscard]] SInt16 ChartBeginPrintJob();
void ChartEndPrintJob();
// *record receives a classic print record the caller owns: a copy of the
// host's current one, else one made from fresh settings; nil on failure.
void ChartGetPrintRecord(Handle* record);
// Reads the host's version and environment into the module's globals.
void ChartHostEnvironment();
// Stored documents kept by the host (not served here: -1, nothing found).
[[nodiscard]] SInt16 ChartHostDocumentExists(ConstStr255Param name, Boolean* exists);
[[nodiscard]] SInt16 ChartHostSaveDocument(ConstStr255Param name, OSType creator, OSType fileType,
                                           const void* bytes, SInt32 length);
[[nodiscard]] SInt16 ChartHostLoadDocument(ConstStr255Param name, Handle* document);
// --- tracking: the running process's events while the mouse is tracked ---
// Takes the running process's next event of the mask out of the host's
// queue without waiting (selector 361; the port and its clip are saved
// around the call): true with *event filled when one came, false with a
// null event otherwise (also when the host does not answer).
struct EventRecord;
bool ChartHostNextEvent(UInt16 mask, EventRecord* event);
// --- end tracking ---

// ---- Link services: blocks prepared without a host call (none is served),
// so their answers are fixed.

// A link: a 32-bit reference and a name.
struct ChartLinkDescriptor {
  SInt32 reference = 0;
  Str255 name = {};
};
// 0; *value and *data receive 0.
SInt16 ChartLinkFetchData(SInt32* value, Handle* data, const ChartLinkDescriptor* link);
SInt16 ChartLinkBindSubscriber(const ChartLinkDescriptor* link, SInt32 subscriber);
// False.
Boolean ChartLinkSameItem(const ChartLinkDescriptor* a, const ChartLinkDescriptor* b);
// 1 (nothing chosen); *link receives the reference given and an empty name.
SInt16 ChartLinkChooseItem(ChartLinkDescriptor* link, SInt32 reference, SInt32 value2,
                           SInt32 value3);
SInt16 ChartLinkReportPublication(void* publication, const ChartLinkDescriptor* link, SInt32 value);
SInt16 ChartLinkRelease(const ChartLinkDescriptor* link);
SInt16 ChartLinkRemove(const ChartLinkDescriptor* link);
// `text` may be nil.
SInt16 ChartLinkSendData(const ChartLinkDescriptor* link, SInt16 table, SInt16 field, SInt32 value3,
                         ConstStr255Param text, SInt32 value4, Handle data);
// False.
Boolean ChartLinkServiceReady(const ChartLinkDescriptor* link);
