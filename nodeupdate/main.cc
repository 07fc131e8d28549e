// nodeupdate, the weekly nodelist update: hands the command line to the driver.
#include "nodeupdate/driver.h"
#include "platform/fatal.h"

int main(int argc, char** argv) { return platform::FinishRun(nodeupdate::RunNodeupdate(argc, argv)); }
