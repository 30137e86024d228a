/* The parameter block and the records as a C compiler lays them out, for
   the test that compares them with the C++ view: plug-ins are built in C. */
#include <stddef.h>

#include "framework/system/HostCallback.h"

/* The entries carry no labels, so a value is known only by its place: an entry added, moved or
   removed here needs the same change in the list it is compared with. Each record starts with its
   size, which catches a change behind the last member listed, where no offset would move. A const
   array at file scope is visible to other units in C, unlike in C++, so this one can be linked
   from the C++ test. */
const size_t kHostBlockLayoutFromC[] = {
    sizeof(HostParamBlock),
    offsetof(HostParamBlock, tableNumber),
    offsetof(HostParamBlock, fieldNumber),
    offsetof(HostParamBlock, position),
    offsetof(HostParamBlock, byte8),
    offsetof(HostParamBlock, byte9),
    offsetof(HostParamBlock, text),
    offsetof(HostParamBlock, digest),
    offsetof(HostParamBlock, int64.value),
    offsetof(HostParamBlock, handleOrPtr),
    offsetof(HostParamBlock, error),
    offsetof(HostParamBlock, longs),
    offsetof(HostParamBlock, longAddresses),
    offsetof(HostParamBlock, real),
    offsetof(HostParamBlock, real.tail.word),
    offsetof(HostParamBlock, short1),
    offsetof(HostParamBlock, short2),
    offsetof(HostParamBlock, short3),
    offsetof(HostParamBlock, pair),
    offsetof(HostParamBlock, date.year),
    offsetof(HostParamBlock, pointer),
    offsetof(HostParamBlock, shortArgument),
    offsetof(HostParamBlock, text2),
    offsetof(HostParamBlock, textLength),
    offsetof(HostParamBlock, textPointer),
    offsetof(HostParamBlock, byteArgument3),
    offsetof(HostParamBlock, internalCall),
    offsetof(HostParamBlock, lineCount),
    offsetof(HostParamBlock, lines),
    offsetof(HostParamBlock, hostPrivate),
    sizeof(HostStartRecord),
    offsetof(HostStartRecord, hostEntry),
    offsetof(HostStartRecord, reply),
    sizeof(HostProcessRecord),
    offsetof(HostProcessRecord, tag),
    offsetof(HostProcessRecord, processNumber),
    sizeof(HostTextArea),
    offsetof(HostTextArea, text),
    sizeof(HostValueImage),
    offsetof(HostValueImage, string),
    offsetof(HostValueImage, declaredLength),
    offsetof(HostValueImage, real),
    offsetof(HostValueImage, integer),
    offsetof(HostValueImage, longint),
    offsetof(HostValueImage, boolean),
    offsetof(HostValueImage, date),
    offsetof(HostValueImage, int64),
    offsetof(HostValueImage, size),
    offsetof(HostValueImage, handle),
    offsetof(HostValueImage, array.count),
    offsetof(HostValueImage, array.storage),
    offsetof(HostValueImage, array.current),
    offsetof(HostValueImage, pending),
};
/* The array's length is known only in this unit, so the count is worked out here from its size and
   follows the list when entries are added. */
const size_t kHostBlockLayoutFromCCount = sizeof kHostBlockLayoutFromC / sizeof(size_t);

/* The C converters, for the test that holds them to the C++ ones. */
void HostDoubleToX80FromC(double value, extended80* out) { dtox80(&value, out); }
/* Going from double to 80 bits and back loses nothing, as the wider format has 64 significant bits
   against 53; an arbitrary 80-bit value may be rounded here. */
double HostX80ToDoubleFromC(const extended80* value) { return x80tod(value); }
