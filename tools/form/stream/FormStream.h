// A form text written as a layout chunk stream (docs/formats/form-text.md,
// `format stream`; docs/formats/layout-stream.md). The program itself never
// writes a whole form as a stream; the sample's generator does, so the
// tests have stream forms in both byte orders that hold the same objects as
// a compact form of the same text.
//
// The objects are not written from the text directly: the compact bytes of
// WriteCompactForm are read into layout objects (LayoutEditor, which reads
// the compact format), and each object writes its own chunks. A stream form
// and a compact form of one text therefore give equal run-time records.
#pragma once

#include <string>
#include <vector>

#include "platform/MacTypes.h"
#include "tools/form/FormText.h"

namespace toolsform {

// The stream version the writer stamps (Vers): the newest the readers
// know, so no older-version fix-up runs on the objects.
inline constexpr SInt16 kWrittenStreamVersion = 3;

// The bytes of `form` (numbers filled in, as for WriteCompactForm) as a
// layout chunk stream: 'FORM' ... 'LAYO', or with `form.swapped` the same
// least significant byte first ('MROF'). The form-level chunks give the
// form record the compact reader makes: Vers, a FLAG of the compact form's
// event mask (0x1EBD3FFF), sizes 0 to 32767 and the automatic size (-1),
// PAG#, then page 0 (empty) and pages 1 to n each ended by PAGE. False with
// `*error` when an object cannot be read back or written, for a subform
// (its compact item is read at other offsets by the layout object), and
// for a list box unless the list box makers are installed and the
// framework started (its layout object writes it through its grid view;
// forms/listbox/layout/ui/VLayoutGrid.h, installed by q7sample).
bool WriteStreamForm(const FormText& form, std::vector<UInt8>* out, std::string* error);

}  // namespace toolsform
