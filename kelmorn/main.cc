// KELMORN, the nodelist index builder: readies the process (standard
// descriptors, ending signals, temporary names) and hands the command line
// to the driver.
#include "kelmorn/driver.h"
#include "platform/display.h"
#include "platform/fatal.h"
#include "platform/signals.h"
#include "platform/sortengine.h"
#include "platform/stdfds.h"
#include "platform/tempfiles.h"
#include "platform/testhook.h"

int main(int argc, char** argv) {
  platform::OpenClosedStandardDescriptors();
  platform::SetTempPrefix(kelmorn::kTempPrefix);
  platform::HandleEndingSignals();
  platform::SetSortMemoryBudget(platform::TestSortMemory(platform::kDefaultSortMemory));
  platform::DisplayOutput terminal;
  terminal.kind = platform::DisplayOutput::Kind::kThisTerminal;
  return platform::FinishRun(kelmorn::RunKelmorn(argc, argv, terminal));
}
