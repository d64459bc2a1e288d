/*
 * Turns a program into sheet content and then into a PDF. fieldLayout rebuilds the editor's field
 * geometry so that a shared program can be restored into a Program. content walks the rows with
 * cards and pairs each one with its picture and its lines of the generated listing. pdf lays the
 * content out through ProgramSheet using fonts and this system's paper size. Card drawing and the
 * device target are shared engine state, so these functions belong on the main thread.
 */
#include "print/ProgramPrint.h"

#include "cards/CardCatalogue.h"
#include "cards/DeviceManager.h"
#include "cards/ProgramListing.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Platform.h"
#include "engine/Sprite.h"
#include "locale/LanguageManager.h"
#include "print/CardPictures.h"
#include "program/DragFrame.h"
#include "program/Program.h"
#include "save/ProgramFile.h"
#include "save/SharedProgramFile.h"

using namespace engine;

namespace {

// The field's row count; fieldLayout makes one row point for each row.
constexpr int kRowCount = 40;
constexpr float kDesignWidth = 1024;
constexpr float kDesignHeight = 768;
constexpr float kPaletteWidth = 275;
const char* const kConsoleFont = "fonts/KestrelMono-1.2.ttf";
// Indexed by target: 0 is jam and 1 is latte.
const char* const kTargetNames[] = {"jam", "latte"};

// The program text is the generator's for the current target: the target is set for the listing
// and put back after.
std::vector<ListingLine> listingFor(const program::Program& program, int target) {
    DeviceManager* devices = DeviceManager::getInstance();
    // The shared target is swapped for the listing only and then put back, so the editor's own
    // target is left as it was.
    const int current = devices->target.load();
    devices->target = target;
    std::vector<ListingLine> lines = listProgram(program);
    devices->target = current;
    return lines;
}

Size pictureSize(const std::string& path) {
    Sprite* picture = Sprite::create(path);
    // A picture that cannot be loaded gives a zero size.
    return picture ? picture->getContentSize() : Size();
}

} // namespace

program::Layout ProgramPrint::fieldLayout() {
    // As the field lays out its rows: a plate with the row's number, and right of it the head
    // that takes the card, rows one plate high from 50 below the top of a field 7.33 screens high.
    const Size plate = pictureSize("res/r_field_no.png");
    // 768 * 7.33 = 5629.44 design units. The plate's x is (1024 - 275) * 0.5 + 275 - 142 = 507.5.
    const double contentHeight = static_cast<double>(kDesignHeight) * 7.33;
    const float plateX = (kDesignWidth - kPaletteWidth) * 0.5f + kPaletteWidth - 142;
    program::Layout layout;
    for (int i = 0; i < kRowCount; ++i) {
        // Each row is centred half a plate below the previous one's top: row 0 sits at 5629.44 -
        // 50 - plate.height * 0.5, and y falls as i grows.
        const auto y =
            static_cast<float>(contentHeight - 50.0 - plate.height * (static_cast<double>(i) + 0.5));
        layout.rowPoints.push_back(program::Point{plateX + plate.width / 2 + 5, y});
    }
    layout.contentHeight = static_cast<float>(contentHeight);
    // Measured on each call from the card's picture, so a card whose picture cannot be loaded has
    // a zero extent.
    layout.cardSize = [](program::CardKind kind) {
        const Size s = pictureSize(DeviceManager::getInstance()->getCardPicture(kind.index, kind.tab));
        return program::Extent{s.width, s.height};
    };
    // One count for each set of card pictures, in catalogue order.
    for (const auto& set : CardCatalogue::get().pictures)
        layout.cardsPerSet.push_back(static_cast<int>(set.size()));
    return layout;
}

SheetContent ProgramPrint::content(const std::string& title, const program::Program& program, int target) {
    const LanguageManager* language = LanguageManager::getInstance();
    // Any target outside 0 and 1 is printed as jam, and its listing is made for target 0.
    const bool known = target >= 0 && target < 2;
    const std::string name = kTargetNames[known ? target : 0];
    SheetContent sheet;
    sheet.title = title;
    sheet.subtitle = language->getText(name + " ボードの プログラム", "Program for " + name + " boards");
    sheet.emptyNote = language->getText("ならんで いる カードが ありません。", "No cards on the rows.");

    const std::vector<ListingLine> lines = listingFor(program, known ? target : 0);
    CardPictures pictures;
    std::size_t next = 0;
    // Rows without a card are left out, so the sheet lists only rows that carry a card, each with
    // its own line number.
    for (int row = 0; row < program.rowCount(); ++row) {
        const program::CardId id = program.rowCard(row);
        const program::Card* card = program.find(id);
        if (card == nullptr) continue;
        SheetRow sheetRow;
        sheetRow.lineNumber = program::Program::lineNumber(row);
        sheetRow.picture = pictures.pictureOf(card->kind.tab, card->kind.index, card->value, sheet.pictures);
        // This needs the listing in row order: lines for rows that have no card are skipped, and
        // then all the lines of this row are taken.
        while (next < lines.size() && lines[next].row < row)
            ++next;
        for (; next < lines.size() && lines[next].row == row; ++next)
            sheetRow.text.push_back(lines[next].text);
        sheet.rows.push_back(std::move(sheetRow));
    }
    return sheet;
}

SheetContent ProgramPrint::content(const SharedProgram& shared, int target) {
    // The program is built on the field's own layout so that restored cards land on the same rows
    // as they would in the editor.
    program::Program program(fieldLayout());
    program.setTarget(target);
    program.restore(ProgramFile::read(shared.cards));
    return content(shared.title, program, target);
}

SheetFonts ProgramPrint::fonts() {
    SheetFonts fonts;
    const std::string console = FileUtils::getInstance()->fullPathForFilename(kConsoleFont);
    // The platform may be missing, or may report no font; both cases fall back to the console
    // font.
    if (Platform* platform = getPlatform()) fonts.text = platform->textFontFile();
    // The console font covers Japanese too: the text's font where the system has none.
    if (fonts.text.path.empty()) fonts.text = FontFile{console, 0};
    // Program text is always set in the console font.
    fonts.code = FontFile{console, 0};
    return fonts;
}

bool ProgramPrint::pdf(const SheetContent& content, std::string& pdf, std::string& error) {
    return ProgramSheet::writePdf(content, PaperSize::forThisSystem(), fonts(), pdf, error);
}
