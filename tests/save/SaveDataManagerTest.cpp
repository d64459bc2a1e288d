/*
 * Follows the save list from a first start through saving, resaving, removing and restarting. A
 * fixed clock makes every title and modify stamp an exact string. Further tests check that loading
 * without a stored or readable program gives empty cards, and that removal deletes only the files
 * of records the list holds.
 */
#include "SaveFixture.h"

using engine::RefPtr;
using engine::Value;
using engine::ValueMap;

TEST_F(SaveFixture, LifeOfTheListFromFirstStart) {
    ASSERT_FALSE(fs::exists(file("savedatas")));

    // First start: the folder and an empty list appear.
    SaveDataManager* saves = manager();
    // Set before the first save, so title and modify read 2024/03/07 09:05:03, zero-padded.
    saves->setClock([] { return localTm(2024, 3, 7, 9, 5, 3); });
    ASSERT_TRUE(fs::is_directory(file("savedatas")));
    ASSERT_TRUE(fs::is_regular_file(file("savedatas/list.plist")));
    ValueMap list = listFile();
    EXPECT_EQ(list.at("lastid").getType(), Value::Type::INTEGER);
    EXPECT_EQ(list.at("lastid").asInt(), 0);
    EXPECT_EQ(list.at("datas").getType(), Value::Type::VECTOR);
    EXPECT_TRUE(list.at("datas").asValueVector().empty());
    EXPECT_EQ(saves->getDataCount(), 0);

    // The first program ever stored.
    RefPtr<SaveData> first = SaveData::create();
    // saveProgram returns false on a record's first save and true on a later save of the same
    // record, as the resave of second shows.
    EXPECT_FALSE(saves->saveProgram(first, cardsNamed("one")));
    // Starting from lastid 0, the first identifier is 1, and both paths follow from it.
    EXPECT_EQ(first->identifier, 1);
    EXPECT_EQ(first->path, "savedatas/1.plist");
    EXPECT_EQ(first->imagepath, "savedatas/img1.png");
    EXPECT_EQ(first->title, "2024/03/07 09:05:03");
    EXPECT_EQ(first->modify, "2024/03/07 09:05:03");
    EXPECT_EQ(listFile().at("lastid").asInt(), 1);
    EXPECT_EQ(listedIdentifiers(), std::vector<int>{1});
    EXPECT_EQ(saves->loadProgram(first), cardsNamed("one"));

    // Newest first, on disk and in memory.
    RefPtr<SaveData> second = newProgram("two");
    RefPtr<SaveData> third = newProgram("three");
    EXPECT_EQ(listedIdentifiers(), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(memoryIdentifiers(), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(saves->getDataAt(0), third.get());
    EXPECT_EQ(saves->getDataAt(2), first.get());
    // Out-of-range indices in either direction give nullptr.
    EXPECT_EQ(saves->getDataAt(-1), nullptr);
    EXPECT_EQ(saves->getDataAt(saves->getDataCount()), nullptr);

    // Saving again rewrites only the program file.
    const std::string listBefore = bytes("savedatas/list.plist");
    // A new clock value makes a changed stamp visible; a resave must keep modify and leave the
    // list bytes identical.
    saves->setClock([] { return localTm(2025, 1, 2, 3, 4, 5); });
    EXPECT_TRUE(saves->saveProgram(second, cardsNamed("two, edited", 5)));
    EXPECT_EQ(bytes("savedatas/list.plist"), listBefore);
    EXPECT_EQ(second->modify, "2024/03/07 09:05:03");
    EXPECT_EQ(saves->loadProgram(second), cardsNamed("two, edited", 5));

    // Removing the newest keeps its identifier spent.
    put("savedatas/img3.png", "thumbnail");
    saves->removeData(third);
    EXPECT_FALSE(fs::exists(file("savedatas/3.plist")));
    EXPECT_FALSE(fs::exists(file("savedatas/img3.png")));
    EXPECT_EQ(listedIdentifiers(), (std::vector<int>{2, 1}));
    // lastid stays 3 after record 3 is removed, so 4 comes next instead of reusing 3.
    EXPECT_EQ(listFile().at("lastid").asInt(), 3);
    EXPECT_EQ(saves->getLastId(), 3);
    RefPtr<SaveData> fourth = newProgram("four");
    EXPECT_EQ(fourth->identifier, 4);
    EXPECT_EQ(fourth->path, "savedatas/4.plist");
    EXPECT_EQ(fourth->imagepath, "savedatas/img4.png");
    // The full path is the temp root string joined directly to the relative imagepath.
    EXPECT_EQ(saves->getImageFullPath(fourth), temp.str() + "savedatas/img4.png");

    // The next start sees the same list.
    saves = restart();
    ASSERT_EQ(saves->getDataCount(), 3);
    EXPECT_EQ(memoryIdentifiers(), (std::vector<int>{4, 2, 1}));
    EXPECT_EQ(saves->getLastId(), 4);
    const SaveData* loaded = saves->getDataAt(0);
    // fourth was created under the 2025 clock, so its stamps read that date after the reload.
    EXPECT_EQ(loaded->title, "2025/01/02 03:04:05");
    EXPECT_EQ(loaded->modify, "2025/01/02 03:04:05");
    EXPECT_EQ(loaded->path, "savedatas/4.plist");
    EXPECT_EQ(loaded->imagepath, "savedatas/img4.png");
    EXPECT_EQ(saves->loadProgram(saves->getDataAt(1)), cardsNamed("two, edited", 5));
    // Loading a clean list does not rewrite it.
    const std::string listAtStart = bytes("savedatas/list.plist");
    restart();
    EXPECT_EQ(bytes("savedatas/list.plist"), listAtStart);
}

TEST_F(SaveFixture, ReadingWithoutAStoredProgram) {
    RefPtr<SaveData> fresh = SaveData::create();
    // Null and a record never saved both give empty cards.
    EXPECT_TRUE(manager()->loadProgram(nullptr).empty());
    EXPECT_TRUE(manager()->loadProgram(fresh).empty());

    // A missing or unreadable program file opens as an empty field.
    RefPtr<SaveData> data = newProgram("gone");
    fs::remove(file(data->path));
    EXPECT_TRUE(manager()->loadProgram(data).empty());
    // A truncated plist reads as empty, like a missing file.
    put(data->path, "<?xml version=\"1.0\"?><plist><array><dict>");
    EXPECT_TRUE(manager()->loadProgram(data).empty());
}

TEST_F(SaveFixture, RemovingTouchesOnlyTheRecordsOwnFiles) {
    RefPtr<SaveData> kept = newProgram("kept");
    RefPtr<SaveData> removed = newProgram("removed");
    put("victim.plist", "keep me");

    // A record whose paths were changed after it was stored is dropped without following them.
    removed->path = "savedatas/../victim.plist";
    manager()->removeData(removed);
    EXPECT_EQ(bytes("victim.plist"), "keep me");
    EXPECT_EQ(memoryIdentifiers(), std::vector<int>{1});
    EXPECT_EQ(listedIdentifiers(), std::vector<int>{1});

    // A record the list does not hold has no files to lose.
    RefPtr<SaveData> stranger = SaveData::create();
    // Same identifier and paths as kept but a different object; removal must not act on it, so
    // kept's file and list entry stay.
    stranger->identifier = kept->identifier;
    stranger->path = kept->path;
    stranger->imagepath = kept->imagepath;
    manager()->removeData(stranger);
    // A null record is also passed over without effect.
    manager()->removeData(nullptr);
    EXPECT_TRUE(fs::exists(file(kept->path)));
    EXPECT_EQ(manager()->getDataCount(), 1);
}
