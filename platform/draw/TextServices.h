// The Text Services Manager as a model: documents that take input from
// input methods, the one active document, and the pending (not yet
// confirmed) inline input of each.
//
// A server has no input methods; platform::sim::PostInlineInput stands for
// one. Input goes to the active document. A document with the 'tmTE'
// interface carries a TextEdit input record: inline input goes straight into
// its TextEdit record, replacing the pending input area (or the selection
// when none is pending), and the record's pre-update hook runs before each
// change and its post-update hook after it. Text that is not yet fixed stays
// pending until more input replaces it, the input method fixes it, or the
// program asks (FixTSMDocument, which deactivating a document does first).
// A 'udoc' document only records its state. The model draws nothing; it
// sits beside TextEdit, whose records it feeds, so that the framework's
// text-input document (framework/system/VTSMTEDoc.h) stands on it without
// the screen models.
#pragma once

#include <cstdint>

#include "platform/MacTypes.h"
#include "platform/draw/TextEdit.h"

struct OpaqueTSMDocumentID;
using TSMDocumentID = OpaqueTSMDocumentID*;
using InterfaceTypeList = const OSType*;

inline constexpr OSType kUnicodeDocument = 0x75646F63;     // 'udoc'
inline constexpr OSType kTSMTEInterfaceType = 0x746D5445;  // 'tmTE'

enum : OSErr {
  tsmInvalidDocIDErr = -2505,
  tsmDocNotActiveErr = -2507,
  tsmUnsupportedTypeErr = -2518,
};

// The hooks of a TextEdit input record. Pre-update: before the input method
// changes the text. Post-update: after it, with the length fixed by this
// change (0 while the input stays pending), the pending input area and the
// pinned range (offsets in the record) and the record's reference constant.
using TSMTEPreUpdateProcPtr = void (*)(TEHandle textH, intptr_t refCon);
using TSMTEPostUpdateProcPtr = void (*)(TEHandle textH, SInt32 fixLen, SInt32 inputAreaStart,
                                        SInt32 inputAreaEnd, SInt32 pinStart, SInt32 pinEnd,
                                        intptr_t refCon);
using TSMTEPreUpdateUPP = TSMTEPreUpdateProcPtr;
using TSMTEPostUpdateUPP = TSMTEPostUpdateProcPtr;
TSMTEPreUpdateUPP NewTSMTEPreUpdateUPP(TSMTEPreUpdateProcPtr proc);
TSMTEPostUpdateUPP NewTSMTEPostUpdateUPP(TSMTEPostUpdateProcPtr proc);
void DisposeTSMTEPreUpdateUPP(TSMTEPreUpdateUPP upp);
void DisposeTSMTEPostUpdateUPP(TSMTEPostUpdateUPP upp);

// updateFlag bits.
enum : SInt32 { kTSMTEAutoScroll = 1 };

struct TSMTERec {
  TEHandle textH = nullptr;
  TSMTEPreUpdateUPP preUpdateProc = nullptr;
  TSMTEPostUpdateUPP postUpdateProc = nullptr;
  SInt32 updateFlag = 0;
  intptr_t refCon = 0;
};
using TSMTERecPtr = TSMTERec*;
using TSMTERecHandle = TSMTERec**;

// A new document of the interface types (the first one 'tmTE' or 'udoc' is
// the one it takes). For a 'tmTE' document a refCon other than 0 is taken as
// a TSMTERecHandle* that receives its input record (also had through
// GetTSMTERecHandle); other documents keep refCon as is.
// tsmUnsupportedTypeErr when no type is known, paramErr without an id.
OSErr NewTSMDocument(SInt16 numOfInterface, InterfaceTypeList supportedInterfaceTypes,
                     TSMDocumentID* idocID, intptr_t refCon);
// Deactivates the document when active, then frees it and its record.
OSErr DeleteTSMDocument(TSMDocumentID idocID);
// Makes the document the active one (the one before is deactivated).
OSErr ActivateTSMDocument(TSMDocumentID idocID);
// Fixes its pending input, then leaves no document active;
// tsmDocNotActiveErr when it is not the active one.
OSErr DeactivateTSMDocument(TSMDocumentID idocID);
// Confirms the pending input (the hooks run with fixLen its length).
OSErr FixTSMDocument(TSMDocumentID idocID);
OSErr UseInputWindow(TSMDocumentID idocID, bool useWindow);
// The active document, null when none.
TSMDocumentID TSMGetActiveDocument();
// A 'tmTE' document's input record; null for others.
TSMTERecHandle GetTSMTERecHandle(TSMDocumentID idocID);

namespace platform::sim {
// An input method's update of the active document's inline input, made at
// once: the pending area (else the selection) is replaced by the bytes
// (Mac Roman), the first fixedLength of them are confirmed (-1 or the whole
// length: all; the rest stays pending). paramErr without an active 'tmTE'
// document with a record.
OSErr PostInlineInput(const void* bytes, SInt32 length, SInt32 fixedLength);
// The pending input area of the document, [*start, *end); equal when none.
void GetPendingInput(TSMDocumentID idocID, SInt32* start, SInt32* end);
// Whether the document uses the input window; documents alive now.
bool UsesInputWindow(TSMDocumentID idocID);
SInt32 TSMDocumentCount();
// The next count NewTSMDocument calls fail with memFullErr, making nothing.
void FailNextTSMDocuments(SInt32 count);
// Deletes every document (between test cases).
void ResetTextServices();
}  // namespace platform::sim
