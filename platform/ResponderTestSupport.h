// For tests: a scripted Responder for the life of a scope. Questions are
// expected in order with their answers; at the end of the scope every
// unexpected question (with its texts) and every expected one that was never
// asked fails the running test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/Responder.h"

namespace platform::test {

class ScriptedResponder {
 public:
  ScriptedResponder() { sim::BeginResponderScript(); }
  ~ScriptedResponder() {
    Check();
    sim::EndResponderScript();
  }
  ScriptedResponder(const ScriptedResponder&) = delete;
  ScriptedResponder& operator=(const ScriptedResponder&) = delete;

  ScriptedResponder& Expect(QuestionKind kind, std::string match, Answer answer) {
    sim::ExpectQuestion(kind, std::move(match), std::move(answer));
    return *this;
  }
  // Expects the question and, when it is asked, calls `look` with it (the
  // dialog still up, so the call can look at the screen), then answers as
  // the daemon would.
  ScriptedResponder& ExpectThenCall(QuestionKind kind, std::string match,
                                    std::function<void(const Question&)> look) {
    sim::ExpectQuestionCall(kind, std::move(match), [look = std::move(look)](const Question& q) {
      look(q);
      return PolicyAnswer(q);
    });
    return *this;
  }
  // Fails the test for what went wrong so far and starts clean.
  void Check() {
    for (const std::string& line : sim::TakeUnexpectedQuestions()) ADD_FAILURE() << line;
    if (sim::PendingQuestions() != 0) {
      ADD_FAILURE() << sim::PendingQuestions() << " expected question(s) never asked";
      sim::BeginResponderScript();
    }
  }
};

}  // namespace platform::test
