#pragma once

namespace testkit {

// How long a test waits, in real seconds, for work that arrives from other threads before it calls the
// work hung. Only a hang ever waits this long: a wait ends as soon as its condition holds. It is far above
// what a quiet plain build needs, because the sanitizer builds on a loaded CI machine run the same work
// many times slower (an ASan export of a shadowed layer took over 10 s at load 35).
inline constexpr double kPatienceSeconds = 60;

} // namespace testkit
