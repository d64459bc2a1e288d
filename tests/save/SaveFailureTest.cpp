#include "SaveFixture.h"
#include "faults/FaultSupport.h"

#include <sys/stat.h>

using engine::RefPtr;

// Writes are made to fail by means that hold for root, which permission bits do not stop.

namespace {

// While a limit holds, every file written past 4 KiB fails, as on a full disk: a program of this
// many cards cannot be written, while the list of a few programs, or a small program, still can.
constexpr rlim_t kFileLimit = 4096;
constexpr int kTooLarge = 200;

} // namespace

TEST_F(SaveFixture, FailedFirstSaveStaysRegisteredUntilAWriteSucceeds) {
    SaveDataManager* saves = manager();
    const std::string listBefore = bytes("savedatas/list.plist");

    saves->setClock([] { return localTm(2024, 5, 1, 8, 0, 0); });
    RefPtr<SaveData> data = SaveData::create();
    {
        const faults::FileSizeLimit limit(kFileLimit);
        EXPECT_FALSE(saves->saveProgram(data, cardsNamed("first try", kTooLarge)));
        // The list can be written meanwhile, and it does not name the record.
        EXPECT_TRUE(saves->writeList());
    }
    EXPECT_EQ(saves->getDataCount(), 1);
    EXPECT_EQ(saves->getDataAt(0), data.get());
    EXPECT_EQ(data->identifier, 1);
    EXPECT_EQ(data->path, "savedatas/1.plist");
    EXPECT_EQ(data->imagepath, "savedatas/img1.png");
    EXPECT_EQ(data->title, "2024/05/01 08:00:00");
    EXPECT_TRUE(data->modify.empty());
    EXPECT_EQ(saves->getLastId(), 0);
    EXPECT_EQ(bytes("savedatas/list.plist"), listBefore);
    EXPECT_FALSE(fs::exists(file("savedatas/1.plist")));

    saves->setClock([] { return localTm(2024, 5, 1, 8, 0, 30); });
    EXPECT_TRUE(saves->saveProgram(data, cardsNamed("second try")));
    EXPECT_EQ(data->identifier, 1);
    EXPECT_EQ(data->modify, "2024/05/01 08:00:30");
    EXPECT_EQ(data->title, "2024/05/01 08:00:00");
    EXPECT_EQ(saves->getLastId(), 1);
    EXPECT_EQ(listedIdentifiers(), std::vector<int>{1});
    EXPECT_EQ(saves->loadProgram(data), cardsNamed("second try"));
}

TEST_F(SaveFixture, ProgramStoredWhileAnotherIsUncommittedGetsItsOwnIdentifier) {
    SaveDataManager* saves = manager();
    RefPtr<SaveData> failed = SaveData::create();
    RefPtr<SaveData> other;
    {
        const faults::FileSizeLimit limit(kFileLimit);
        EXPECT_FALSE(saves->saveProgram(failed, cardsNamed("failed", kTooLarge)));
        other = newProgram("other");
    }
    EXPECT_EQ(failed->identifier, 1);
    EXPECT_EQ(other->identifier, 2);
    EXPECT_EQ(other->path, "savedatas/2.plist");
    // Only what was written is listed on disk.
    EXPECT_EQ(listedIdentifiers(), std::vector<int>{2});
    EXPECT_EQ(listFile().at("lastid").asInt(), 2);
    EXPECT_EQ(memoryIdentifiers(), (std::vector<int>{2, 1}));

    EXPECT_TRUE(saves->saveProgram(failed, cardsNamed("failed, now stored")));
    EXPECT_EQ(listedIdentifiers(), (std::vector<int>{2, 1}));
    EXPECT_EQ(saves->getLastId(), 2);

    saves = restart();
    EXPECT_EQ(memoryIdentifiers(), (std::vector<int>{2, 1}));
    EXPECT_EQ(saves->loadProgram(saves->getDataAt(0)), cardsNamed("other"));
    EXPECT_EQ(saves->loadProgram(saves->getDataAt(1)), cardsNamed("failed, now stored"));
}

TEST_F(SaveFixture, NeverSavedProgramIsGoneAfterRestart) {
    manager();
    RefPtr<SaveData> failed = SaveData::create();
    {
        const faults::FileSizeLimit limit(kFileLimit);
        EXPECT_FALSE(manager()->saveProgram(failed, cardsNamed("failed", kTooLarge)));
    }
    EXPECT_EQ(failed->identifier, 1);
    failed = nullptr;
    SaveDataManager* saves = restart();
    EXPECT_EQ(saves->getDataCount(), 0);
    // Its identifier was handed out in a run that is over and nothing was written: it may serve again.
    EXPECT_EQ(newProgram("next")->identifier, 1);
}

TEST_F(SaveFixture, FailedLaterSaveChangesNothing) {
    SaveDataManager* saves = manager();
    RefPtr<SaveData> data = newProgram("stored");
    const std::string listBefore = bytes("savedatas/list.plist");
    const std::string modifyBefore = data->modify;
    fs::remove(file(data->path));
    fs::create_directories(file(data->path));
    saves->setClock([] { return localTm(2030, 1, 1, 0, 0, 0); });
    EXPECT_TRUE(saves->saveProgram(data, cardsNamed("lost")));
    EXPECT_EQ(bytes("savedatas/list.plist"), listBefore);
    EXPECT_EQ(data->modify, modifyBefore);
    EXPECT_EQ(saves->getLastId(), 1);
    EXPECT_EQ(memoryIdentifiers(), std::vector<int>{1});
}

TEST_F(SaveFixture, ListThatCannotBeWrittenLeavesTheRecordUncommitted) {
    SaveDataManager* saves = manager();
    fs::remove(file("savedatas/list.plist"));
    fs::create_directories(file("savedatas/list.plist"));
    RefPtr<SaveData> data = SaveData::create();
    EXPECT_FALSE(saves->saveProgram(data, cardsNamed("written")));
    EXPECT_EQ(saves->getLastId(), 0);
    EXPECT_TRUE(data->modify.empty());

    fs::remove(file("savedatas/list.plist"));
    EXPECT_TRUE(saves->saveProgram(data, cardsNamed("written")));
    EXPECT_EQ(saves->getLastId(), 1);
    EXPECT_EQ(listedIdentifiers(), std::vector<int>{1});
}

TEST_F(SaveFixture, RemovalThatCannotBeListedKeepsTheFiles) {
    SaveDataManager* saves = manager();
    RefPtr<SaveData> data = newProgram("kept");
    fs::remove(file("savedatas/list.plist"));
    fs::create_directories(file("savedatas/list.plist"));
    EXPECT_FALSE(saves->removeData(data));
    // Still listed, as the list on the disk and the next start have it.
    EXPECT_EQ(saves->getDataCount(), 1);
    EXPECT_TRUE(fs::exists(file("savedatas/1.plist")));

    fs::remove(file("savedatas/list.plist"));
    EXPECT_TRUE(saves->removeData(data));
    EXPECT_EQ(saves->getDataCount(), 0);
    EXPECT_FALSE(fs::exists(file("savedatas/1.plist")));
}

TEST_F(SaveFixture, IdentifiersSkipFilesAlreadyThere) {
    manager();
    put("savedatas/1.plist", "left by a crash before the list was written");
    put("savedatas/img2.png", "stray thumbnail");
    RefPtr<SaveData> data = newProgram("new");
    EXPECT_EQ(data->identifier, 3);
    EXPECT_EQ(bytes("savedatas/1.plist"), "left by a crash before the list was written");
    EXPECT_EQ(bytes("savedatas/img2.png"), "stray thumbnail");
}

// A folder, link or other entry where the next program's file or thumbnail would go is passed
// over, in this session and the next, and left as it is.
TEST_F(SaveFixture, NewProgramsAreSavedPastAnEntryInTheWayOfTheirFiles) {
    struct Case {
        const char* name;
        const char* path;
        fs::file_type type;
    };
    const std::vector<Case> cases = {
        {"folder as the program file", "savedatas/1.plist", fs::file_type::directory},
        {"folder as the thumbnail", "savedatas/img1.png", fs::file_type::directory},
        {"dangling link as the program file", "savedatas/1.plist", fs::file_type::symlink},
        {"dangling link as the thumbnail", "savedatas/img1.png", fs::file_type::symlink},
        {"named pipe as the program file", "savedatas/1.plist", fs::file_type::fifo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveDataManager::destroyInstance();
        fs::remove_all(file("savedatas"));
        const fs::path obstacle = file(c.path);
        fs::create_directories(obstacle.parent_path());
        switch (c.type) {
        case fs::file_type::directory:
            fs::create_directory(obstacle);
            break;
        case fs::file_type::symlink:
            fs::create_symlink(file("nowhere"), obstacle);
            break;
        default:
            ASSERT_EQ(::mkfifo(obstacle.c_str(), 0644), 0);
        }
        SaveDataManager* saves = restart();

        RefPtr<SaveData> first = SaveData::create();
        EXPECT_FALSE(saves->saveProgram(first, cardsNamed("first")));
        EXPECT_EQ(first->identifier, 2);
        EXPECT_FALSE(first->modify.empty());
        EXPECT_EQ(listedIdentifiers(), std::vector<int>{2});
        EXPECT_EQ(saves->loadProgram(first), cardsNamed("first"));
        first = nullptr;

        // The list forgets nothing, and the next session does not stumble either.
        saves = restart();
        RefPtr<SaveData> second = newProgram("second");
        EXPECT_EQ(second->identifier, 3);
        EXPECT_EQ(memoryIdentifiers(), (std::vector<int>{3, 2}));
        EXPECT_EQ(fs::symlink_status(obstacle).type(), c.type);
    }
}

// A new program whose first save wrote its file but not the list (a nearly full disk, or a crash
// between the two writes) is back at the next start, though that start reads a list in good
// order: titled with the time its file was written, with its thumbnail, and listed at once.
TEST_F(SaveFixture, AProgramTheListDoesNotNameIsTakenInAtTheNextStart) {
    SaveDataManager* saves = manager();
    newProgram("listed");
    const std::string list = "savedatas/list.plist";
    const std::string listBefore = bytes(list);
    fs::remove(file(list));
    fs::create_directories(file(list));
    RefPtr<SaveData> unlisted = SaveData::create();
    EXPECT_FALSE(saves->saveProgram(unlisted, cardsNamed("unlisted")));
    ASSERT_EQ(unlisted->identifier, 2);
    ASSERT_TRUE(fs::exists(file("savedatas/2.plist")));
    put("savedatas/img2.png", "thumbnail");
    fs::remove(file(list));
    put(list, listBefore);
    // 7 March 2024, 09:05:03 UTC.
    const auto written = std::chrono::system_clock::from_time_t(1709802303);
    fs::last_write_time(file("savedatas/2.plist"), std::chrono::file_clock::from_sys(written));
    unlisted = nullptr;

    saves = restart();
    EXPECT_EQ(memoryIdentifiers(), (std::vector<int>{2, 1}));
    SaveData* back = saves->getDataAt(0);
    EXPECT_EQ(saves->loadProgram(back), cardsNamed("unlisted"));
    const std::time_t t = std::chrono::system_clock::to_time_t(written);
    std::tm local{};
    localtime_r(&t, &local);
    EXPECT_EQ(back->title, SaveDataManager::makeTimestamp(local));
    EXPECT_EQ(back->modify, back->title);
    EXPECT_EQ(saves->getImageFullPath(back), file("savedatas/img2.png").string());
    EXPECT_EQ(saves->loadProgram(saves->getDataAt(1)), cardsNamed("listed"));
    EXPECT_EQ(listedIdentifiers(), (std::vector<int>{2, 1}));
    EXPECT_EQ(newProgram("next")->identifier, 3);

    // And the start after that finds everything as it was left.
    saves = restart();
    EXPECT_EQ(memoryIdentifiers(), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(saves->getDataAt(1)->title, SaveDataManager::makeTimestamp(local));
}
