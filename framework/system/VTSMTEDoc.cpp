#include "framework/system/VTSMTEDoc.h"

namespace {
const VTSMTEDoc* gActiveDocument = nullptr;
}  // namespace

VTSMTEDoc::~VTSMTEDoc() {
  if (gActiveDocument == this) gActiveDocument = nullptr;
}

void VTSMTEDoc::Activate() { gActiveDocument = this; }

void VTSMTEDoc::Deactivate() {
  if (gActiveDocument == this) gActiveDocument = nullptr;
}

bool VTSMTEDoc::IsActive() const { return gActiveDocument == this; }

bool VTSMTEDoc::AnyDocumentActive() { return gActiveDocument != nullptr; }
