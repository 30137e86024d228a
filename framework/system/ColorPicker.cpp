/*
 * Turns a colour choice into one question that carries the prompt, when there is one, and the
 * starting colour as text, then keeps the low 24 bits of the answer.
 */
#include "framework/system/ColorPicker.h"

#include <cstdio>
#include <string>

#include "framework/system/StringLists.h"
#include "platform/Responder.h"

bool ChooseColorDialog(void* /*pickerContext*/, SInt32* packedColor) {
  if (packedColor == nullptr) return false;
  Str255 prompt;
  GetIndStringText(prompt, kColorPickerPromptList, 1);
  platform::Question question;
  question.kind = platform::QuestionKind::kPicker;
  question.source = "ChooseColorDialog";
  char start[32];
  // The mask drops the top byte, so 0x7FC08040 is shown as "colour 0xC08040", 15 characters and
  // well within the buffer.
  std::snprintf(start, sizeof start, "colour 0x%06X", unsigned(UInt32(*packedColor) & 0xFFFFFF));
  // Without the framework's resources there is no prompt to show.
  if (prompt[0] != 0)
    question.texts.emplace_back(reinterpret_cast<const char*>(prompt + 1), prompt[0]);
  question.texts.emplace_back(start);
  const platform::Answer answer = platform::Ask(question);
  if (answer.result != noErr || platform::IsCancelAnswer(question, answer)) return false;
  *packedColor = SInt32(UInt32(answer.item) & 0xFFFFFF);
  return true;
}
