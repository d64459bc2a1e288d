/*
 * Carries out sharing, printing and importing, and turns each outcome into a message in the user's
 * language. share() and print() each build file bytes and hand them to ShareFolder::write, then
 * written() turns the ShareFolder outcome into a Result. importFiles() reads each path with
 * SharedProgramFile::readFile and saves what it accepts through SaveDataManager. describe() and
 * anyTaken() then read the list it returns. Every text is picked by LanguageManager from a
 * Japanese and an English form.
 */
#include "share/ShareActions.h"

#include "engine/Utf8Path.h"
#include "locale/LanguageManager.h"
#include "print/ProgramPrint.h"
#include "save/SaveData.h"
#include "save/SaveDataManager.h"

#include <filesystem>

namespace {

std::string text(const std::string& japanese, const std::string& english) {
    // Returns whichever of the two the current language calls for.
    return LanguageManager::getInstance()->getText(japanese, english);
}

// The part of a path after its folder.
std::string fileName(const std::string& path) {
    // Only the last part of the path is shown to the user, e.g. "/a/b/Loop.kcards" gives
    // "Loop.kcards".
    return engine::utf8String(engine::utf8Path(path).filename());
}

std::string failure(ShareFolder::Outcome outcome) {
    switch (outcome) {
    case ShareFolder::Outcome::noFolder:
        return text("ドキュメント フォルダに かけません。", "Can't write in the Documents folder.");
    case ShareFolder::Outcome::noFreeName:
        return text("おなじ なまえの ファイルが おおすぎます。", "Too many files of that name.");
    // failed, and any other outcome reaching here, gets the disk message.
    default:
        return text("ファイルを かけません。ディスクが いっぱいかも しれません。",
                    "Can't write the file. Is the disk full?");
    }
}

ShareActions::Result written(const ShareFolder::Written& file, const std::string& done) {
    ShareActions::Result result;
    // On success the message is the done text, a line break and the written file's name; otherwise
    // fullPath stays empty and the message comes from failure().
    result.ok = file.outcome == ShareFolder::Outcome::written;
    result.fullPath = result.ok ? file.fullPath : std::string();
    result.message = result.ok ? done + "\n" + fileName(file.fullPath) : failure(file.outcome);
    return result;
}

std::string refusal(SharedProgramFile::Refusal why, const std::string& file) {
    // The file name is quoted in each language's style: Japanese brackets or English double
    // quotes.
    const std::string quoted = "\"" + file + "\"";
    const std::string named = "「" + file + "」";
    switch (why) {
    case SharedProgramFile::Refusal::missing:
        return text(named + "が みつかりません。", "Can't find " + quoted + ".");
    case SharedProgramFile::Refusal::notPlainFile:
        return text(named + "は ファイルでは ありません。", quoted + " is not a file.");
    case SharedProgramFile::Refusal::tooLarge:
        return text(named + "は おおきすぎて ひらけません。", quoted + " is too large to open.");
    case SharedProgramFile::Refusal::unreadable:
        return text(named + "を よめません。", "Can't read " + quoted + ".");
    case SharedProgramFile::Refusal::damaged:
        return text(named + "は プログラムの ファイルでは ないか、こわれて います。",
                    quoted + " is not a Kestrel Cards program, or it is damaged.");
    case SharedProgramFile::Refusal::newerVersion:
        return text(named + "は あたらしい ケストレルカードで つくられました。アプリを あたらしく してね。",
                    quoted + " was made by a newer Kestrel Cards. Update the app to open it.");
    // none is no refusal, so it has no text and gives an empty string.
    case SharedProgramFile::Refusal::none:
        break;
    }
    return {};
}

} // namespace

ShareActions::Result ShareActions::share(SaveData* data, int target) {
    SharedProgram shared;
    // No file is written when the record can't become a shared program; ok stays false and
    // fullPath empty.
    if (!SharedProgramFile::fromRecord(data, target, shared)) {
        Result result;
        result.message = text("まだ ほぞん されて いません。", "This program is not saved yet.");
        return result;
    }
    // The unchanged title goes inside the bytes, while ShareFolder makes its own safe copy for the
    // file name.
    const ShareFolder::Written file =
        ShareFolder::write(shared.title, SharedProgramFile::kExtension, SharedProgramFile::write(shared));
    return written(file, text("ファイルに しました。ほかの パソコンで ひらけます。",
                              "Saved as a file to open on another computer:"));
}

ShareActions::Result ShareActions::print(const std::string& title, const program::Program& program,
                                         int target) {
    std::string pdf;
    std::string error;
    // ProgramPrint fills pdf on success; its error text is not shown, only a fixed message.
    if (!ProgramPrint::pdf(ProgramPrint::content(title, program, target), pdf, error)) {
        Result result;
        result.message = text("いんさつ する ページを つくれません。", "Can't make the page to print.");
        return result;
    }
    return written(ShareFolder::write(title, ".pdf", pdf),
                   text("いんさつ する ページを つくりました。", "Made a page to print:"));
}

std::vector<ShareActions::Imported> ShareActions::importFiles(const std::vector<std::string>& paths) {
    std::vector<Imported> out;
    SaveDataManager* manager = SaveDataManager::getInstance();
    // Each path is handled on its own, so one refused or unsaved file does not stop the rest;
    // every path gets one entry, in the given order.
    for (const std::string& path : paths) {
        Imported imported;
        imported.file = fileName(path);
        const SharedProgramFile::ReadResult read = SharedProgramFile::readFile(path);
        imported.refusal = read.refusal;
        // Only a file with no refusal reaches the manager; a null return from importProgram is
        // kept as saveFailed, with the refusal still none.
        if (read.refusal == SharedProgramFile::Refusal::none) {
            const SharedProgram& program = read.program;
            if (SaveData* data = manager->importProgram(program.title, program.cards, program.picture)) {
                // The title shown is the new record's, as the manager set it.
                imported.title = data->title;
                imported.report = read.report;
            } else {
                imported.saveFailed = true;
            }
        }
        out.push_back(std::move(imported));
    }
    return out;
}

bool ShareActions::anyTaken(const std::vector<Imported>& imported) {
    // A file counts as taken only when it was both read and saved.
    for (const Imported& one : imported)
        if (one.refusal == SharedProgramFile::Refusal::none && !one.saveFailed) return true;
    return false;
}

std::string ShareActions::describe(const std::vector<Imported>& imported) {
    std::string lines;
    for (const Imported& one : imported) {
        std::string line;
        // Refusal is tested before saveFailed, and saveFailed before success, matching how
        // importFiles sets them.
        if (one.refusal != SharedProgramFile::Refusal::none) {
            line = refusal(one.refusal, one.file);
        } else if (one.saveFailed) {
            line = text("「" + one.file + "」を ほぞん できません。ディスクが いっぱいかも しれません。",
                        "Can't save \"" + one.file + "\". Is the disk full?");
        } else {
            line = text("「" + one.title + "」を いれました。", "Added \"" + one.title + "\".");
            // cardsLeftOut comes from limitCards; the note is added only above zero, e.g. " (3
            // cards too many were left out)".
            const std::size_t left = one.report.cardsLeftOut;
            if (left > 0)
                line += text("（カードが おおすぎるので " + std::to_string(left) + "まい のぞきました）",
                             " (" + std::to_string(left) + " cards too many were left out)");
        }
        // Lines are joined by line breaks with none at the end; an empty list gives an empty
        // string.
        if (!lines.empty()) lines += "\n";
        lines += line;
    }
    return lines;
}
