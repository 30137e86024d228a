// Pause points: named places in long file work (a backup's archive, a
// restore's unpacking) where a test stops the running server, so that it
// can kill it at exactly that place instead of racing it.
//
// The environment variable Q7_PAUSE_AT names one point. The first time the
// process reaches that point it stops itself with SIGSTOP; the test sees it
// stopped, then kills it (or lets it go on with SIGCONT). Without the
// variable a pause point costs one comparison.
//
// A list "first,second" names points in order: the process stops at the
// first, and once let go at the first time it then reaches the second, so
// a point reached often (a sync) can be taken at its reach after a rarer
// one (a procedure's start).
#pragma once

namespace platform {

inline constexpr const char* kPauseAtVariable = "Q7_PAUSE_AT";

// Stops the process when `point` is the next one the environment names and
// it is reached for the first time since the one before.
void PauseAt(const char* point);

}  // namespace platform
