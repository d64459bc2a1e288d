#include "print/PaperSize.h"

#include <windows.h>

// Windows keeps the paper size in the user's regional settings (1 is Letter, 9 is A4); variables
// inherited from a POSIX shell do not speak for the user there.
const PaperSize& PaperSize::forThisSystem() {
    DWORD paper = 0;
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_IPAPERSIZE | LOCALE_RETURN_NUMBER,
                        reinterpret_cast<LPWSTR>(&paper), sizeof paper / sizeof(WCHAR)) != 0 &&
        paper == 1)
        return letter;
    return a4;
}
