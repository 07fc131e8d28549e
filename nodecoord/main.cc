// nodecoord, the coordinator's nodelist jobs: hands the command line to the run.
#include "nodecoord/run.h"
#include "platform/fatal.h"

int main(int argc, char** argv) { return platform::FinishRun(nodecoord::RunNodecoord(argc, argv)); }
