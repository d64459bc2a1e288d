/*
 * Sends standard error to the console of the process that started the program, when standard error
 * has nowhere to go.
 */
#include "app/Console.h"

#include <cstdio>
#include <windows.h>

void attachParentConsole() {
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    // A handle with a known file type is already a redirect or a console of its own: keep it.
    if (error != nullptr && error != INVALID_HANDLE_VALUE && GetFileType(error) != FILE_TYPE_UNKNOWN) return;
    if (AttachConsole(ATTACH_PARENT_PROCESS) == 0) return;
    FILE* stream = nullptr;
    freopen_s(&stream, "CONOUT$", "w", stderr);
}
