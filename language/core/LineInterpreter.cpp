#include "language/core/LineInterpreter.h"

namespace language {

void RunInterpretedMethod(MethodFrame* frame, SInt16 methodId, Handle code, SInt16 lineCount) {
  (void)frame;
  (void)methodId;
  (void)code;
  (void)lineCount;
}

void EvaluateForPart(LangValue* workValue, MethodRunState* run) {
  (void)workValue;
  (void)run;
}

}  // namespace language
