/*
 * Checks how the save manager recovers when savedatas/list.plist is damaged. Each case writes
 * programs 1 and 2 as real files beside a corrupt list, then restarts the manager. It expects both
 * programs to be listed newest first, in memory and on disk. The bad list must be copied aside
 * byte for byte unless it was still readable, and files outside savedatas must stay untouched even
 * after every record is removed. Further tests cover unlisted numbered program files, successive
 * damaged lists, and a folder with no list at all.
 */
#include "SaveFixture.h"

#include <algorithm>
#include <plist/plist.h>

using engine::Value;

namespace {

// Builds one list entry from raw XML fragments, so a caller can put any element type in each slot;
// modify is always a fixed string. For example, record("<integer>3</integer>", ...) gives a dict
// whose identifier is integer 3, with title defaulting to the string t.
std::string record(const std::string& identifier, const std::string& path, const std::string& imagepath,
                   const std::string& title = "<string>t</string>") {
    return "<dict><key>identifier</key>" + identifier + "<key>title</key>" + title + "<key>path</key>" +
           path + "<key>imagepath</key>" + imagepath +
           "<key>modify</key><string>2020/1/1 0:0:0</string></dict>";
}

// Well-formed entry whose fields match what the tests later expect. For id 2 that is path
// savedatas/2.plist, imagepath savedatas/img2.png and title program 2.
std::string goodRecord(int id) {
    const std::string n = std::to_string(id);
    return record("<integer>" + n + "</integer>", "<string>savedatas/" + n + ".plist</string>",
                  "<string>savedatas/img" + n + ".png</string>", "<string>program " + n + "</string>");
}

// Splices the lastid and datas fragments unchecked into a full XML plist root dict, so a case can
// give them any type or shape.
std::string listXml(const std::string& lastid, const std::string& datas) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict><key>lastid</key>" +
           lastid + "<key>datas</key>" + datas + "</dict></plist>\n";
}

// The undamaged list: lastid 2 and records 2 then 1, newest first, the order the tests expect
// after loading.
std::string goodList() {
    return listXml("<integer>2</integer>", "<array>" + goodRecord(2) + goodRecord(1) + "</array>");
}

// The same content as goodList re-encoded by libplist as a binary plist; the damage table expects
// nothing to be moved aside for it.
std::string binaryList() {
    const std::string xml = goodList();
    plist_t root = nullptr;
    plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &root);
    char* bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bin, &length);
    // The explicit length bounds the copy, since binary plist data can hold zero bytes; the copy
    // is made before the buffer is freed.
    std::string out(bin, length);
    plist_to_bin_free(bin);
    plist_free(root);
    return out;
}

// One kind of damage: name labels the trace, and list is the exact bytes written as list.plist.
struct DamageCase {
    const char* name;
    std::string list;
    std::vector<int> expected; // identifiers listed after loading, in order
    bool keptAside;            // the damaged list is moved aside
};

// outside is a directory beyond the save root, used to build the absolute-path case.
std::vector<DamageCase> damageCases(const std::string& outside) {
    // The last three cases add a record 3 that points at a file not its own. Each expects record 3
    // to be dropped, so removing records later cannot delete that file.
    return {
        {"truncated XML", goodList().substr(0, goodList().size() / 2), {2, 1}, true},
        {"empty file", "", {2, 1}, true},
        {"binary property list", binaryList(), {2, 1}, false},
        {"truncated binary property list", binaryList().substr(0, 40), {2, 1}, true},
        {"root is an array", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>", {2, 1}, true},
        {"datas is not an array", listXml("<integer>2</integer>", "<string>datas</string>"), {2, 1}, true},
        {"datas absent",
         "<?xml version=\"1.0\"?><plist "
         "version=\"1.0\"><dict><key>lastid</key><integer>2</integer></dict></plist>",
         {2, 1},
         true},
        {"elements not dictionaries",
         listXml("<integer>2</integer>",
                 "<array><string>x</string><integer>5</integer>" + goodRecord(1) + "</array>"),
         {2, 1},
         true},
        {"identifier as a string of digits",
         listXml("<integer>2</integer>",
                 "<array>" +
                     record("<string>2</string>", "<string>savedatas/2.plist</string>",
                            "<string>savedatas/img2.png</string>") +
                     goodRecord(1) + "</array>"),
         {2, 1},
         true},
        {"title and lastid of other types",
         listXml("<string>many</string>",
                 "<array>" +
                     record("<integer>2</integer>", "<string>savedatas/2.plist</string>",
                            "<string>savedatas/img2.png</string>", "<integer>7</integer>") +
                     record("<integer>1</integer>", "<string>savedatas/1.plist</string>",
                            "<string>savedatas/img1.png</string>", "<array/>") +
                     "</array>"),
         {2, 1},
         true},
        {"path of another type",
         listXml("<integer>2</integer>", "<array>" + goodRecord(2) +
                                             record("<integer>1</integer>", "<integer>1</integer>",
                                                    "<string>savedatas/img1.png</string>") +
                                             "</array>"),
         {2, 1},
         true},
        {"absent keys",
         listXml("<integer>2</integer>",
                 "<array><dict><key>title</key><string>no identifier</string></dict>"
                 "<dict><key>identifier</key><integer>1</integer><key>path</key><string>savedatas/1.plist</"
                 "string>"
                 "<key>imagepath</key><string>savedatas/img1.png</string></dict></array>"),
         {2, 1},
         true},
        {"identifier out of range",
         listXml("<integer>2</integer>",
                 "<array>" +
                     record("<integer>-2</integer>", "<string>savedatas/-2.plist</string>",
                            "<string>savedatas/img-2.png</string>") +
                     goodRecord(2) + goodRecord(1) + "</array>"),
         {2, 1},
         true},
        {"the same identifier twice",
         listXml("<integer>2</integer>",
                 "<array>" + goodRecord(2) + goodRecord(2) + goodRecord(1) + "</array>"),
         {2, 1},
         true},
        {"a path with ..",
         listXml("<integer>3</integer>",
                 "<array>" +
                     record("<integer>3</integer>", "<string>savedatas/../victim.plist</string>",
                            "<string>savedatas/../victim.png</string>") +
                     goodRecord(2) + goodRecord(1) + "</array>"),
         {2, 1},
         true},
        {"an absolute path",
         listXml("<integer>3</integer>",
                 "<array>" +
                     record("<integer>3</integer>", "<string>" + outside + "/victim.plist</string>",
                            "<string>" + outside + "/victim.png</string>") +
                     goodRecord(2) + goodRecord(1) + "</array>"),
         {2, 1},
         true},
        {"a path naming another program",
         listXml("<integer>3</integer>",
                 "<array>" +
                     record("<integer>3</integer>", "<string>savedatas/1.plist</string>",
                            "<string>savedatas/img1.png</string>") +
                     goodRecord(2) + goodRecord(1) + "</array>"),
         {2, 1},
         true},
    };
}

} // namespace

// Two stored programs, 1 and 2, under a list file damaged in one way or another.
TEST_F(SaveFixture, DamagedListLosesNoProgramAndTouchesNothingOutside) {
    // Temporary directory beyond the save root; the absolute-path case points record 3 into it,
    // and the closing checks confirm its files survive.
    const testing_support::TempDir elsewhere;
    const fs::path outside = elsewhere.path();
    for (const DamageCase& c : damageCases(outside.string())) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty savedatas, so an earlier case's files, including its
        // .damaged copy, cannot leak into this one.
        fs::remove_all(file("savedatas"));
        fs::create_directories(file("savedatas"));
        // Files one level above savedatas, which the .. case names; they must still read victim
        // after all records are removed.
        put("victim.plist", "victim");
        put("victim.png", "victim");
        std::ofstream(outside / "victim.plist") << "victim";
        std::ofstream(outside / "victim.png") << "victim";
        // Programs 1 and 2 exist on disk whatever the list says, which is why every case can
        // expect both back.
        engine::FileUtils::getInstance()->writeValueVectorToFile(cardsNamed("one"),
                                                                 file("savedatas/1.plist").string());
        engine::FileUtils::getInstance()->writeValueVectorToFile(cardsNamed("two"),
                                                                 file("savedatas/2.plist").string());
        put("savedatas/list.plist", c.list);

        SaveDataManager* saves = restart();
        EXPECT_EQ(memoryIdentifiers(), c.expected);
        EXPECT_EQ(listedIdentifiers(), c.expected);
        // The table's lastid values range from a string to 3; whatever is read, lastid must not
        // fall below 2, so a new program cannot take 1 or 2.
        EXPECT_GE(saves->getLastId(), 2);
        // Only the readable binary form leaves no list.plist.damaged behind.
        if (c.keptAside)
            EXPECT_EQ(bytes("savedatas/list.plist.damaged"), c.list);
        else
            EXPECT_FALSE(fs::exists(file("savedatas/list.plist.damaged")));
        // Each surviving record must point at its own files and load the cards written for it, so
        // no record was rebound to another's paths.
        for (int i = 0; i < saves->getDataCount(); ++i) {
            SaveData* data = saves->getDataAt(i);
            EXPECT_EQ(data->path, "savedatas/" + std::to_string(data->identifier) + ".plist");
            EXPECT_EQ(data->imagepath, "savedatas/img" + std::to_string(data->identifier) + ".png");
            EXPECT_EQ(saves->loadProgram(data), cardsNamed(data->identifier == 1 ? "one" : "two"));
        }

        // A new program never lands on a file that is there.
        const int lastId = saves->getLastId();
        engine::RefPtr<SaveData> added = newProgram("new");
        // Because lastId is at least 2, this new file cannot be 1.plist or 2.plist.
        EXPECT_EQ(added->identifier, lastId + 1);

        // Removing every record deletes each one's files; the checks that follow show removal
        // touched only the records' own paths.
        while (saves->getDataCount() > 0)
            saves->removeData(saves->getDataAt(0));
        EXPECT_EQ(bytes("victim.plist"), "victim");
        EXPECT_EQ(bytes("victim.png"), "victim");
        EXPECT_TRUE(fs::exists(outside / "victim.plist"));
        EXPECT_TRUE(fs::exists(outside / "victim.png"));
    }
}

TEST_F(SaveFixture, RecoveredProgramsAreStampedAndKeepTheirTitlesWhereReadable) {
    // 1.plist and 5.plist exist, but the list names only 1 beside an empty-string element.
    // 07.plist, notes.plist and a folder named 9.plist are expected to be ignored.
    fs::create_directories(file("savedatas"));
    engine::FileUtils::getInstance()->writeValueVectorToFile(cardsNamed("one"),
                                                             file("savedatas/1.plist").string());
    engine::FileUtils::getInstance()->writeValueVectorToFile(cardsNamed("five"),
                                                             file("savedatas/5.plist").string());
    put("savedatas/07.plist", "not ours");
    put("savedatas/notes.plist", "not ours");
    fs::create_directories(file("savedatas/9.plist"));
    put("savedatas/list.plist",
        listXml("<integer>1</integer>", "<array>" + goodRecord(1) + "<string/></array>"));

    SaveDataManager* saves = restart();
    // 5 comes first as the higher identifier, and lastid rises to 5 to cover it.
    EXPECT_EQ(memoryIdentifiers(), (std::vector<int>{5, 1}));
    EXPECT_EQ(saves->getDataAt(1)->title, "program 1");
    EXPECT_EQ(saves->getLastId(), 5);
    // Titled with the time the file was written, like a new program.
    const SaveData* recovered = saves->getDataAt(0);
    EXPECT_FALSE(recovered->title.empty());
    EXPECT_EQ(recovered->title, recovered->modify);
    // Two slashes match the date form, as in 2024/03/07 09:05:03.
    EXPECT_EQ(std::count(recovered->title.begin(), recovered->title.end(), '/'), 2);
}

// Each restart finds a new unreadable list. The second copy gets a -2 suffix instead of
// overwriting the first, and the list written in its place has lastid 0.
TEST_F(SaveFixture, EachDamagedListIsKept) {
    put("savedatas/list.plist", "first damage");
    restart();
    put("savedatas/list.plist", "second damage");
    restart();
    EXPECT_EQ(bytes("savedatas/list.plist.damaged"), "first damage");
    EXPECT_EQ(bytes("savedatas/list.plist.damaged-2"), "second damage");
    EXPECT_EQ(listFile().at("lastid").asInt(), 0);
}

TEST_F(SaveFixture, ProgramFilesWithoutAListAreTakenIn) {
    fs::create_directories(file("savedatas"));
    engine::FileUtils::getInstance()->writeValueVectorToFile(cardsNamed("three"),
                                                             file("savedatas/3.plist").string());
    // No list file at all; the manager is expected to take in 3.plist and write a list naming it.
    SaveDataManager* saves = manager();
    EXPECT_EQ(memoryIdentifiers(), std::vector<int>{3});
    EXPECT_EQ(listedIdentifiers(), std::vector<int>{3});
    EXPECT_EQ(saves->loadProgram(saves->getDataAt(0)), cardsNamed("three"));
}
