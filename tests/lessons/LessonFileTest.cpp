// Lesson files written and read back, damaged and hostile ones refused, lessons made from
// programs, and each lesson's progress kept in a file of its own.
#include "lessons/LessonFile.h"

#include "LessonsFixture.h"
#include "engine/FileUtils.h"
#include "lessons/BuiltInLessons.h"
#include "lessons/LessonMaker.h"
#include "lessons/LessonProgress.h"
#include "save/SaveDataManager.h"
#include "support/DeepPlists.h"
#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <functional>

using namespace lessons_test;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary directory as the writable path, so the progress files that
// `LessonProgress` saves land under `temp/lessons`. `TearDown` clears the path again, so it does
// not outlive this test's directory.
class LessonFiles : public ::testing::Test {
  protected:
    void SetUp() override { engine::FileUtils::getInstance()->setWritablePath(temp.str()); }
    void TearDown() override { engine::FileUtils::getInstance()->setWritablePath(""); }

    // Writes the bytes exactly as given, in binary mode, so no newlines are translated, and
    // returns the full path. A name with a directory part needs that directory to exist already,
    // since `std::ofstream` creates none; that is why the progress test creates `lessons` before
    // calling this.
    std::string put(const std::string& name, const std::string& bytes) const {
        const fs::path path = temp.path() / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    testing_support::TempDir temp;
};

// Round trip: each built-in lesson is written to its own file, read back and compared whole with
// `operator==`. `SCOPED_TRACE` names the lesson a failure belongs to.
TEST_F(LessonFiles, EveryBuiltInLessonReadsBackAsWritten) {
    for (const Lesson& lesson : builtInLessons()) {
        SCOPED_TRACE(lesson.id);
        const std::string path = (temp.path() / (lesson.id + ".plist")).string();
        ASSERT_TRUE(LessonFile::write(lesson, path));
        const LessonFile::Read read = LessonFile::read(path);
        ASSERT_TRUE(read.ok()) << read.refusal.en;
        EXPECT_EQ(*read.lesson, lesson);
    }
}

// One damage case: a change applied to a fresh copy of a lesson value that is known to be good,
// and a piece of text the English refusal must contain.
struct Damage {
    const char* what;
    std::function<void(ValueMap&)> change;
    const char* refusal; // part of the English reason
};

// Returns a reference, so a case's change edits the copied root in place and not a copy of the
// goal.
ValueMap& goalOf(ValueMap& root) {
    return root["goal"].asValueMap();
}
// Reaches the first step inside the repeat that opens the goal's steps. This path depends on the
// shape of "blink-three": a repeat of two steps.
ValueMap& firstStep(ValueMap& root) {
    return goalOf(root)["steps"].asValueVector()[0].asValueMap()["repeat"].asValueVector()[0].asValueMap();
}

TEST_F(LessonFiles, DamagedAndHostileLessonsAreRefusedWithAReason) {
    // blink-three: a repeat of two steps.
    const ValueMap good = LessonFile::toValue(*findBuiltInLesson("blink-three"));
    // The unchanged value must be accepted, so each refusal below comes from its case's one change
    // alone.
    ASSERT_TRUE(LessonFile::fromValue(good).ok());
    const std::vector<Damage> cases = {
        {"another format", [](ValueMap& r) { r["format"] = Value("kestrel-program"); }, "not a lesson file"},
        {"no version", [](ValueMap& r) { r.erase("version"); }, "\"version\""},
        {"a newer version", [](ValueMap& r) { r["version"] = Value(2); }, "newer Kestrel Cards"},
        {"an id with a path in it", [](ValueMap& r) { r["id"] = Value("../../etc"); }, "\"id\""},
        {"an id too long", [](ValueMap& r) { r["id"] = Value(std::string(41, 'a')); }, "\"id\""},
        {"no title", [](ValueMap& r) { r.erase("title"); }, "\"title\" is missing"},
        {"an empty text", [](ValueMap& r) { r["text"] = Value(ValueMap{}); }, "\"text\" is empty"},
        {"a title of numbers", [](ValueMap& r) { r["title"].asValueMap()["en"] = Value(5); }, "not text"},
        {"a huge hint",
         [](ValueMap& r) {
             // A hint text of 2000 characters must exceed the length allowed for one text.
             r["hints"].asValueVector()[0].asValueMap()["en"] = Value(std::string(2000, 'x'));
         },
         "too long"},
        {"too many hints",
         [](ValueMap& r) {
             // Copies of the first hint are added, so every entry is valid on its own and only the
             // count is at fault.
             ValueVector& hints = r["hints"].asValueVector();
             // The loop stops at `kMaxHints + 1` entries, exactly one past the limit.
             while (hints.size() <= LessonFile::kMaxHints)
                 hints.push_back(hints[0]);
         },
         "\"hints\""},
        {"no goal", [](ValueMap& r) { r.erase("goal"); }, "\"goal\""},
        {"a goal without steps", [](ValueMap& r) { goalOf(r)["steps"] = Value(ValueVector{}); },
         "goal cannot be"},
        {"an unknown effect", [](ValueMap& r) { firstStep(r)["effect"] = Value("laser"); },
         "unknown \"effect\""},
        {"an effect and a repeat",
         [](ValueMap& r) { goalOf(r)["steps"].asValueVector()[0].asValueMap()["effect"] = Value("led"); },
         "either \"effect\" or \"repeat\""},
        {"a time of text", [](ValueMap& r) { firstStep(r)["seconds"] = Value("1"); }, "wrong kind"},
        {"a step that lasts for ages", [](ValueMap& r) { firstStep(r)["seconds"] = Value(1e9); },
         "goal cannot be"},
        {"a count of zero",
         [](ValueMap& r) { goalOf(r)["steps"].asValueVector()[0].asValueMap()["times"] = Value(0); },
         "\"times\""},
        {"a count beyond the limit",
         [](ValueMap& r) { goalOf(r)["steps"].asValueVector()[0].asValueMap()["times"] = Value(1'000'000); },
         "\"times\""},
        {"the LED on twice",
         [](ValueMap& r) {
             // The repeat's second step gets `value` 1. As the case's name says, the LED is then
             // on twice, and the goal is refused as unreachable, not as malformed.
             goalOf(r)["steps"]
                 .asValueVector()[0]
                 .asValueMap()["repeat"]
                 .asValueVector()[1]
                 .asValueMap()["value"] = Value(1);
         },
         "goal cannot be"},
        {"a card the app lacks",
         [](ValueMap& r) { r["cards"].asValueVector()[0].asValueMap()["index"] = Value(999); },
         "card this app"},
        {"no cards", [](ValueMap& r) { r["cards"] = Value(ValueVector{}); }, "\"cards\""},
        {"a card that is no dictionary", [](ValueMap& r) { r["cards"].asValueVector()[0] = Value(3); },
         "card this app"},
        {"a start card on row 500",
         [](ValueMap& r) {
             // A start card placed at row 500, outside the field's rows.
             r["start"] = Value(
                 ValueVector{Value(ValueMap{{"tab", Value(0)}, {"index", Value(0)}, {"row", Value(500)}})});
         },
         "row outside"},
        {"a start card with a long number",
         [](ValueMap& r) {
             // A start value of 99 digits, longer than any number card holds. Here it is refused,
             // while damaged progress only has such a value cut.
             r["start"] = Value(ValueVector{Value(
                 ValueMap{{"tab", Value(0)}, {"index", Value(0)}, {"value", Value(std::string(99, '9'))}})});
         },
         "\"value\""},
    };
    // Every case starts from a fresh copy of `good`, so no change carries over into the next case.
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.what);
        ValueMap root = good;
        c.change(root);
        const LessonFile::Read read = LessonFile::fromValue(root);
        EXPECT_FALSE(read.ok());
        EXPECT_NE(read.refusal.en.find(c.refusal), std::string::npos) << read.refusal.en;
        // `rfind(prefix, 0)` only looks at position 0, so it returns 0 exactly when the refusal
        // starts with the prefix, in both languages.
        EXPECT_EQ(read.refusal.en.rfind("This lesson can't be opened: ", 0), 0u) << read.refusal.en;
        EXPECT_EQ(read.refusal.ja.rfind("この レッスンは ひらけないよ: ", 0), 0u) << read.refusal.ja;
    }
}

// Control characters are dropped rather than refused. The lesson as read must then survive a write
// and a second read unchanged.
TEST_F(LessonFiles, ControlCharactersInTextsAreLeftOutSoThatTheLessonIsWrittenAsItWasRead) {
    ValueMap root = LessonFile::toValue(*findBuiltInLesson("blink-three"));
    // The length 9 is needed because "3かい" is 7 bytes in UTF-8 (1 + 3 + 3), plus `\x01` and
    // `\x1f`. The NUL is appended separately, because a literal would end there. Only the control
    // bytes vanish: "3かいてんめつ".
    root["title"].asValueMap()["ja"] =
        Value(std::string("3かい\x01\x1f", 9) + std::string(1, '\0') + "てんめつ");
    // Tab and newline are kept while `\x7f` is dropped, as the expected English text shows.
    root["text"].asValueMap()["en"] = Value("Blink\tthe LED\nthree times.\x7f");
    const LessonFile::Read read = LessonFile::fromValue(root);
    ASSERT_TRUE(read.ok()) << read.refusal.en;
    EXPECT_EQ(read.lesson->title.ja, "3かいてんめつ");
    EXPECT_EQ(read.lesson->goalText.en, "Blink\tthe LED\nthree times.");
    const std::string path = (temp.path() / "clean.plist").string();
    ASSERT_TRUE(LessonFile::write(*read.lesson, path));
    const LessonFile::Read again = LessonFile::read(path);
    ASSERT_TRUE(again.ok()) << again.refusal.en;
    EXPECT_EQ(*again.lesson, *read.lesson);
}

// Each of these byte strings must be refused from the file itself, with a reason that is non-empty
// in both languages.
TEST_F(LessonFiles, FilesThatAreNoLessonAreRefused) {
    // Covered: an empty file, plain text, a plist whose root is not a dictionary, a cut-off
    // dictionary, 10,000 levels of nesting, a file one byte over `kMaxFileBytes`, and a binary
    // plist header followed by junk.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"empty", ""},
        {"text", "blink the LED please"},
        {"a plist array",
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>x</string></array></plist>"},
        {"cut short", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>format</key><string>kes"},
        {"nested deep", testing_support::nestedXml(10'000)},
        {"too large", std::string(LessonFile::kMaxFileBytes + 1, ' ')},
        {"binary rubbish", std::string("bplist00\xff\xff\xff\xff\x00\x01", 14)},
    };
    for (const auto& [what, bytes] : files) {
        SCOPED_TRACE(what);
        const LessonFile::Read read = LessonFile::read(put("damaged.plist", bytes));
        EXPECT_FALSE(read.ok());
        EXPECT_FALSE(read.refusal.en.empty());
        EXPECT_FALSE(read.refusal.ja.empty());
    }
    // A path with no file behind it is refused too.
    EXPECT_FALSE(LessonFile::read((temp.path() / "missing.plist").string()).ok());
}

// ---- a lesson made from a program ---------------------------------------------------------------

TEST_F(LessonFiles, ALessonMadeFromAProgramIsMetByThatProgram) {
    // Programs with a counted loop, an endless loop, movement with stop, a prefix before an
    // endless loop, and servos without loops.
    const std::vector<std::pair<const char*, std::vector<RowCard>>> programs = {
        {"blink three times",
         {card(kRepeat3), card(kLedOn), card(kWait1), card(kLedOff), card(kWait1), card(kRepeat3End)}},
        {"blink for ever",
         {card(kForever), card(kLedOn), card(kWait1), card(kLedOff), card(kWait1), card(kForeverEnd)}},
        {"there and back",
         {card(kForward), card(kWait1), card(kWait1), card(kBack), card(kWait1), card(kWait1), card(kStop)}},
        {"a start, then a rhythm for ever",
         {card(kLedOn), card(kWait1), card(kForever), card(kBeep), card(kWaitAny, "0.5"), card(kBeep),
          card(kWaitAny, "1.5"), card(kForeverEnd)}},
        {"both servos",
         {card(kLeftServo1), card(kRightServo1), card(kWait1), card(kLeftServo3), card(kRightServo3)}},
    };
    // Each program is made into a lesson on each target, and each such lesson is then checked on
    // both targets.
    for (const auto& [what, rows] : programs)
        for (const Target target : kTargets) {
            SCOPED_TRACE(std::string(what) + " on " + targetName(target));
            const LessonMaker::Made made = LessonMaker::fromProgram(onRows(rows), target, "made");
            ASSERT_TRUE(made.ok()) << made.refusal.en;
            const Lesson& lesson = *made.lesson;
            for (const Target other : kTargets) {
                // A goal made on one target must be met by the same program on the other target as
                // well.
                const CheckResult r = check(rows, other, lesson.goal);
                EXPECT_TRUE(r.met()) << ::testing::PrintToString(r);
            }
            // Every card kind the program uses must be allowed in the lesson made from it, or the
            // program could not be laid again.
            for (const RowCard& row : rows)
                EXPECT_TRUE(lesson.allows(row.kind));
            // A teacher saves it, edits it, shares it.
            const std::string path = (temp.path() / "made.plist").string();
            ASSERT_TRUE(LessonFile::write(lesson, path));
            const LessonFile::Read read = LessonFile::read(path);
            ASSERT_TRUE(read.ok()) << read.refusal.en;
            EXPECT_EQ(*read.lesson, lesson);
        }
}

// The goal is compared step for step, not only by being met.
TEST_F(LessonFiles, AMadeGoalRepeatsWhatTheProgramRepeats) {
    const LessonMaker::Made three = LessonMaker::fromProgram(
        onRows({card(kRepeat3), card(kLedOn), card(kWait1), card(kLedOff), card(kWait1), card(kRepeat3End)}),
        Target::jam, "three");
    ASSERT_TRUE(three.ok());
    // LED on for 1 s, then off for 1 s, repeated at least 3 and at most 3 times: exactly three.
    const GoalItem blink = repeat({one(led(1, 1.0)), one(led(0, 1.0))}, 3, 3);
    EXPECT_EQ(three.lesson->goal, (Goal{{blink}, GoalEnd::nothingMore}));

    const LessonMaker::Made forever = LessonMaker::fromProgram(
        onRows({card(kForever), card(kLedOn), card(kWait1), card(kLedOff), card(kWait1), card(kForeverEnd)}),
        Target::latte, "forever");
    ASSERT_TRUE(forever.ok());
    // The endless loop gives the same body with at least 3 repeats and `std::nullopt` as its upper
    // bound.
    EXPECT_EQ(forever.lesson->goal,
              (Goal{{repeat({one(led(1, 1.0)), one(led(0, 1.0))}, 3, std::nullopt)}, GoalEnd::nothingMore}));
    // A goal from a program the builtin "blink-three" checks is the same goal.
    EXPECT_TRUE(checkProgram(StoredField(onRows({card(kRepeat3), card(kLedOn), card(kWait1), card(kLedOff),
                                                 card(kWait1), card(kRepeat3End)})),
                             Target::jam, three.lesson->goal)
                    .met());
}

// No rows, only a wait, and an LED turned off then a wait all make the board do nothing visible,
// so each gets the same refusal.
TEST_F(LessonFiles, AProgramThatDoesNothingVisibleMakesNoLesson) {
    for (const std::vector<RowCard>& rows :
         {std::vector<RowCard>{}, {card(kWait1)}, {card(kLedOff), card(kWait3)}}) {
        const LessonMaker::Made made = LessonMaker::fromProgram(onRows(rows), Target::jam, "nothing");
        EXPECT_FALSE(made.ok());
        EXPECT_EQ(made.refusal.en, "This program can't become a lesson: the board does nothing with it.");
    }
}

// ---- progress -----------------------------------------------------------------------------------

TEST_F(LessonFiles, ProgressIsKeptPerLessonAndSurvivesARestart) {
    // Loading an id that was never saved yields a default-constructed `LessonProgress`.
    EXPECT_EQ(LessonProgress::load("blink"), LessonProgress{});
    LessonProgress blink{true, onRows({card(kForever), card(kLedOn), card(kWait1), card(kForeverEnd)})};
    ASSERT_TRUE(blink.save("blink"));
    LessonProgress drive{false, onRows({card(kForward), card(kWaitAny, "2.5")})};
    ASSERT_TRUE(drive.save("drive"));
    EXPECT_EQ(LessonProgress::load("blink"), blink);
    EXPECT_EQ(LessonProgress::load("drive"), drive);
    // Progress lives at `<writable path>/lessons/<id>.plist`, one file per lesson.
    EXPECT_TRUE(fs::exists(temp.path() / "lessons" / "blink.plist"));

    // Written again: the new state, and nothing left of the write beside it.
    blink.done = false;
    ASSERT_TRUE(blink.save("blink"));
    EXPECT_EQ(LessonProgress::load("blink"), blink);
    // Exactly two files, blink and drive, must be left after the rewrite. Any extra file left
    // behind by the write would raise the count.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(temp.path() / "lessons"))
        ++files;
    EXPECT_EQ(files, 2u);
}

TEST_F(LessonFiles, DamagedProgressReadsAsNoneAndHostileIdsWriteNothing) {
    // Created by hand, because `put` does not create directories.
    fs::create_directories(temp.path() / "lessons");
    // Damaged progress: an empty file, text, deep nesting, and `done` stored as a string instead
    // of a boolean. Each reads as no progress.
    const std::vector<std::string> damaged = {
        "", "rubbish", testing_support::nestedXml(10'000),
        "<?xml version=\"1.0\"?><plist "
        "version=\"1.0\"><dict><key>done</key><string>yes</string></dict></plist>"};
    for (const std::string& bytes : damaged) {
        put("lessons/blink.plist", bytes);
        EXPECT_EQ(LessonProgress::load("blink"), LessonProgress{});
    }
    // A number as long as no number card holds is cut, as a saved program's is.
    put("lessons/blink.plist",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>done</key><true/><key>program</key><array>"
        "<dict><key>tab</key><integer>2</integer><key>index</key><integer>2</integer><key>row</"
        "key><integer>0</integer>"
        "<key>value</key><string>" +
            std::string(5000, '9') + "</string></dict></array></dict></plist>");
    // A 5000-digit value is accepted but shortened to `SaveDataManager::kMaxValueBytes`
    // characters, while `done` and the one card are kept.
    const LessonProgress cut = LessonProgress::load("blink");
    EXPECT_TRUE(cut.done);
    ASSERT_EQ(cut.program.size(), 1u);
    EXPECT_EQ(cut.program[0].value, std::string(SaveDataManager::kMaxValueBytes, '9'));

    // Ids that climb out of the directory, are empty, have capitals or contain a slash are refused
    // on save, and load gives the default.
    for (const std::string id : {"../escape", "", "Blink", "a/b"}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE((LessonProgress{true, {}}).save(id));
        EXPECT_EQ(LessonProgress::load(id), LessonProgress{});
    }
    // Nothing was written into the writable path itself by the "../escape" id.
    EXPECT_FALSE(fs::exists(temp.path() / "escape.plist"));
}

} // namespace
