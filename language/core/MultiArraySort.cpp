#include "language/core/MultiArraySort.h"

OSErr QSortMultiArray::Sort(MultiArraySortRequest*) { return noErr; }
QSortMultiArray::QSortMultiArray(MultiArraySortRequest* request) : fRequest(request) {}
QSortMultiArray::~QSortMultiArray() = default;
void SortArrayValue(LangValue*, bool) {}
