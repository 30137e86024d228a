// The colour picker a dialog opens for a colour of the user's own. Nobody
// may be waited for, so the picker is a question to the Responder: a test
// scripts the colour chosen, the daemon's policy cancels it.
#pragma once

#include "platform/MacTypes.h"

// The prompt of the picker: 'STR#' 9001 item 1.
constexpr SInt16 kColorPickerPromptList = 9001;

// Asks for a colour starting from *packedColor (0x00BBGGRR). True with
// *packedColor the colour chosen (the answer's value, its low 24 bits) when
// the person confirms; false and *packedColor unchanged when the picker is
// cancelled. pickerContext is the caller's and is not read.
bool ChooseColorDialog(void* pickerContext, SInt32* packedColor);
