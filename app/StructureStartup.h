// What start-up calls once so the structure layer uses the real services of
// its neighbours instead of its headless defaults: the running process's
// number from the process table (edit locks of structure resources) and the
// structure's own pairing, structure-path and sort-order services in the
// data file opening; the loaded menu bars handed to the shell, which serves
// them, and the loaders' errors shown in its error dialog; database
// settings and table names the shell reads from the structure; an ending
// process's edit locks released; resource names compared by the program's
// name comparison, the question before a structure that cannot be written
// put to the Responder, and the 'BROM' 128 rule of the index check.
#pragma once

namespace app {

// Safe to call more than once.
void ConnectStructureServices();

}  // namespace app
