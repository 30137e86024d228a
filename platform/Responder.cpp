/*
 * Answers alerts, dialogs, menus and similar questions in a process where nobody is there to
 * respond. Ask() records the question, takes the answer from the front of a scripted queue if that
 * entry fits and from PolicyAnswer() if not, then logs the outcome. The sim functions fill the
 * queue and read back what was asked, through one shared state. A script has to begin before its
 * expectations are added, and its unexpected questions have to be collected before it ends,
 * because beginning and ending both clear those lists.
 */
#include "platform/Responder.h"

#include <deque>

#include "platform/Log.h"

namespace platform {

namespace {

struct Expectation {
  QuestionKind kind;
  std::string match;
  Answer answer;
  sim::AnswerCall call;  // when set, answers instead of `answer`
};

constexpr size_t kAskedKept = 64;

struct ResponderState {
  bool script = false;
  std::deque<Expectation> queue;
  std::vector<std::string> unexpected;
  std::vector<Question> asked;
};

ResponderState& State() {
  static ResponderState state;
  return state;
}

const char* KindName(QuestionKind kind) {
  switch (kind) {
    case QuestionKind::kAlert: return "alert";
    case QuestionKind::kModalDialog: return "dialog";
    case QuestionKind::kFileDialog: return "file dialog";
    case QuestionKind::kPicker: return "picker";
    case QuestionKind::kMenu: return "menu";
    case QuestionKind::kTracking: return "tracking";
  }
  return "question";
}

std::string Texts(const Question& q) {
  std::string out;
  for (const std::string& t : q.texts) {
    if (!out.empty()) out += " / ";
    out += t;
  }
  return out;
}

// The kind must be equal, and the match must occur, case included, in the source or in one of the
// texts. An empty match accepts any question of that kind.
bool Matches(const Expectation& e, const Question& q) {
  if (e.kind != q.kind) return false;
  if (e.match.empty() || q.source.find(e.match) != std::string::npos) return true;
  for (const std::string& t : q.texts)
    if (t.find(e.match) != std::string::npos) return true;
  return false;
}

// Cancelling is tested first, because a cancel button would otherwise be logged as a plain item
// number.
std::string Describe(const Question& q, const Answer& a) {
  if (IsCancelAnswer(q, a)) return "cancelled";
  switch (q.kind) {
    case QuestionKind::kAlert:
      if (a.item == q.defaultItem) return q.cancelItem == 0 ? "OK" : "accepted";
      return "item " + std::to_string(a.item);
    case QuestionKind::kModalDialog: return "item " + std::to_string(a.item);
    case QuestionKind::kFileDialog: return "chose \"" + a.text + "\"";
    case QuestionKind::kPicker: return "value " + std::to_string(a.item);
    case QuestionKind::kMenu:
      if (a.item == 0) return "nothing";
      // The menu is in the upper 16 bits and the item in the lower: 0x00810003 gives "menu 129
      // item 3".
      return "menu " + std::to_string(a.item >> 16) + " item " + std::to_string(a.item & 0xFFFF);
    case QuestionKind::kTracking: return a.item == 0 ? "nothing" : "part " + std::to_string(a.item);
  }
  return "item " + std::to_string(a.item);
}

}  // namespace

bool IsCancelAnswer(const Question& question, const Answer& answer) {
  if (answer.result == userCanceledErr) return true;
  // A cancelItem of 0 means there is no cancel button. For the other kinds an item is a value or a
  // choice, so an equal number does not count as cancelling.
  return question.cancelItem != 0 && answer.item == question.cancelItem &&
         (question.kind == QuestionKind::kAlert || question.kind == QuestionKind::kModalDialog);
}

Answer PolicyAnswer(const Question& question) {
  switch (question.kind) {
    case QuestionKind::kAlert:
    case QuestionKind::kModalDialog:
      // A destructive default is never taken on nobody's behalf; without a
      // cancel button there is nothing safer to choose.
      if (question.destroysData && question.cancelItem != 0) return ItemAnswer(question.cancelItem);
      // With default 1 and cancel 2, a question that destroys data gets 2 above; the same question
      // with cancel 0 ends up here and gets 1.
      return ItemAnswer(question.defaultItem);
    case QuestionKind::kFileDialog:
    case QuestionKind::kPicker: return CancelAnswer();
    case QuestionKind::kMenu:
    case QuestionKind::kTracking: return ItemAnswer(0);
  }
  return CancelAnswer();
}

Answer Ask(const Question& question) {
  ResponderState& s = State();
  // Only the latest questions are kept: the daemon asks for as long as it runs.
  if (s.asked.size() >= kAskedKept) s.asked.erase(s.asked.begin());
  s.asked.push_back(question);
  Answer answer;
  const char* by = " (no one to answer)";
  // Only the front entry is compared. A question that does not fit goes to the policy and leaves
  // the entry waiting, so an extra question does not use up an expectation.
  if (s.script && !s.queue.empty() && Matches(s.queue.front(), question)) {
    // Taken off the queue before a call runs, since the call may ask again.
    Expectation expected = std::move(s.queue.front());
    s.queue.pop_front();
    answer = expected.call ? expected.call(question) : expected.answer;
    by = "";
  } else {
    if (s.script)
      s.unexpected.push_back(std::string("unexpected ") + KindName(question.kind) + " (" +
                             question.source + "): " + Texts(question));
    answer = PolicyAnswer(question);
  }
  const std::string label = question.label.empty() ? KindName(question.kind) : question.label;
  const std::string texts =
      question.textsFromStructure ? LogTextFromStructure(Texts(question)) : Texts(question);
  // Logged once the answer is known, so questions asked from inside a scripted call appear before
  // the outer one.
  Logf(LogLevel::kWarning, "%s (%s): %s -> %s%s", label.c_str(), question.source.c_str(),
       texts.c_str(), Describe(question, answer).c_str(), by);
  return answer;
}

}  // namespace platform

namespace platform::sim {

void BeginResponderScript() {
  ResponderState& s = State();
  s.script = true;
  s.queue.clear();
  s.unexpected.clear();
  // A script's questions are those asked while it runs.
  s.asked.clear();
}

// The asked list is kept, so it can still be taken after the script has ended.
void EndResponderScript() {
  ResponderState& s = State();
  s.script = false;
  s.queue.clear();
  s.unexpected.clear();
}

bool ResponderScriptActive() { return State().script; }

void ExpectQuestion(QuestionKind kind, std::string match, Answer answer) {
  // The empty call makes Ask() use the stored answer.
  State().queue.push_back(Expectation{kind, std::move(match), std::move(answer), {}});
}

void ExpectQuestionCall(QuestionKind kind, std::string match, AnswerCall answer) {
  State().queue.push_back(Expectation{kind, std::move(match), {}, std::move(answer)});
}

size_t PendingQuestions() { return State().queue.size(); }

std::vector<std::string> TakeUnexpectedQuestions() {
  std::vector<std::string> out;
  // The swap empties the stored list, so the next call returns only what has come in since.
  out.swap(State().unexpected);
  return out;
}

std::vector<Question> TakeAskedQuestions() {
  std::vector<Question> out;
  out.swap(State().asked);
  return out;
}

}  // namespace platform::sim
