// VSystem's text input: the framework's own text-input document is switched
// on for fields that take typed text and off again, without disturbing a
// document that some other part of the program made active.

#include "framework/system/VSystem.h"
#include "framework/system/VTSMTEDoc.h"

VTSMTEDoc* VSystem::GetTextInputDocument() {
  if (!fTextInputDoc) fTextInputDoc = new VTSMTEDoc(false);
  return fTextInputDoc;
}

void VSystem::ActivateTextInput(bool force) {
  VTSMTEDoc* doc = GetTextInputDocument();
  if (!force && (VTSMTEDoc::IsAnyDocumentActive() || doc->IsActive())) return;
  doc->Activate();
}

void VSystem::DeactivateTextInput(bool force) {
  VTSMTEDoc* doc = GetTextInputDocument();
  if (force || !doc->IsActive()) doc->Deactivate();
}
