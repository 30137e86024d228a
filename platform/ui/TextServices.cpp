/*
 * Answers the text services calls as a system in which no document can ever be created.
 * NewTSMDocument always refuses, so calls that take a document ID report it invalid, and the
 * queries return null, zero or false. No state is kept, so there is nothing to reset.
 */
#include "platform/ui/TextServices.h"

// The UPP is the procedure pointer itself, so disposing one frees nothing.
TSMTEPreUpdateUPP NewTSMTEPreUpdateUPP(TSMTEPreUpdateProcPtr proc) { return proc; }
TSMTEPostUpdateUPP NewTSMTEPostUpdateUPP(TSMTEPostUpdateProcPtr proc) { return proc; }
void DisposeTSMTEPreUpdateUPP(TSMTEPreUpdateUPP) {}
void DisposeTSMTEPostUpdateUPP(TSMTEPostUpdateUPP) {}
OSErr NewTSMDocument(SInt16, InterfaceTypeList, TSMDocumentID* idocID, intptr_t) {
  // Cleared even though the call fails, so callers never keep a stale ID.
  if (idocID) *idocID = nullptr;
  return tsmUnsupportedTypeErr;
}
OSErr DeleteTSMDocument(TSMDocumentID) { return tsmInvalidDocIDErr; }
OSErr ActivateTSMDocument(TSMDocumentID) { return tsmInvalidDocIDErr; }
OSErr DeactivateTSMDocument(TSMDocumentID) { return tsmInvalidDocIDErr; }
OSErr FixTSMDocument(TSMDocumentID) { return tsmInvalidDocIDErr; }
OSErr UseInputWindow(TSMDocumentID, bool) { return tsmInvalidDocIDErr; }
TSMDocumentID TSMGetActiveDocument() { return nullptr; }
TSMTERecHandle GetTSMTERecHandle(TSMDocumentID) { return nullptr; }

namespace platform::sim {
OSErr PostInlineInput(const void*, SInt32, SInt32) { return paramErr; }
// Reports an empty range; both pointers must be non-null.
void GetPendingInput(TSMDocumentID, SInt32* start, SInt32* end) { *start = *end = 0; }
bool UsesInputWindow(TSMDocumentID) { return false; }
SInt32 TSMDocumentCount() { return 0; }
void ResetTextServices() {}
}  // namespace platform::sim
