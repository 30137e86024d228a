#include "forms/entry/ui/FormDialogResponder.h"

#include "forms/entry/ui/InputFormContext.h"

namespace forms {

std::vector<Handle> FormWindowActionButtons(saisierec*) { return {}; }

platform::Question FormWindowQuestion(saisierec*, bool destroysData) {
  platform::Question question;
  question.kind = platform::QuestionKind::kModalDialog;
  question.destroysData = destroysData;
  return question;
}

void PostFormWindowAnswer(saisierec*, const platform::Question&, const platform::Answer&) {}

bool AnswerWaitingFormWindow(saisierec* context, SInt32* answersInARow, bool) {
  context->closeRequested = 1;
  context->cancelled = 1;
  ++*answersInARow;
  return false;
}

}  // namespace forms
