// A scripted host for tests: the framework's host callback replaced by a
// script that says, selector by selector, how the host answers. Every call is
// recorded with a copy of the block as the caller handed it and as the
// answer left it, so a test reads back exactly which fields a caller set.
// A selector the script does not name fails the test, showing the call, and
// answers -1 (unknown selector) so that the code under test still ends.
//
// Made after the framework started (its start-up calls go to the callback
// it was started with): the constructor puts itself in place of that
// callback and the destructor puts it back. Selectors the framework's own
// machinery calls meanwhile can be handed to the previous callback with
// Forward. Tests that run against the application's real entry point
// construct it with kNotInstalled and register ServiceFor(selector) for each
// of ScriptedSelectors() with the entry point's SetHostSelector.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/HostCallback.h"

namespace hosttest {

// One call as the host saw it.
struct HostCall {
  SInt32 selector = 0;    // the magnitude
  bool internal = false;  // passed negated (the program's own call)
  HostParamBlock in;      // the block as the caller handed it
  HostParamBlock out;     // the block as the answer left it

  // The variable or object name (see HostBlockName).
  std::string Name() const { return HostBlockName(&in); }
  // The name area read as a length-prefixed string (a title at opening).
  std::string PName() const { return Pascal(in.name, sizeof in.name); }
  // The text area as a zero-terminated string (a form name) and as a
  // length-prefixed text.
  std::string CText() const {
    const char* t = reinterpret_cast<const char*>(in.text);
    return std::string(t, strnlen(t, sizeof in.text));
  }
  std::string PText() const { return Pascal(in.text, sizeof in.text); }

  // One line for failure messages: the selector and every field that is set.
  std::string Describe() const {
    std::string s = "selector " + std::to_string(internal ? -selector : selector);
    const auto add = [&s](const char* field, long long value) {
      if (value != 0) s += std::string(" ") + field + "=" + std::to_string(value);
    };
    add("byte8", in.byte8);
    add("byte9", in.byte9);
    if (in.text[0] != 0) s += " text=\"" + CText() + "\"";
    if (!Name().empty()) s += " name=\"" + Name() + "\"";
    add("handle", static_cast<long long>(reinterpret_cast<intptr_t>(in.handleOrPtr)));
    for (int i = 0; i < 4; ++i) {
      const std::string n = std::to_string(i);
      add(("longs[" + n + "]").c_str(), in.longs[i]);
      add(("longAddresses[" + n + "]").c_str(),
          static_cast<long long>(reinterpret_cast<intptr_t>(in.longAddresses[i])));
    }
    add("pointer", static_cast<long long>(in.pointer));
    add("shortArgument", in.shortArgument);
    add("lineCount", in.lineCount);
    return s;
  }

  static std::string Pascal(const unsigned char* bytes, size_t size) {
    const size_t n = bytes[0] < size ? bytes[0] : size - 1;
    return std::string(reinterpret_cast<const char*>(bytes + 1), n);
  }
};

using HostAnswer = std::function<void(HostParamBlock*)>;

class ScriptedHost {
 public:
  enum Installation { kInstalled, kNotInstalled };

  explicit ScriptedHost(Installation installation = kInstalled)
      : installed_(installation == kInstalled) {
    previous_ = Current();
    Current() = this;
    if (installed_) {
      savedCallback_ = HostHooks().hostCallback;
      HostHooks().hostCallback = &ScriptedHost::Callback;
    }
  }
  ~ScriptedHost() {
    if (installed_) HostHooks().hostCallback = savedCallback_;
    Current() = previous_;
  }
  ScriptedHost(const ScriptedHost&) = delete;
  ScriptedHost& operator=(const ScriptedHost&) = delete;

  // Answers every call of the selector (given positive) from now on. An
  // empty answer accepts the call: error 0 and nothing written.
  ScriptedHost& On(SInt32 selector, HostAnswer answer = {}) {
    Entry& e = entries_[Magnitude(selector)];
    e.standing = std::move(answer);
    e.hasStanding = true;
    return *this;
  }
  // Answers the next call of the selector only; queued answers come before
  // the standing one, in the order given.
  ScriptedHost& Once(SInt32 selector, HostAnswer answer = {}) {
    entries_[Magnitude(selector)].queued.push_back(std::move(answer));
    return *this;
  }
  // Hands the selector to the callback installed before this host.
  ScriptedHost& Forward(SInt32 selector) {
    return On(selector, [this, selector](HostParamBlock* block) {
      if (savedCallback_ == nullptr) {
        block->error = -1;
        return;
      }
      savedCallback_(block->internalCall ? -Magnitude(selector) : Magnitude(selector), block);
    });
  }
  // Answers "unknown selector" (-1), as a host that serves nothing there.
  ScriptedHost& Unknown(SInt32 selector) {
    return On(selector, [](HostParamBlock* block) { block->error = -1; });
  }
  // Whether the script answers the selector.
  bool Scripts(SInt32 selector) const {
    const auto it = entries_.find(Magnitude(selector));
    return it != entries_.end() && (it->second.hasStanding || !it->second.queued.empty());
  }

  // Serves one call; the selector as passed (negative for an internal call).
  void Serve(SInt32 selector, HostParamBlock* block) {
    const SInt32 sel = Magnitude(selector);
    block->internalCall = selector < 0 ? 1 : 0;
    block->error = 0;
    const size_t index = calls_.size();
    calls_.push_back(HostCall{sel, selector < 0, *block, HostParamBlock{}});
    HostAnswer answer;
    bool answered = false;
    if (auto it = entries_.find(sel); it != entries_.end()) {
      Entry& e = it->second;
      if (!e.queued.empty()) {
        answer = std::move(e.queued.front());
        e.queued.pop_front();
        answered = true;
      } else if (e.hasStanding) {
        answer = e.standing;
        answered = true;
      }
    }
    if (!answered) {
      const std::string line = calls_[index].Describe();
      unexpected_.push_back(line);
      if (failOnUnexpected_) ADD_FAILURE() << "the host was not scripted for: " << line;
      block->error = -1;
    } else if (answer) {
      answer(block);
    }
    calls_[index].out = *block;
  }

  // The entry point's service for one selector: serves it through this
  // script with the sign the entry point saw.
  HostAnswer ServiceFor(SInt32 selector) {
    const SInt32 sel = Magnitude(selector);
    return [this, sel](HostParamBlock* block) { Serve(block->internalCall ? -sel : sel, block); };
  }
  // Every selector the script names, positive and in order.
  std::vector<SInt32> ScriptedSelectors() const {
    std::vector<SInt32> out;
    for (const auto& [sel, e] : entries_) out.push_back(sel);
    return out;
  }

  const std::vector<HostCall>& Calls() const { return calls_; }
  std::vector<const HostCall*> CallsOf(SInt32 selector) const {
    std::vector<const HostCall*> out;
    for (const HostCall& c : calls_)
      if (c.selector == Magnitude(selector)) out.push_back(&c);
    return out;
  }
  // The last call of the selector; fails the test (and answers an empty
  // call) when there was none.
  const HostCall& Last(SInt32 selector) const {
    for (auto it = calls_.rbegin(); it != calls_.rend(); ++it)
      if (it->selector == Magnitude(selector)) return *it;
    ADD_FAILURE() << "no call of selector " << selector;
    static const HostCall none{};
    return none;
  }
  size_t Count(SInt32 selector) const { return CallsOf(selector).size(); }
  // The selectors called, positive, in order; optionally leaving out some
  // (page reads, batches) to compare the sequence that matters.
  std::vector<SInt32> Selectors(std::initializer_list<SInt32> without = {}) const {
    std::vector<SInt32> out;
    for (const HostCall& c : calls_) {
      bool skip = false;
      for (SInt32 w : without) skip = skip || c.selector == Magnitude(w);
      if (!skip) out.push_back(c.selector);
    }
    return out;
  }
  void ClearCalls() { calls_.clear(); }

  // Calls nobody scripted, described; a test that means to meet one turns
  // the failure off and reads them here.
  const std::vector<std::string>& Unexpected() const { return unexpected_; }
  void SetFailOnUnexpected(bool fail) { failOnUnexpected_ = fail; }

  // The host the callback serves (the last one made and not yet gone).
  static ScriptedHost*& Current() {
    static ScriptedHost* current = nullptr;
    return current;
  }
  static void Callback(SInt32 selector, HostParamBlock* block) {
    if (Current() == nullptr) {
      block->error = -1;
      return;
    }
    Current()->Serve(selector, block);
  }

  static SInt32 Magnitude(SInt32 selector) { return selector < 0 ? -selector : selector; }

 private:
  struct Entry {
    HostAnswer standing;
    bool hasStanding = false;
    std::deque<HostAnswer> queued;
  };

  bool installed_;
  bool failOnUnexpected_ = true;
  HostCallbackProc savedCallback_ = nullptr;
  ScriptedHost* previous_ = nullptr;
  std::map<SInt32, Entry> entries_;
  std::vector<HostCall> calls_;
  std::vector<std::string> unexpected_;
};

}  // namespace hosttest
