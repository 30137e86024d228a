// What a person would do in a form window that waits for them. A form
// window whose loop finds no event for it after its idle pass (the table
// form run as a dialog, the form dialog toolkit's modal step) asks the
// Responder once: a modal-dialog question whose source is the form's name,
// whose texts are the titles of its action buttons in Tab order (item n is
// the nth button) followed by the texts the window shows, with the default
// button as the default item and the first cancel button as the cancel
// item. The answer then becomes input through platform::sim, so that the
// code a person's typing and clicking would run is what runs: a text is
// typed into the focused object as key events, the chosen button is
// clicked with a mouse path at its centre, and a cancel answer posts the
// cancel key. A window still open after kFormWindowAnswerLimit answers in a
// row is ended as cancelled: the policy answers alike each time, so
// without that end a refused accept would loop for ever.
//
// One function serves every such loop; the loops keep the count of answers
// for their window.
#pragma once

#include <vector>

#include "platform/MacTypes.h"
#include "platform/Responder.h"

namespace forms {

class saisierec;

// Answers a waiting form window gets before it is ended as cancelled.
inline constexpr SInt32 kFormWindowAnswerLimit = 3;

// The action buttons of the window's page 0 and current page (the objects
// IsActionButtonKind accepts), in Tab order: question item n is entry n - 1.
std::vector<Handle> FormWindowActionButtons(saisierec* context);

// The question the window asks: kModalDialog, source the form's name, texts
// the buttons' titles then the window's static texts, default item the
// default button (display kind 28, else the first button with action 2),
// cancel item the first with action 1 (0 when none), `destroysData` as the
// caller marks it.
platform::Question FormWindowQuestion(saisierec* context, bool destroysData);

// Turns an answer to FormWindowQuestion into input for the window: its text
// typed into the focused enterable object, then the button of its item
// clicked (a mouse-down at the button's centre and a mouse path the
// tracking follows; the cancel button's item clicks that button); a
// cancelled answer, or an item that names no button, posts the cancel key
// instead.
void PostFormWindowAnswer(saisierec* context, const platform::Question& question,
                          const platform::Answer& answer);

// The waiting step of a loop: with *answersInARow below the limit, asks
// the question, posts the answer and counts it (true). At the limit the
// window is ended as cancelled instead, logged: the cancel key is given to
// the window's handler, and when that leaves it open its closeRequested
// and cancelled are set (false).
// `asked`, when given, is the question asked instead of the window's own
// (its items still name the window's buttons in Tab order).
bool AnswerWaitingFormWindow(saisierec* context, SInt32* answersInARow, bool destroysData,
                             const platform::Question* asked = nullptr);

}  // namespace forms
