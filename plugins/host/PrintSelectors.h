// The print selectors: a plug-in or the chart module prints through the
// program's print set-up (the print record PrintingSession().defaultRecord,
// framework/system/PrintRecords.h). Printing is set up once start-up has
// made that record; before, or without it, each selector says it is not.
//
//   130  the printing objects: handleOrPtr and value1 to value4 cleared;
//        set up, the record validated (defaults made when invalid), then
//        its classic record (owned by the record), its print settings and
//        page format (longAddresses 0 and 1), the session while one is
//        open (longAddresses 2, made current with the record's printer)
//        and the session's last error (longs 3).
//   581  the settings as a block the caller owns (reports/printing's
//        ExportPrintSettingsBlock): handleOrPtr and value1 to value4
//        cleared first; error 1 with the block, -1 when the record has none
//        worth saving, 0 not set up.
//   582  set the settings from the block in handleOrPtr (copied): value2 to
//        value4 cleared; error 1 done, -1 without a block or when it does
//        not apply (one of fewer than 67 bytes drops the record's saved
//        block), 0 not set up. With value1 > 0 a block that applied resets
//        the job's range: all pages, one copy.
//   583  where the next job goes: kind value1 (1 printer, 2 PostScript,
//        3 PDF, 4 picture files, 5 preview, 6 fax; anything else does
//        nothing). The file kinds take the colon path in text (Mac Roman),
//        made into a file when missing; a path no file can be made at, or
//        one of the database's own files, changes nothing. value3 is taken
//        as the settings with value2 'PDST' only when it is the record's
//        own: a plug-in hands back no object of its own making.
//   584  a block written in the other byte order turned into ours, in place
//        (SwapPrintSettingsBlock): value2 to value4 cleared; error 1, -1
//        without a handle or for a block that does not read as one of ours
//        once turned (left as it was), 0 not set up.
//   563  the current printer's name (GET CURRENT PRINTER), cut to 255
//        bytes without splitting a double-byte character; empty and OK 0
//        without a printer, else OK 1.
//   564  choose the printer named (or with the id) in text (SET CURRENT
//        PRINTER): error 0 done, 1 not; OK to match.
#pragma once

#include <functional>

#include "framework/system/HostCallback.h"
#include "platform/MacTypes.h"

namespace plugins {

// Hands each selector above to `add` (selector, service).
void RegisterPrintSelectors(
    const std::function<void(SInt32, std::function<void(HostParamBlock*)>)>& add);

}  // namespace plugins
