#include "language/core/ResetForTests.h"

#include "language/core/LangValue.h"

namespace language {

void ResetForTests() { LangHooks() = LanguageHooks{}; }

}  // namespace language
