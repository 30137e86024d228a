// The Responder: the one answerer for everything that would wait for a
// person. Alerts, modal dialogs, file dialogs, pickers, menu and control
// tracking all put their question here instead of waiting; nothing in the
// server ever blocks on a human.
//
// Two modes:
// - Policy (the daemon, and the default): alerts and dialogs take their
//   default item unless that item destroys data, then their cancel item;
//   file dialogs and pickers cancel (userCanceledErr); menus and tracking
//   choose nothing.
// - Script (tests): a queue of expected questions, each with its answer. A
//   question that does not match the head of the queue is unexpected: it is
//   answered by the policy (so the code under test still ends) and recorded
//   with its texts, which ResponderTestSupport.h turns into a test failure.
//
// Every question and its answer go to the log, whichever mode answered.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/MacTypes.h"

namespace platform {

enum class QuestionKind : UInt8 {
  kAlert,        // an alert or confirmation; the answer is a button's item
  kModalDialog,  // ModalDialog; the answer is the item hit
  kFileDialog,   // open, save or choose a folder; the answer is a path
  kPicker,       // a colour or other picker; the answer is a value
  kMenu,         // menu selection; the answer is menu << 16 | item, or 0
  kTracking,     // control tracking, drags, mouse-down loops; a part code or 0
};

struct Question {
  QuestionKind kind = QuestionKind::kAlert;
  // A word for the log saying what kind of alert it is ("alert",
  // "confirm", "note"); empty: the kind's own name.
  std::string label;
  // What asks: a form's name, "DLOG 999", the name of a file dialog call.
  std::string source;
  // The texts the person would read, Mac Roman.
  std::vector<std::string> texts;
  // The texts come from the database (a method line, its names): the log
  // writes them through LogTextFromStructure. Left false where a text is
  // UTF-8 already (a path), so that it is never converted twice.
  bool textsFromStructure = false;
  // Alerts and dialogs: the item of the default button, and of the cancel
  // button (0 when there is none).
  SInt32 defaultItem = 1;
  SInt32 cancelItem = 0;
  // The default button destroys data (deletes, replaces, discards).
  bool destroysData = false;
};

struct Answer {
  OSErr result = noErr;  // userCanceledErr when the question was cancelled
  SInt32 item = 0;       // the item chosen; for menus menu << 16 | item; a picker's value
  std::string text;      // the path a file dialog chose, a text typed
};

// Asks the current Responder. Never waits.
Answer Ask(const Question& question);
// What the daemon policy answers to the question.
Answer PolicyAnswer(const Question& question);
// The answer that takes an alert's or dialog's item.
inline Answer ItemAnswer(SInt32 item) { return Answer{noErr, item, {}}; }
inline Answer CancelAnswer() { return Answer{userCanceledErr, 0, {}}; }
// Whether the answer took the question's cancel route.
bool IsCancelAnswer(const Question& question, const Answer& answer);

}  // namespace platform

namespace platform::sim {

// Switches to the script mode with an empty queue, forgetting earlier
// unexpected and asked questions.
void BeginResponderScript();
// Back to the policy; the queue and the unexpected list are cleared.
void EndResponderScript();
bool ResponderScriptActive();
// Queues an expected question: of `kind`, whose source or one of whose texts
// contains `match` (an empty match takes any question of the kind), answered
// with `answer`.
void ExpectQuestion(QuestionKind kind, std::string match, Answer answer);
// The same, answered by calling `answer` with the question when it is asked:
// a test can look at the screen while the question is up (the dialog still
// drawn) and then answer. The call may ask further questions.
using AnswerCall = std::function<Answer(const Question&)>;
void ExpectQuestionCall(QuestionKind kind, std::string match, AnswerCall answer);
// Expected questions not asked yet.
size_t PendingQuestions();
// Each unexpected question as a line with its kind, source and texts;
// emptied by the call.
std::vector<std::string> TakeUnexpectedQuestions();
// The questions asked since the last call (the latest 64), answered by
// either mode.
std::vector<Question> TakeAskedQuestions();

}  // namespace platform::sim
