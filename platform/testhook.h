// Named points where a test's run of a built program can be held, so that a
// test can deliver a signal at a chosen moment (while the sorted records are
// written, while a data file is compiled, right after the first output is
// put in place: replace.h) without a huge input. Only a run
// whose environment sets AMBREL_TEST_STOP to the point's name is affected:
// the first time it comes there, it writes "AMBREL_TEST_STOP <point>" and a
// line end to standard error and waits for a signal (at most 30 seconds):
// one that ends the run ends it there; SIGCONT, or any other handled one,
// lets it go on. No sysop sets this variable.
#ifndef PLATFORM_TESTHOOK_H_
#define PLATFORM_TESTHOOK_H_

namespace platform {

inline constexpr char kTestStopVariable[] = "AMBREL_TEST_STOP";

// Holds the process here the first time, when AMBREL_TEST_STOP names point.
void TestStopPoint(const char* point);

}  // namespace platform

#endif  // PLATFORM_TESTHOOK_H_
