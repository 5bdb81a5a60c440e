#pragma once

namespace tessiva {

// True when another process of the current user runs this program's
// executable (same file name, compared case-sensitively). The caller counts
// itself, so two or more such processes mean another copy runs.
bool anotherInstanceRuns();

} // namespace tessiva
