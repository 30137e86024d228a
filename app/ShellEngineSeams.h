// What the shell and the framework ask of the engine outside the steps of
// start-up and quit: whether a data-file I/O is running on a file (a
// process that must not touch that file waits for it), the sequence numbers
// an ending process took and never used, the registrations of an ending
// process, the record layer's second image cache when memory runs low, and
// the record buffers and structures that marking a whole record modified
// walks.
// The server connects them before its start-up; tests connect them the same
// way to see the shell use the engine through them.
#pragma once

namespace app {

void ConnectShellToEngine();
// Empties what ConnectShellToEngine filled.
void DisconnectShellFromEngine();

}  // namespace app
