/*
 * Enters the window program; run() never returns, so exit codes come from there.
 */
#include "lib/run.h"

int main() { korvane::run(); }
