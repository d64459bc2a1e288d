#include "cards/ProgramGenerator.h"

#include "cards/CardNumber.h"
#include "cards/DeviceManager.h"

#include <algorithm>

namespace {

// The first forever loop has the stem alone; the n-th after it adds n in letters (B, C, ... Z,
// BA, BB, ...), so that every label stays one word of letters.
std::string foreverLabel(const std::string& stem, int ordinal) {
    std::string suffix;
    for (int n = ordinal; n > 0; n /= 26)
        suffix.insert(suffix.begin(), static_cast<char>('A' + n % 26));
    return stem + suffix;
}

} // namespace

std::string replacePlaceholder(std::string text, std::string_view placeholder, std::string_view number) {
    if (placeholder.empty()) return text;
    std::size_t pos = 0;
    while ((pos = text.find(placeholder, pos)) != std::string::npos) {
        text.replace(pos, placeholder.size(), number);
        pos += number.size();
    }
    return text;
}

ProgramGenerator::ProgramGenerator(const CardField& field) : field_(field) {
    reset();
}

void ProgramGenerator::reset() {
    const DeviceManager* devices = DeviceManager::getInstance();
    target_ = static_cast<Target>(devices->target.load());
    breakCode_ = devices->getBreakCode();
    stopCode_ = devices->getStopCode();
    prologue_ = devices->getPrologue();
    epilogue_ = devices->getEpilogue();
    defaultDelayMs_ = devices->getDefaultDelay();
    separator_ = devices->getSeparator();
    newline_ = devices->getNewline();
    lineNumbers_ = devices->usesLineNumbers();
    loopVariables_ = devices->getLoopVariables();
    foreverLabel_ = devices->getForeverLabel();
    loops_.reset();

    phase_ = Phase::breakCode;
    entry_ = 0;
    row_ = 0;
    lineNumber_ = 10;
    indentDepth_ = 0;
    lastRow_ = -1;
}

std::optional<TextChunk> ProgramGenerator::next() {
    lastRow_ = -1;
    switch (phase_) {
    case Phase::breakCode:
        phase_ = Phase::stopCode;
        // Sent as they are: no line end and nothing on the console.
        return TextChunk{breakCode_.text, breakCode_.delayMs >= 0 ? breakCode_.delayMs : defaultDelayMs_,
                         false};
    case Phase::stopCode:
        phase_ = Phase::prologue;
        return TextChunk{stopCode_.text, defaultDelayMs_, false};
    case Phase::prologue:
        if (entry_ < prologue_.size()) return entryChunk(prologue_[entry_++]);
        phase_ = Phase::rows;
        [[fallthrough]];
    case Phase::rows:
        while (row_ < field_.rowCount()) {
            const int row = row_++;
            if (auto chunk = rowChunk(row)) {
                lastRow_ = row;
                return chunk;
            }
        }
        phase_ = Phase::epilogue;
        entry_ = 0;
        [[fallthrough]];
    case Phase::epilogue:
        if (entry_ < epilogue_.size()) return entryChunk(epilogue_[entry_++]);
        phase_ = Phase::done;
        [[fallthrough]];
    case Phase::done:
        break;
    }
    return std::nullopt;
}

TextChunk ProgramGenerator::entryChunk(const CardCode& entry) const {
    TextChunk chunk{entry.text, entry.delayMs >= 0 ? entry.delayMs : defaultDelayMs_, entry.echo};
    if (entry.appendNewline) chunk.text += newline_;
    return chunk;
}

std::optional<TextChunk> ProgramGenerator::rowChunk(int row) {
    const DeviceManager* devices = DeviceManager::getInstance();
    std::string line;
    int pause = defaultDelayMs_;
    bool lineEnd = true;
    bool first = true;

    const int slots = field_.slotCount(row);
    for (int slot = 0; slot < slots; ++slot) {
        const std::optional<PlacedCard> card = field_.placedCard(row, slot);
        if (!card) continue;
        CardCode code = devices->getCardCode(card->index, card->tab);
        if (!code.placeholder.empty())
            code.text = replacePlaceholder(std::move(code.text), code.placeholder,
                                           boardNumber(code.range, card->value));
        if (code.loop.edge != LoopEdge::none)
            code.text = replacePlaceholder(std::move(code.text), kLoopName, loopName(code.loop, row, slot));
        if (first) {
            if (lineNumbers_) line += std::to_string(lineNumber_) + ' ';
        } else {
            line += separator_;
        }
        line += code.text;
        if (code.delayMs >= 0) pause = code.delayMs;
        lineEnd = code.appendNewline;
        first = false;
    }
    lineNumber_ += 10; // empty rows keep their number

    if (line.empty()) return std::nullopt;
    if (lineEnd) line += newline_;
    if (target_ == Target::latte) {
        const int indent = indentation(line);
        if (indent > 0) line.insert(0, static_cast<std::size_t>(indent) * 2, ' ');
    }
    return TextChunk{std::move(line), pause, true};
}

std::string ProgramGenerator::loopName(LoopMark mark, int row, int slot) {
    std::optional<LoopNesting::Loop> loop;
    if (mark.edge == LoopEdge::opens)
        loop = loops_.open(mark.kind, row, slot);
    else
        loop = loops_.close(mark.kind);
    // An end without its start (the editor does not run such a field) takes the outermost names.
    if (mark.kind == LoopKind::forever) return foreverLabel(foreverLabel_, loop ? loop->foreverOrdinal : 0);
    if (loopVariables_.empty()) return {};
    const int depth = loop ? loop->countedDepth : 1;
    // 40 rows hold 20 levels, one counter each; a deeper field made some other way shares them.
    return loopVariables_[static_cast<std::size_t>(depth - 1) % loopVariables_.size()];
}

// Brace depth after the line; the line itself is indented by the smaller of the depths before and
// after, so an opening line stays out and a closing line moves back. Only the first physical line
// of a multi-line text gets the prefix.
int ProgramGenerator::indentation(std::string_view line) {
    const int before = indentDepth_;
    int running = 0;
    for (const char c : line) {
        if (c == '{')
            ++running;
        else if (c == '}')
            --running;
        else if (c == '\n')
            indentDepth_ += running;
    }
    return std::min(before, indentDepth_);
}
