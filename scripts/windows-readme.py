#!/usr/bin/env python3
"""Writes the read-me of the Windows zip and the licence texts of what the program links in."""
import argparse
import pathlib
import shutil

TEXT = """Kestrel Cards {version} for Windows (64-bit)
==========================================

Children of 6 to 12 program a small board by laying picture cards on numbered rows.
Start KestrelCards.exe. Keep the files of this folder together: the program finds its
pictures and fonts in "resources" beside it.

Saved programs are kept in %APPDATA%\\Kestrel\\KestrelCards\\savedatas.

Boards appear as COM ports once Windows has a driver for them (Device Manager lists them
under "Ports (COM & LPT)").

Licences
--------
Kestrel Cards is built from these libraries, taken from Debian's source packages:

{libraries}

The full licence texts are in the "licences" folder.
"""

# name in versions.txt -> (what it is, how it is linked, licence file in the cache, licence)
LIBRARIES = {
    "libsdl2": ("SDL2", "linked in", "SDL2.txt", "zlib licence"),
    "libsdl2-image": ("SDL2_image, with stb_image (public domain), miniz (public domain) and "
                      "TinyJPEG (public domain)", "linked in", "SDL2_image.txt", "zlib licence"),
    "freetype": ("FreeType. Portions of this software are copyright (C) The FreeType Project "
                 "(www.freetype.org). All rights reserved.", "linked in", "FreeType.txt",
                 "FreeType Project Licence"),
    "libsdl2-ttf": ("SDL2_ttf", "linked in", "SDL2_ttf.txt", "zlib licence"),
    "libplist": ("libplist", "the DLL libplist-2.0.dll beside the program, which you may replace "
                 "with your own build of it; its source is Debian's source package of the version "
                 "named here", "libplist.txt", "GNU Lesser General Public License 2.1 or later"),
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--versions", required=True)
    parser.add_argument("--licences", required=True)
    parser.add_argument("--out", required=True, help="the folder the zip is made of")
    parser.add_argument("--version", required=True)
    args = parser.parse_args()

    out = pathlib.Path(args.out)
    licences = out / "licences"
    licences.mkdir(parents=True, exist_ok=True)
    lines = []
    for row in pathlib.Path(args.versions).read_text().splitlines():
        name, _, version = row.partition(" ")
        if name not in LIBRARIES:
            continue  # test-only libraries
        what, how, licence_file, licence = LIBRARIES[name]
        shutil.copy(pathlib.Path(args.licences) / licence_file, licences / licence_file)
        lines.append(f"- {what}\n  Debian source package {name} {version}; {licence}; {how}.")
    mingw = pathlib.Path("/usr/share/doc/mingw-w64-common/copyright")
    shutil.copy(mingw, licences / "mingw-w64.txt")
    lines.append("- The mingw-w64 runtime (winpthreads and the C runtime start-up), linked in; "
                 "its notices are in mingw-w64.txt.\n  The GCC runtime and C++ library are linked "
                 "in under the GCC Runtime Library Exception.")
    lines.append("- The font DotGothic16 (KestrelMono), SIL Open Font License 1.1: "
                 "resources/fonts/KestrelMono-1.2.LICENSE.")
    text = TEXT.format(version=args.version, libraries="\n".join(lines))
    # Notepad on older Windows wants CR LF.
    (out / "README.txt").write_bytes(text.replace("\n", "\r\n").encode("utf-8"))


if __name__ == "__main__":
    main()
