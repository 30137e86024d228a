#include "language/core/ResetForTests.h"

#include "language/core/LangValue.h"
#include "language/core/MethodFrame.h"

namespace language {

void ResetForTests() {
  LangHooks() = LanguageHooks{};
  MethodCalls() = MethodCallGlobals{};
}

}  // namespace language
