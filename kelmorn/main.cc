// KELMORN, the nodelist index builder: hands the command line to the driver.
#include "kelmorn/driver.h"

int main(int argc, char** argv) { return kelmorn::RunKelmorn(argc, argv); }
