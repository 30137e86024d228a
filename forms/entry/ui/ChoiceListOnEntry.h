// The choice list a text object offers when it is entered from the
// keyboard or by a program: the choice dialog runs over the object's list
// and the chosen item becomes the object's entered text, checked as typed
// text is.
#pragma once

#include "platform/MacTypes.h"

namespace forms {

class saisierec;

// Runs the choice dialog over list `listId` (-1: nothing) for the context's
// focused object; a chosen item becomes that object's text when it is an
// enterable control with a text editor, and the entry is then checked: the
// object stays modified when the check refused it. True when an item was
// chosen.
bool PickChoiceListItem(SInt16 listId, saisierec* context);

}  // namespace forms
