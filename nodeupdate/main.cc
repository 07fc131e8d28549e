// nodeupdate, the weekly nodelist update: hands the command line to the driver.
#include "nodeupdate/driver.h"

int main(int argc, char** argv) { return nodeupdate::RunNodeupdate(argc, argv); }
