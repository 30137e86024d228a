// The input context of a list form's own window.
#include "forms/entry/ui/InputListFormContext.h"

namespace forms {

saisierec_list::saisierec_list(TableStructure* table)
    : VFormContext(table, true), saisierec(table), VFormListContext(table) {}

saisierec_list::~saisierec_list() = default;

bool saisierec_list::AskParent() { return saisierec::AskParent() || VFormListContext::AskParent(); }

void saisierec_list::Scrolled(SInt32 dx, SInt32 dy, bool redrawNow) {
  VFormListContext::Scrolled(dx, dy, redrawNow);
}

bool saisierec_list::LoadRowRecord(SInt32, bool) { return false; }
bool saisierec_list::LoadNewRecord() { return false; }

}  // namespace forms
