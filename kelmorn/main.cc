// KELMORN, the nodelist index builder: readies the process (standard
// descriptors, ending signals, temporary names) and hands the command line
// and the sort's memory budget (the default, or a test's
// AMBREL_TEST_SORT_MEMORY) to the driver.
#include <cstdlib>

#include "kelmorn/driver.h"
#include "platform/display.h"
#include "platform/fatal.h"
#include "platform/signals.h"
#include "platform/stdfds.h"
#include "platform/tempfiles.h"

int main(int argc, char** argv) {
  platform::OpenClosedStandardDescriptors();
  platform::SetTempPrefix(kelmorn::kTempPrefix);
  platform::HandleEndingSignals();
  platform::DisplayOutput terminal;
  terminal.kind = platform::DisplayOutput::Kind::kThisTerminal;
  const std::size_t sort_memory = kelmorn::SortMemoryBudget(std::getenv(kelmorn::kTestSortMemoryVariable));
  return platform::FinishRun(kelmorn::RunKelmorn(argc, argv, terminal, sort_memory));
}
