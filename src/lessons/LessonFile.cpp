/*
 * Turns a lesson property list into a Lesson and a Lesson back into one. read loads the file's
 * bytes up to kMaxFileBytes, checks nesting depth and value count on the raw bytes, parses the
 * root dictionary and hands it to fromValue. fromValue runs a fresh Reader, which checks format,
 * version, id, title, text, goal, cards, start and hints in that order, stops at the first fault
 * and keeps its two-language reason in why. toValue goes the other way, leaving out keys that hold
 * the values Reader assumes when they are absent, such as atMost equal to times or a beep's value.
 */
#include "lessons/LessonFile.h"

#include "cards/CardCatalogue.h"
#include "engine/FileUtils.h"
#include "engine/PlistShape.h"
#include "engine/Utf8.h"
#include "engine/Utf8Path.h"
#include "save/ProgramFile.h"
#include "save/SaveDataManager.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <set>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace lessons {

namespace {

using Type = Value::Type;

// Rows a start card may name run from 0 to 39, with -1 allowed as well; the refusal text quotes
// that range, so the two must change together.
constexpr int kFieldRows = 40;

// Returns a pointer into the map, or nullptr when the key is absent; it stays valid only while the
// map lives and is not changed.
const Value* find(const ValueMap& map, const char* key) {
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

// These names are the "effect" strings of a lesson file; the final return only serves an enum
// value outside the listed cases.
const char* effectName(EffectKind kind) {
    switch (kind) {
    case EffectKind::led:
        return "led";
    case EffectKind::beep:
        return "beep";
    case EffectKind::car:
        return "car";
    case EffectKind::pins:
        return "pins";
    case EffectKind::servo:
        return "servo";
    }
    return "led";
}

// Built on effectName, so the file's names are written in one place; the match is exact and
// case-sensitive, so "LED" gives nullopt.
std::optional<EffectKind> effectNamed(const std::string& name) {
    for (const EffectKind kind :
         {EffectKind::led, EffectKind::beep, EffectKind::car, EffectKind::pins, EffectKind::servo})
        if (name == effectName(kind)) return kind;
    return std::nullopt;
}

// Checked as long long so values outside int are refused before any narrowing; tab picks a picture
// set in the catalogue and index a card in it, so tab 2 needs at least three sets.
bool isKnownCard(long long tab, long long index) {
    const auto& sets = CardCatalogue::get().pictures;
    return tab >= 0 && tab < static_cast<long long>(sets.size()) && index >= 0 &&
           index < static_cast<long long>(sets[static_cast<std::size_t>(tab)].size());
}

// The text as it can be shown and written again: UTF-8, without control characters other than tab
// and line feed (a property list cannot hold most of them, so they would not read back).
std::string shownText(const std::string& text) {
    // Works byte by byte on the validated UTF-8; every byte of a multi-byte sequence is 0x80 or
    // above and passes, so characters are never split.
    std::string out;
    for (const char c : engine::validUtf8(text)) {
        const auto u = static_cast<unsigned char>(c);
        // Drops C0 controls other than tab and line feed, and DEL; carriage return is dropped too,
        // so "a\r\nb" becomes "a\nb".
        if ((u < 0x20 && c != '\t' && c != '\n') || u == 0x7f) continue;
        out += c;
    }
    return out;
}

// Reads one lesson; the first thing wrong ends it, with the reason.
class Reader {
  public:
    // The order of checks decides which reason the teacher sees when several things are wrong;
    // each helper has set why before it returns false.
    std::optional<Lesson> lesson(const ValueMap& root) {
        const Value* format = find(root, "format");
        // Only the exact string kFormat is accepted; a missing key or a key of another type gives
        // the same reason.
        if (!format || format->getType() != Type::STRING || format->asString() != LessonFile::kFormat) {
            refuse("これは レッスンの ファイルでは ないよ", "this is not a lesson file");
            return std::nullopt;
        }
        const Value* version = find(root, "version");
        // Must be an integer of at least 1; a real such as 1.0 is refused as not a whole number.
        if (!version || version->getType() != Type::INTEGER || version->asInt64() < 1) {
            refuse("「version」が ないか、おかしいよ", "its \"version\" is missing or not a whole number");
            return std::nullopt;
        }
        // A newer version is refused with both version numbers, so the teacher knows the app, not
        // the file, is behind.
        if (version->asInt64() > LessonFile::kVersion) {
            const std::string v = std::to_string(version->asInt64());
            refuse("あたらしい Kestrel Cards で つくった レッスンだよ（version " + v +
                       "）。アプリを あたらしく してね",
                   "it was made for a newer Kestrel Cards (lesson version " + v +
                       "; this app reads version " + std::to_string(LessonFile::kVersion) +
                       "). Please update the app");
            return std::nullopt;
        }

        Lesson lesson;
        const Value* id = find(root, "id");
        if (!id || id->getType() != Type::STRING || !LessonFile::isLessonId(id->asString())) {
            refuse("「id」は a-z, 0-9, - で 40もじ までだよ", "its \"id\" must be 1 to 40 of a-z, 0-9 and -");
            return std::nullopt;
        }
        lesson.id = id->asString();
        // title and text share the helper; only their byte limits differ.
        if (!text(root, "title", LessonFile::kMaxTitleBytes, lesson.title)) return std::nullopt;
        if (!text(root, "text", LessonFile::kMaxTextBytes, lesson.goalText)) return std::nullopt;
        if (!goal(root, lesson.goal)) return std::nullopt;
        if (!cards(root, lesson.cards)) return std::nullopt;
        if (!start(root, lesson.start)) return std::nullopt;
        if (!hints(root, lesson.hints)) return std::nullopt;
        return lesson;
    }

    // The reason of the last refusal in both languages; fromValue reads it only after lesson gives
    // nullopt.
    LocalText why;

  private:
    // Always returns false, so a check can end with return refuse(...); the frame matches the one
    // in LessonFile::read so both kinds of failure read alike.
    bool refuse(const std::string& ja, const std::string& en) {
        why = {"この レッスンは ひらけないよ: " + ja + "。", "This lesson can't be opened: " + en + "."};
        return false;
    }

    // {"ja": ..., "en": ...}: strings, either may be left out, not both.
    bool localText(const Value* value, const std::string& name, std::size_t maxBytes, LocalText& out) {
        if (!value || value->getType() != Type::MAP)
            return refuse("「" + name + "」が ないか、ja と en の じしょ では ないよ",
                          "\"" + name + "\" is missing or not a dictionary of \"ja\" and \"en\"");
        // Pairs each key with the field it fills, so both languages go through the same checks.
        for (const auto& [key, field] : {std::pair{"ja", &out.ja}, std::pair{"en", &out.en}}) {
            const Value* item = find(value->asValueMap(), key);
            if (!item) continue;
            if (item->getType() != Type::STRING)
                return refuse("「" + name + "」の " + key + " が もじ では ないよ",
                              "\"" + name + "\" has a \"" + key + "\" that is not text");
            *field = shownText(item->asString());
            if (field->size() > maxBytes)
                return refuse(
                    "「" + name + "」が ながすぎるよ（" + std::to_string(maxBytes) + "バイト まで）",
                    "\"" + name + "\" is too long (at most " + std::to_string(maxBytes) + " bytes)");
        }
        // Refused when LocalText::empty holds after both keys, as when neither key was given.
        if (out.empty()) return refuse("「" + name + "」が からっぽ だよ", "\"" + name + "\" is empty");
        return true;
    }

    bool text(const ValueMap& root, const char* key, std::size_t maxBytes, LocalText& out) {
        return localText(find(root, key), key, maxBytes, out);
    }

    bool goal(const ValueMap& root, Goal& out) {
        const Value* goal = find(root, "goal");
        if (!goal || goal->getType() != Type::MAP)
            return refuse("「goal」が ないよ", "its \"goal\" is missing or not a dictionary");
        const ValueMap& map = goal->asValueMap();
        // "then" may be left out; then out.end keeps the value Goal starts with.
        if (const Value* then = find(map, "then")) {
            if (then->getType() != Type::STRING ||
                (then->asString() != "nothing" && then->asString() != "anything"))
                return refuse("「then」は nothing か anything だよ",
                              "the goal's \"then\" must be \"nothing\" or \"anything\"");
            out.end = then->asString() == "nothing" ? GoalEnd::nothingMore : GoalEnd::anything;
        }
        const Value* steps = find(map, "steps");
        if (!steps || steps->getType() != Type::VECTOR)
            return refuse("「steps」が ないよ", "the goal's \"steps\" is missing or not a list");
        // The top-level steps are depth 0; a repeat among them makes its body depth 1.
        if (!items(steps->asValueVector(), 0, out.items)) return false;
        // After every entry has read well, goalFault judges the goal as a whole, and its own words
        // become the refusal's tail.
        if (const std::optional<LocalText> fault = goalFault(out))
            return refuse("もくひょうが おかしいよ: " + fault->ja,
                          "its goal cannot be checked: " + fault->en);
        return true;
    }

    // Recurses into repeat bodies; entries_ counts entries across all levels in reading order, so
    // "entry 5" in a reason counts depth-first, repeats and effects alike.
    bool items(const ValueVector& list, int depth, std::vector<GoalItem>& out) {
        for (const Value& value : list) {
            // Incremented before the check, so with a limit of L the entry numbered L+1 is the one
            // refused.
            const std::string n = std::to_string(++entries_);
            if (entries_ > kMaxGoalSteps * 2)
                return refuse("もくひょうの ステップが おおすぎるよ", "its goal has too many steps");
            if (value.getType() != Type::MAP)
                return refuse("もくひょうの " + n + "ばんめが じしょ では ないよ",
                              "the goal's entry " + n + " is not a dictionary");
            const ValueMap& map = value.asValueMap();
            const Value* effect = find(map, "effect");
            const Value* body = find(map, "repeat");
            // Exactly one of "effect" and "repeat" is allowed: both present or both absent is
            // refused.
            if ((effect != nullptr) == (body != nullptr))
                return refuse("もくひょうの " + n + "ばんめには effect か repeat の どちらか ひとつ だよ",
                              "the goal's entry " + n + " needs either \"effect\" or \"repeat\"");
            GoalItem item;
            if (effect) {
                if (!step(map, *effect, n, item.step)) return false;
                out.push_back(std::move(item));
                continue;
            }
            // A repeat at the top level sits at depth 1, so kMaxRepeatDepth is the number of
            // repeats that may nest.
            if (depth + 1 > kMaxRepeatDepth)
                return refuse("くりかえしの なかの くりかえしが ふかすぎるよ",
                              "its goal's repeats are nested too deep");
            if (body->getType() != Type::VECTOR || body->asValueVector().empty())
                return refuse("もくひょうの " + n + "ばんめの repeat が からっぽ だよ",
                              "the goal's entry " + n + " repeats nothing");
            const Value* times = find(map, "times");
            const Value* atMost = find(map, "atMost");
            const Value* orMore = find(map, "orMore");
            // A repeat count is an integer from 1 to kMaxRepeatTimes; a real such as 2.0 fails.
            const auto count = [](const Value* v) {
                return v && v->getType() == Type::INTEGER && v->asInt64() >= 1 &&
                       v->asInt64() <= kMaxRepeatTimes;
            };
            // "times" is required; "atMost" must be a valid count when given; "orMore" must be a
            // boolean; and atMost together with orMore true is refused.
            if (!count(times) || (atMost && !count(atMost)) ||
                (orMore && orMore->getType() != Type::BOOLEAN) || (atMost && orMore && orMore->asBool()))
                return refuse("もくひょうの " + n + "ばんめの かいすうが おかしいよ",
                              "the goal's entry " + n + " needs \"times\" (1 to " +
                                  std::to_string(kMaxRepeatTimes) +
                                  "), and \"atMost\" or \"orMore\" at most");
            item.times = static_cast<int>(times->asInt64());
            // With atMost given, that bound; with orMore true, no bound (nullopt); otherwise
            // exactly times, so times 3 alone reads as atMost 3.
            item.atMost = atMost ? std::optional<int>(static_cast<int>(atMost->asInt64()))
                          : orMore && orMore->asBool() ? std::nullopt
                                                       : std::optional<int>(item.times);
            if (!items(body->asValueVector(), depth + 1, item.body)) return false;
            out.push_back(std::move(item));
        }
        return true;
    }

    bool step(const ValueMap& map, const Value& effect, const std::string& n, GoalStep& out) {
        const std::optional<EffectKind> kind =
            effect.getType() == Type::STRING ? effectNamed(effect.asString()) : std::nullopt;
        if (!kind)
            return refuse("もくひょうの " + n + "ばんめの effect が わからないよ",
                          "the goal's entry " + n +
                              " has an unknown \"effect\" (led, beep, car, pins or servo)");
        out.effect = *kind;
        // Keeps the value within int, so the casts below cannot change it.
        const auto whole = [](const Value* v) {
            return v && v->getType() == Type::INTEGER && v->asInt64() >= std::numeric_limits<int>::min() &&
                   v->asInt64() <= std::numeric_limits<int>::max();
        };
        // Accepts integers and reals, but not NaN or infinity.
        const auto number = [](const Value* v) {
            return v && (v->getType() == Type::INTEGER || v->getType() == Type::DOUBLE) &&
                   std::isfinite(v->asDouble());
        };
        const Value* value = find(map, "value");
        const Value* pin = find(map, "pin");
        // A value is required for every effect but beep and must be whole wherever it is given; a
        // pin is required for a servo and must be whole wherever it is given, so {"effect":
        // "beep"} alone reads with value 0.
        if ((*kind != EffectKind::beep && !whole(value)) || (value && !whole(value)) ||
            (*kind == EffectKind::servo && !whole(pin)) || (pin && !whole(pin)))
            return refuse("もくひょうの " + n + "ばんめの value か pin が おかしいよ",
                          "the goal's entry " + n + " needs a whole \"value\" (and a servo its \"pin\")");
        out.value = value ? static_cast<int>(value->asInt64()) : 0;
        // Only a servo keeps its pin; any other effect stores 0.
        out.pin = *kind == EffectKind::servo ? static_cast<int>(pin->asInt64()) : 0;
        const Value* seconds = find(map, "seconds");
        const Value* tolerance = find(map, "tolerance");
        const Value* atLeast = find(map, "atLeast");
        if ((seconds && !number(seconds)) || (tolerance && !number(tolerance)) ||
            (atLeast && atLeast->getType() != Type::BOOLEAN))
            return refuse("もくひょうの " + n + "ばんめの じかんが おかしいよ",
                          "the goal's entry " + n +
                              " has a \"seconds\", \"tolerance\" or \"atLeast\" of the wrong kind");
        if (seconds) out.time.seconds = seconds->asDouble();
        if (tolerance) out.time.tolerance = tolerance->asDouble();
        // atLeast is false unless given as true.
        out.time.atLeast = atLeast && atLeast->asBool();
        return true;
    }

    bool cards(const ValueMap& root, std::vector<program::CardKind>& out) {
        const Value* cards = find(root, "cards");
        // The list must hold 1 to kMaxCards entries, counted before duplicates are dropped.
        if (!cards || cards->getType() != Type::VECTOR || cards->asValueVector().empty() ||
            cards->asValueVector().size() > LessonFile::kMaxCards)
            return refuse("「cards」は 1から " + std::to_string(LessonFile::kMaxCards) + "まいの カードだよ",
                          "its \"cards\" must list 1 to " + std::to_string(LessonFile::kMaxCards) + " cards");
        std::set<program::CardKind> seen;
        for (const Value& card : cards->asValueVector()) {
            const program::CardKind kind = cardKind(card);
            if (kind.tab < 0) return false;
            // A card listed twice is kept once, in the place it first appeared, so three entries
            // naming two cards give two.
            if (seen.insert(kind).second) out.push_back(kind);
        }
        return true;
    }

    // {"tab": set, "index": index} of a card the catalogue has; tab -1 when it is not.
    program::CardKind cardKind(const Value& card) {
        const ValueMap& map = card.asValueMap();
        const Value* tab = find(map, "tab");
        const Value* index = find(map, "index");
        if (card.getType() != Type::MAP || !tab || !index || tab->getType() != Type::INTEGER ||
            index->getType() != Type::INTEGER || !isKnownCard(tab->asInt64(), index->asInt64())) {
            refuse("しらない カードが あるよ",
                   "it names a card this app does not have (\"tab\" and \"index\")");
            return {-1, -1};
        }
        return {static_cast<int>(tab->asInt64()), static_cast<int>(index->asInt64())};
    }

    bool start(const ValueMap& root, std::vector<program::StoredCard>& out) {
        const Value* start = find(root, "start");
        // A lesson without "start" has an empty start program.
        if (!start) return true;
        if (start->getType() != Type::VECTOR || start->asValueVector().size() > SaveDataManager::kMaxCards)
            return refuse(
                "「start」は " + std::to_string(SaveDataManager::kMaxCards) + "まい までの カードだよ",
                "its \"start\" must list at most " + std::to_string(SaveDataManager::kMaxCards) + " cards");
        for (const Value& card : start->asValueVector()) {
            if (cardKind(card).tab < 0) return false;
            const ValueMap& map = card.asValueMap();
            // Each position key is optional, but when present it must be an integer no further
            // than 1,000,000 from zero.
            for (const char* key : {"x", "y", "zorder", "row"}) {
                const Value* v = find(map, key);
                if (v && (v->getType() != Type::INTEGER || std::llabs(v->asInt64()) > 1'000'000))
                    return refuse("「start」の カードの " + std::string(key) + " が おかしいよ",
                                  "a card of its \"start\" has a \"" + std::string(key) +
                                      "\" that is not a whole number");
            }
            const Value* row = find(map, "row");
            // Safe to read as an integer here, because the loop above has already refused a row of
            // any other type.
            if (row && (row->asInt64() < -1 || row->asInt64() >= kFieldRows))
                return refuse("「start」の カードの row が おかしいよ",
                              "a card of its \"start\" names a row outside -1 to 39");
            const Value* value = find(map, "value");
            if (value && (value->getType() != Type::STRING ||
                          value->asString().size() > SaveDataManager::kMaxValueBytes))
                return refuse("「start」の カードの value が おかしいよ",
                              "a card of its \"start\" has a \"value\" that is not text of at most " +
                                  std::to_string(SaveDataManager::kMaxValueBytes) + " bytes");
            const Value* links = find(map, "links");
            // "links" is at most a list of four entries; its contents are left to
            // ProgramFile::read.
            if (links && (links->getType() != Type::VECTOR || links->asValueVector().size() > 4))
                return refuse("「start」の カードの links が おかしいよ",
                              "a card of its \"start\" has \"links\" that are not a list of four");
        }
        // Only after every card passed the checks is the whole list converted; the lesson's start
        // is what ProgramFile::read makes of it.
        out = ProgramFile::read(start->asValueVector());
        return true;
    }

    // Optional; each hint is a two-language text limited to kMaxTextBytes, like the goal's text.
    bool hints(const ValueMap& root, std::vector<LocalText>& out) {
        const Value* hints = find(root, "hints");
        if (!hints) return true;
        if (hints->getType() != Type::VECTOR || hints->asValueVector().size() > LessonFile::kMaxHints)
            return refuse("「hints」は " + std::to_string(LessonFile::kMaxHints) + "つ までだよ",
                          "its \"hints\" must be a list of at most " + std::to_string(LessonFile::kMaxHints));
        for (const Value& hint : hints->asValueVector()) {
            LocalText text;
            if (!localText(&hint, "hints", LessonFile::kMaxTextBytes, text)) return false;
            out.push_back(std::move(text));
        }
        return true;
    }

    // Counts goal entries over the whole goal; fromValue makes a new Reader for each lesson, so
    // the count starts at 0.
    int entries_ = 0;
};

// Both keys are always written, even when one language is empty; an empty string reads back as
// empty.
Value textValue(const LocalText& text) {
    return Value(ValueMap{{"ja", Value(text.ja)}, {"en", Value(text.en)}});
}

// Mirrors Reader::items: an unbounded repeat writes orMore, and atMost is written only when it
// differs from times, so times 3 with atMost 3 writes only "times", which reads back as atMost 3.
ValueVector itemsValue(const std::vector<GoalItem>& items) {
    ValueVector out;
    for (const GoalItem& item : items) {
        ValueMap map;
        if (item.isRepeat()) {
            map["repeat"] = Value(itemsValue(item.body));
            map["times"] = Value(item.times);
            if (!item.atMost) {
                map["orMore"] = Value(true);
            } else if (*item.atMost != item.times) {
                map["atMost"] = Value(*item.atMost);
            }
        } else {
            const GoalStep& step = item.step;
            map["effect"] = Value(effectName(step.effect));
            // value is left out for a beep and pin written only for a servo, as Reader::step
            // expects; seconds only when set, tolerance only when not the default, atLeast only
            // when true.
            if (step.effect != EffectKind::beep) map["value"] = Value(step.value);
            if (step.effect == EffectKind::servo) map["pin"] = Value(step.pin);
            if (step.time.seconds) map["seconds"] = Value(*step.time.seconds);
            if (step.time.tolerance != Timing::kDefaultTolerance)
                map["tolerance"] = Value(step.time.tolerance);
            if (step.time.atLeast) map["atLeast"] = Value(true);
        }
        out.emplace_back(std::move(map));
    }
    return out;
}

} // namespace

// ASCII only: "lesson-2" passes, while "Lesson 2" fails on the capital letter and the space.
bool LessonFile::isLessonId(const std::string& id) {
    if (id.empty() || id.size() > Lesson::kMaxIdLength) return false;
    for (const char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    return true;
}

// The refusal is set only when no lesson was read; on success it is left empty.
LessonFile::Read LessonFile::fromValue(const ValueMap& root) {
    Reader reader;
    Read read;
    read.lesson = reader.lesson(root);
    if (!read.lesson) read.refusal = reader.why;
    return read;
}

LessonFile::Read LessonFile::read(const std::string& fullPath) {
    // The same frame as Reader::refuse, so file-level and content-level reasons look alike.
    const auto refused = [](const std::string& ja, const std::string& en) {
        Read read;
        read.refusal = {"この レッスンは ひらけないよ: " + ja + "。",
                        "This lesson can't be opened: " + en + "."};
        return read;
    };
    engine::FileUtils* files = engine::FileUtils::getInstance();
    // An empty result is told apart below by asking for the file's size: above the cap it is "too
    // large", quoted in KB (256), and otherwise it "cannot be read".
    const std::vector<std::uint8_t> data = files->getDataFromFile(fullPath, kMaxFileBytes);
    if (data.empty()) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(engine::utf8Path(fullPath), ec);
        if (!ec && size > kMaxFileBytes)
            return refused("ファイルが おおきすぎるよ",
                           "the file is larger than " + std::to_string(kMaxFileBytes / 1024) + " KB");
        return refused("ファイルが よめないよ", "the file cannot be read");
    }
    engine::PlistLimits limits;
    limits.maxDepth = kMaxNesting;
    limits.maxValues = kMaxValues;
    // Depth (16) and value count (20,000) are checked on the raw bytes before anything is parsed
    // into values.
    if (!engine::plistFitsLimits(data.data(), data.size(), limits))
        return refused("ファイルが こわれているよ",
                       "the file is damaged, or nested deeper or fuller than a lesson");
    // The file is parsed from its path; an empty root dictionary, as from a file that is no
    // dictionary, is refused as not a lesson.
    const ValueMap root = files->getValueMapFromFile(fullPath);
    if (root.empty()) return refused("これは レッスンの ファイルでは ないよ", "this is not a lesson file");
    return fromValue(root);
}

ValueMap LessonFile::toValue(const Lesson& lesson) {
    ValueMap root;
    // format and version are always the app's own, whatever version the lesson was read from.
    root["format"] = Value(kFormat);
    root["version"] = Value(kVersion);
    root["id"] = Value(lesson.id);
    root["title"] = textValue(lesson.title);
    root["text"] = textValue(lesson.goalText);
    root["goal"] = Value(ValueMap{
        {"steps", Value(itemsValue(lesson.goal.items))},
        {"then", Value(lesson.goal.end == GoalEnd::nothingMore ? "nothing" : "anything")},
    });
    ValueVector cards;
    // Cards are written in the lesson's order, one entry per card.
    for (const program::CardKind& kind : lesson.cards)
        cards.emplace_back(ValueMap{{"tab", Value(kind.tab)}, {"index", Value(kind.index)}});
    root["cards"] = Value(std::move(cards));
    // An empty start program is left out, which Reader reads back as empty.
    if (!lesson.start.empty()) {
        ValueVector start = ProgramFile::write(lesson.start);
        // What the program does not say is left unsaid, as an older program file leaves it.
        for (std::size_t i = 0; i < start.size(); ++i) {
            // Pairs start[i] with lesson.start[i], so it relies on write giving one entry per card
            // in the same order.
            ValueMap& map = start[i].asValueMap();
            if (!lesson.start[i].row) map.erase("row");
            if (!lesson.start[i].links) map.erase("links");
        }
        root["start"] = Value(std::move(start));
    }
    // No hints means no "hints" key, which Reader reads back as none.
    if (!lesson.hints.empty()) {
        ValueVector hints;
        for (const LocalText& hint : lesson.hints)
            hints.push_back(textValue(hint));
        root["hints"] = Value(std::move(hints));
    }
    return root;
}

// The result is whatever writeValueMapToFile reports for the whole map.
bool LessonFile::write(const Lesson& lesson, const std::string& fullPath) {
    return engine::FileUtils::getInstance()->writeValueMapToFile(toValue(lesson), fullPath);
}

} // namespace lessons
