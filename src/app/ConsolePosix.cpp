/*
 * Gives other platforms an attachParentConsole that does nothing.
 */
#include "app/Console.h"

void attachParentConsole() {}
