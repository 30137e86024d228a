// The one runner of a benchmark program whose cases share a started server
// or process.
#pragma once

namespace bench {

// Made and started at its first use, kept to the program's end (the
// benchmark library gives no hook after the last case).
template <typename Runner>
Runner& StartedRunner() {
  static Runner* runner = [] {
    auto* r = new Runner;
    r->Start();
    return r;
  }();
  return *runner;
}

}  // namespace bench
