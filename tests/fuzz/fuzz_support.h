// What the fuzz targets share: stopping at a broken invariant, so that libFuzzer keeps the
// input that broke it, and a screen that keeps what the code under test writes.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "console/output.h"

namespace fuzz_support {

// Run before a target stops, e.g. to step out of a work folder.
inline void (*before_stop)() = nullptr;

[[noreturn]] inline void fail(const char* target, const char* what) {
  std::fprintf(stderr, "%s: %s\n", target, what);
  if (before_stop != nullptr) before_stop();
  std::abort();
}

inline bank::output_stream& captured() {
  static bank::output_stream out(-1);
  return out;
}

}  // namespace fuzz_support
