#include "save/ShareFolder.h"

#include "engine/FileUtils.h"
#include "engine/Utf8.h"
#include "engine/Utf8Path.h"

#include <cstdio>
#include <filesystem>

using engine::FileUtils;

namespace {

// Names Windows keeps for its devices, with any extension.
bool isDeviceName(const std::string& name) {
    // Only the part before the first dot counts, so "nul.txt" and "nul" both test as NUL; with no
    // dot, find gives npos and the whole name is kept.
    std::string stem = name.substr(0, name.find('.'));
    // Trailing spaces before the dot are ignored too, so "AUX .txt" matches AUX.
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    // ASCII-only uppercasing makes the test ignore case; bytes of other characters stay as they
    // are.
    for (char& c : stem)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") return true;
    // Only a four-character stem of COM or LPT and one digit matches, e.g. "lpt3"; "COM10" does
    // not.
    return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '0' &&
           stem[3] <= '9';
}

} // namespace

std::string ShareFolder::path() {
    const std::string documents = FileUtils::getInstance()->getDocumentsPath();
    // An empty documents path gives an empty result, which callers treat as no folder rather than
    // a folder at the root.
    return documents.empty() ? std::string() : documents + kFolderName + "/";
}

std::string ShareFolder::shownPath() {
    std::string folder = path();
    if (folder.empty()) return folder;
    // Drops the trailing '/' before make_preferred, which then uses the system's separator, e.g.
    // backslashes on Windows.
    folder.pop_back();
    return engine::utf8String(engine::utf8Path(folder).make_preferred());
}

std::string ShareFolder::safeFileName(const std::string& title) {
    std::string name;
    // Works byte by byte on the UTF-8 text: bytes of 0x80 and above are kept, so non-ASCII
    // characters pass whole, and each refused byte becomes '_', e.g. "A/B?" gives "A_B_".
    for (const char c : engine::validUtf8(title)) {
        const auto byte = static_cast<unsigned char>(c);
        const bool refused = byte < 0x20 || byte == 0x7F || c == '/' || c == '\\' || c == ':' || c == '*' ||
                             c == '?' || c == '"' || c == '<' || c == '>' || c == '|';
        name += refused ? '_' : c;
    }
    // A leading dot hides the file; Windows drops trailing dots and spaces.
    while (!name.empty() && (name.front() == '.' || name.front() == ' '))
        name.erase(name.begin());
    if (name.size() > kMaxBaseBytes) {
        std::size_t end = kMaxBaseBytes;
        // Steps back from the cut point while it falls on a continuation byte, so a multibyte
        // character is dropped whole rather than split.
        while (end > 0 && engine::isUtf8Continuation(name[end]))
            --end;
        name.resize(end);
    }
    // Trailing dots and spaces are stripped after cutting, since the cut can leave one at the end.
    while (!name.empty() && (name.back() == '.' || name.back() == ' '))
        name.pop_back();
    // A title made only of dots, spaces or refused nothing ends here as the folder's name.
    if (name.empty()) return kFolderName;
    // A device name gets an underscore, e.g. "Con" becomes "Con_".
    if (isDeviceName(name)) name += "_";
    return name;
}

ShareFolder::Written ShareFolder::write(const std::string& title, const std::string& extension,
                                        const std::string& bytes) {
    Written result;
    const std::string folder = path();
    FileUtils* files = FileUtils::getInstance();
    // The folder must be created or usable before any name is tried; an empty path and a failed
    // creation both give noFolder.
    if (folder.empty() || !files->createDirectory(folder)) {
        result.outcome = Outcome::noFolder;
        return result;
    }
    const std::string base = safeFileName(title);
    for (int n = 1; n <= kMaxNumber; ++n) {
        // The first try has no number; later ones are "<base> (2)" to "<base> (999)", each before
        // the extension.
        const std::string name = n == 1 ? base : base + " (" + std::to_string(n) + ")";
        const std::string full = folder + name + extension;
        // An existing name is reported apart from other failures, so a file already there is
        // passed over, never replaced, while any other failure ends the loop at once.
        switch (files->writeNewFile(bytes, full)) {
        case engine::NewFileWrite::written:
            result.outcome = Outcome::written;
            result.fullPath = full;
            return result;
        case engine::NewFileWrite::exists:
            continue;
        case engine::NewFileWrite::failed:
            result.outcome = Outcome::failed;
            return result;
        }
    }
    // Reached only when all 999 names were taken.
    result.outcome = Outcome::noFreeName;
    return result;
}

std::string ShareFolder::fileUrl(const std::string& fullPath) {
    std::string path = fullPath;
    for (char& c : path)
        if (c == '\\') c = '/';
    // "C:/Users/..." is file:///C:/Users/...
    if (!path.starts_with("/")) path.insert(path.begin(), '/');
    std::string url = "file://";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        // Letters, digits and "/-_.~:" pass as they are; ':' is kept so a drive letter reads "C:".
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '-' || c == '_' || c == '.' || c == '~' || c == ':';
        if (plain) {
            url += c;
        } else {
            char escaped[4];
            // Every other byte, each byte of a UTF-8 character separately, becomes '%' and two
            // uppercase hex digits: a space gives "%20".
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            url += escaped;
        }
    }
    return url;
}
