#pragma once

// A window program on Windows has no console: the standard error of a command run from one is
// joined to that console, unless it is already redirected. Nothing elsewhere.
void attachParentConsole();
