/*
 * Keeps a list of live text-input documents, at most one of them active, and moves inline input
 * into the active one's TextEdit record. Ids are raw pointers, so entry points that take one look
 * it up in the list before using it. Posted input replaces the pending range and leaves a new one;
 * fixing only clears that range and reports it through the hooks. Deleting or switching documents
 * goes through deactivation, which fixes first. The list, the active id and the failure counter
 * are unguarded globals.
 */
#include "platform/draw/TextServices.h"

#include <algorithm>
#include <vector>

struct OpaqueTSMDocumentID {
  OSType type = 0;
  intptr_t refCon = 0;
  bool useInputWindow = false;
  TSMTERec record;
  // A handle given to a client is the address of this member, so the document must stay at one
  // address; a copy's recordPtr would still point into the original.
  TSMTERec* recordPtr = &record;  // the record handle points here
  // The pending inline input, [start, end) in the record's text.
  SInt32 pendingStart = 0;
  SInt32 pendingEnd = 0;
};

namespace {

std::vector<TSMDocumentID>& Documents() {
  static std::vector<TSMDocumentID> documents;
  return documents;
}

TSMDocumentID gActive = nullptr;
SInt32 gFailingDocuments = 0;

// Compares addresses only, so an id can be tested before anything is read through it.
bool Known(TSMDocumentID doc) {
  const auto& all = Documents();
  return doc && std::find(all.begin(), all.end(), doc) != all.end();
}

// Null for a 'udoc' document, and also for a 'tmTE' one whose client has not set textH yet.
TEHandle RecordText(TSMDocumentID doc) {
  return doc->type == kTSMTEInterfaceType ? doc->record.textH : nullptr;
}

// Replaces the pending area (else the selection) of the document's record
// with the bytes, the first fixed of them confirmed, between the record's
// hooks.
void UpdateInput(TSMDocumentID doc, const UInt8* bytes, SInt32 length, SInt32 fixed) {
  TEHandle te = RecordText(doc);
  if (!te) return;
  const TSMTERec& rec = doc->record;
  // Runs before the selection and length are read, so changes the hook makes to them count.
  if (rec.preUpdateProc) rec.preUpdateProc(te, rec.refCon);
  SInt32 from = (*te)->selStart, to = (*te)->selEnd;
  if (doc->pendingEnd > doc->pendingStart) {
    // The text may have become shorter since the range was stored: pending [4, 9) with teLength 6
    // replaces [4, 6).
    from = std::min<SInt32>(doc->pendingStart, (*te)->teLength);
    to = std::min<SInt32>(doc->pendingEnd, (*te)->teLength);
  }
  TESetSelect(from, to, te);
  TEDelete(te);
  if (length > 0) TEInsert(bytes, length, te);
  // The caret now sits after the inserted text, so end - from is the length that really went in.
  const SInt32 end = (*te)->selEnd;
  // With from 4 and 5 bytes inserted, fixed 2 leaves [6, 9) pending; fixed -1 becomes 5, leaving
  // nothing pending, which is stored as 0, 0.
  fixed = (fixed < 0 || fixed > end - from) ? end - from : fixed;
  doc->pendingStart = from + fixed;
  doc->pendingEnd = end;
  if (doc->pendingStart >= doc->pendingEnd) doc->pendingStart = doc->pendingEnd = 0;
  if (rec.postUpdateProc)
    rec.postUpdateProc(te, fixed, doc->pendingStart, doc->pendingEnd, from, end, rec.refCon);
}

}  // namespace

// A UPP is the plain function pointer here, so nothing is allocated and disposing has nothing to
// free.
TSMTEPreUpdateUPP NewTSMTEPreUpdateUPP(TSMTEPreUpdateProcPtr proc) { return proc; }
TSMTEPostUpdateUPP NewTSMTEPostUpdateUPP(TSMTEPostUpdateProcPtr proc) { return proc; }
void DisposeTSMTEPreUpdateUPP(TSMTEPreUpdateUPP) {}
void DisposeTSMTEPostUpdateUPP(TSMTEPostUpdateUPP) {}

OSErr NewTSMDocument(SInt16 numOfInterface, InterfaceTypeList supportedInterfaceTypes,
                     TSMDocumentID* idocID, intptr_t refCon) {
  if (!idocID) return paramErr;
  *idocID = nullptr;
  OSType type = 0;
  for (SInt16 i = 0; supportedInterfaceTypes && i < numOfInterface && !type; ++i)
    if (supportedInterfaceTypes[i] == kTSMTEInterfaceType ||
        supportedInterfaceTypes[i] == kUnicodeDocument)
      type = supportedInterfaceTypes[i];
  if (!type) return tsmUnsupportedTypeErr;
  // Tested after the arguments, so a call rejected for those does not use up a planned failure.
  if (gFailingDocuments > 0) {
    --gFailingDocuments;
    return memFullErr;
  }
  auto* doc = new OpaqueTSMDocumentID;
  doc->type = type;
  doc->refCon = refCon;
  if (type == kTSMTEInterfaceType && refCon != 0)
    *reinterpret_cast<TSMTERecHandle*>(refCon) = &doc->recordPtr;
  Documents().push_back(doc);
  *idocID = doc;
  return noErr;
}

OSErr DeleteTSMDocument(TSMDocumentID idocID) {
  if (!Known(idocID)) return tsmInvalidDocIDErr;
  // Must come before the erase: deactivation refuses an id that is not listed, and gActive would
  // be left dangling.
  if (gActive == idocID) (void)DeactivateTSMDocument(idocID);
  auto& all = Documents();
  all.erase(std::find(all.begin(), all.end(), idocID));
  delete idocID;
  return noErr;
}

OSErr ActivateTSMDocument(TSMDocumentID idocID) {
  if (!Known(idocID)) return tsmInvalidDocIDErr;
  // Activating the document that is already active leaves its pending input alone.
  if (gActive && gActive != idocID) (void)DeactivateTSMDocument(gActive);
  gActive = idocID;
  return noErr;
}

OSErr DeactivateTSMDocument(TSMDocumentID idocID) {
  if (!Known(idocID)) return tsmInvalidDocIDErr;
  if (gActive != idocID) return tsmDocNotActiveErr;
  (void)FixTSMDocument(idocID);
  // Cleared after the fix, so the hooks still see this document as active.
  gActive = nullptr;
  return noErr;
}

OSErr FixTSMDocument(TSMDocumentID idocID) {
  if (!Known(idocID)) return tsmInvalidDocIDErr;
  if (idocID->pendingEnd <= idocID->pendingStart) return noErr;
  TEHandle te = RecordText(idocID);
  const SInt32 start = idocID->pendingStart, end = idocID->pendingEnd;
  // Cleared before the hooks run, so a hook that fixes again finds nothing pending. For [6, 9) the
  // post-update hook gets fixLen 3, area 0, 0 and pinned range 6 to 9.
  idocID->pendingStart = idocID->pendingEnd = 0;
  const TSMTERec& rec = idocID->record;
  if (!te) return noErr;
  if (rec.preUpdateProc) rec.preUpdateProc(te, rec.refCon);
  if (rec.postUpdateProc) rec.postUpdateProc(te, end - start, 0, 0, start, end, rec.refCon);
  return noErr;
}

OSErr UseInputWindow(TSMDocumentID idocID, bool useWindow) {
  if (!Known(idocID)) return tsmInvalidDocIDErr;
  idocID->useInputWindow = useWindow;
  return noErr;
}

TSMDocumentID TSMGetActiveDocument() { return gActive; }

TSMTERecHandle GetTSMTERecHandle(TSMDocumentID idocID) {
  if (!Known(idocID) || idocID->type != kTSMTEInterfaceType) return nullptr;
  return &idocID->recordPtr;
}

namespace platform::sim {

OSErr PostInlineInput(const void* bytes, SInt32 length, SInt32 fixedLength) {
  // Null bytes with length 0 are accepted; that just deletes the pending area or selection.
  if (!gActive || !RecordText(gActive) || length < 0 || (!bytes && length > 0)) return paramErr;
  UpdateInput(gActive, static_cast<const UInt8*>(bytes), length, fixedLength);
  return noErr;
}

void GetPendingInput(TSMDocumentID idocID, SInt32* start, SInt32* end) {
  *start = *end = 0;
  if (!Known(idocID)) return;
  *start = idocID->pendingStart;
  *end = idocID->pendingEnd;
}

bool UsesInputWindow(TSMDocumentID idocID) { return Known(idocID) && idocID->useInputWindow; }

SInt32 TSMDocumentCount() { return SInt32(Documents().size()); }

// Replaces any count still left; 0 turns the failures off.
void FailNextTSMDocuments(SInt32 count) { gFailingDocuments = count; }

// Frees documents directly, without fixing them, so no hooks run; ids and record handles held by
// callers become invalid.
void ResetTextServices() {
  gActive = nullptr;
  gFailingDocuments = 0;
  for (TSMDocumentID doc : Documents()) delete doc;
  Documents().clear();
}

}  // namespace platform::sim
