/*
 * Wraps one text services document and keeps a program-wide record of the instance activated last.
 * Activate sets that record; Deactivate and the destructor clear it only when it names this
 * instance, so an older instance cannot wipe out a newer one's entry. A null fDocument marks a
 * failed creation and turns Activate and Deactivate into no-ops.
 */
#include "framework/system/VTSMTEDoc.h"

namespace {
VTSMTEDoc* gActiveInstance = nullptr;
}  // namespace

VTSMTEDoc::VTSMTEDoc(bool useInputWindow) : fUseInputWindow(useInputWindow ? 1 : 0) {
  const OSType types[] = {kUnicodeDocument};
  if (NewTSMDocument(1, types, &fDocument, 0) != noErr) fDocument = nullptr;
}

VTSMTEDoc::~VTSMTEDoc() {
  if (fDocument) (void)DeleteTSMDocument(fDocument);
  if (gActiveInstance == this) gActiveInstance = nullptr;
}

void VTSMTEDoc::Activate() {
  if (!fDocument) return;
  (void)ActivateTSMDocument(fDocument);
  (void)UseInputWindow(fDocument, fUseInputWindow != 0);
  gActiveInstance = this;
}

void VTSMTEDoc::Deactivate() {
  if (!fDocument) return;
  (void)FixTSMDocument(fDocument);
  (void)DeactivateTSMDocument(fDocument);
  // Another instance activated since stays the active one.
  if (gActiveInstance == this) gActiveInstance = nullptr;
}

bool VTSMTEDoc::IsActive() const { return fDocument && TSMGetActiveDocument() == fDocument; }

bool VTSMTEDoc::IsAnyDocumentActive() { return TSMGetActiveDocument() != nullptr; }

VTSMTEDoc* VTSMTEDoc::GetActiveInstance() { return gActiveInstance; }
