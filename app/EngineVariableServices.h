// Connects the engine's calls that read or write the language's variables
// and arrays: the count a query sends to a variable, the variables a query by
// values compares fields with, the distinct values of a field put in an
// array, and the variables the report accumulators add up.
#pragma once

#include <string>
#include <vector>

#include "engine/index/sort/FieldKey.h"
#include "language/core/LangValue.h"
#include "platform/MacTypes.h"

namespace app {

// What is installed, each usable by itself.
//
// The count of a query whose destination is a variable: the query
// destination's variable (EngineProcessGlobals::queryDestinationVariable)
// points to a VariableRef (language/core/VariableRef.h) that whoever set the
// destination keeps alive. A longint variable stays a longint, anything else
// becomes a real.
void QueryCountIntoVariable(void* variable, SInt32 count);
// Makes *array (a LangValue the caller owns; what it held is released) the
// array of the values in their order: a text array for alpha and text
// fields (a string array stays one, with its element size), a real array for
// reals and 8-byte integers unless the value is an integer or longint array,
// an integer array for integers unless real or longint, a longint array for
// longints and times unless real or integer, a date array, a boolean array.
// 0; 61 under a code runner when the value is declared as another kind (it
// is left as it was); 62 when memory runs out (likewise).
SInt16 DistinctValuesIntoArray(void* array, UInt8 fieldType, const std::vector<FieldKey>& values);
// The value of the process variable `name` when it holds a number (real,
// integer, longint, time, 8-byte integer); false otherwise.
bool ReportVariableValue(const std::string& name, double* value);

void InstallEngineVariableServices();
// Empties what InstallEngineVariableServices filled.
void RemoveEngineVariableServices();

}  // namespace app
