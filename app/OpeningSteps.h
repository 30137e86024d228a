// What an open database gives the layers below it: table contexts for the
// processes (the opening's own included), the structure's resource file as
// the base one, its name for the help, a table added to the data file
// reaching the record layer; and what the opening does once the database
// is open: the settings it runs with and the folder it works in.
#pragma once

#include <functional>

#include "platform/MacTypes.h"

namespace app {

// Work of the subsystems above the engine inside the opening, in the order
// the opening runs it. Each step is a slot the owning subsystem fills when
// it starts (an empty one does nothing); the opening calls it at its place,
// so the subsystem never needs to know where in the order it runs. A step
// answers noErr, or the error that refuses the opening: the database is
// closed again as after any other refusal.
enum class OpeningStep {
  // As the structure's files are taken into use: a new, empty XML manager,
  // so that no XML reference made before this database names anything.
  kNewXmlManager,
  // Once the database is open, with the structure's resource file: the
  // language's stack of the resource files methods open.
  kInitResourceFileStack,
  // Then the plug-ins: the structure's plug-in list, loading, the start
  // message; an error refuses the opening (the server does not run with
  // its plug-ins half there).
  kLoadPlugins,
  // As the opening finishes, with the web settings read: the table of the
  // methods published as web services, built from their prototypes.
  kBuildPublishedMethods,
  // Then the breakpoints and catches of the user the opening runs as.
  kLoadBreakAndCatchLists,
  // Then the tips the designer stored in the structure.
  kCreateDesignTips,
  // Once the server runs with the privileges it was asked to drop, before
  // it is published: the structure's scheduler settings and the network
  // components' client address list.
  kTakeDatabaseSettings,
  // Then the backup module's settings and journal, and what an interrupted
  // backup left.
  kTakeBackupModule,
  // Last: the web server, when the database starts it as it opens. Its failure
  // is logged and leaves the opening as it is.
  kStartWebServer,
  kCount
};

using OpeningStepProc = std::function<OSErr()>;

// Fills a slot; an empty function empties it.
void SetOpeningStep(OpeningStep step, OpeningStepProc proc);
// Runs a slot: noErr when it is empty.
OSErr RunOpeningStep(OpeningStep step);

// Installs the answers above. Safe to call more than once.
void ConnectOpeningSteps();
// Takes back what ConnectOpeningSteps installed (tests that open more than
// one database in one program).
void DisconnectOpeningSteps();
// The end of a successful opening, in the opening process: its own table
// contexts, the run settings read and handed on, the default folder.
void FinishOpeningSteps();

}  // namespace app
