// Saved programs when the disk or the folder fails under them: the old files stay, the failure
// shows, and nothing that was listed goes missing.
#include "FaultSupport.h"
#include "save/SaveFixture.h"

#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <iterator>
#include <optional>

using engine::FileUtils;
using engine::RefPtr;

namespace {

const std::string kList = "savedatas/list.plist";

// Writes into the folder until the file system refuses with ENOSPC; true when it did.
bool fillUp(const fs::path& folder) {
    const int fd = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const std::string block(64 * 1024, 'f');
    bool full = false;
    for (int i = 0; i < 1 << 16 && !full; ++i) {
        size_t left = block.size();
        while (left > 0) {
            const ssize_t n = ::write(fd, block.data(), left);
            if (n < 0) {
                full = errno == ENOSPC;
                break;
            }
            left -= static_cast<size_t>(n);
        }
    }
    ::close(fd);
    return full;
}

enum class FullDisk { tmpfs, fileSizeLimit };

std::string nameOf(const ::testing::TestParamInfo<FullDisk>& info) {
    return info.param == FullDisk::tmpfs ? "SmallTmpfs" : "FileSizeLimit";
}

// The writable folder on a 512 KiB tmpfs filled to the last page, or, where nothing can be
// mounted, the process's file size limit lowered below any file the manager writes.
class DiskFull : public SaveFixture, public ::testing::WithParamInterface<FullDisk> {
  protected:
    void SetUp() override {
        SaveFixture::SetUp();
        if (GetParam() == FullDisk::tmpfs) {
            fs::create_directory(temp.path() / "disk");
            if (!mounts.tmpfs(temp.path() / "disk", 512 * 1024)) GTEST_SKIP() << "cannot mount a tmpfs here";
            root = temp.path() / "disk";
            FileUtils::getInstance()->setWritablePath(root.string());
        }
    }

    void fill() {
        if (GetParam() == FullDisk::tmpfs)
            ASSERT_TRUE(fillUp(root));
        else
            limit.emplace(64);
    }

    void makeRoom() {
        if (GetParam() == FullDisk::tmpfs)
            fs::remove(root / "filler");
        else
            limit.reset();
    }

    std::string at(const std::string& relative) const { return (root / relative).string(); }
    std::string read(const std::string& relative) const {
        std::ifstream in(root / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    faults::Mounts mounts;
    std::optional<faults::FileSizeLimit> limit;
    fs::path root = temp.path();
};

} // namespace

TEST_P(DiskFull, KeepsTheOldFilesAndReportsTheFailure) {
    SaveDataManager* saves = manager();
    RefPtr<SaveData> open = newProgram("open in the editor");
    RefPtr<SaveData> other = newProgram("other");
    const std::string listBefore = read(kList);
    const std::string programBefore = read(open->path);
    fill();

    // The file layer says so.
    EXPECT_FALSE(FileUtils::getInstance()->writeValueVectorToFile(cardsNamed("big", 100), at(open->path)));
    EXPECT_FALSE(saves->writeList());

    // A program being edited keeps the file of its last good save.
    EXPECT_TRUE(saves->saveProgram(open, cardsNamed("lost", 100)));
    EXPECT_EQ(read(open->path), programBefore);

    // A new program is not committed: no identifier taken in the list, no file, no stamp.
    RefPtr<SaveData> fresh = SaveData::create();
    EXPECT_FALSE(saves->saveProgram(fresh, cardsNamed("fresh", 100)));
    EXPECT_TRUE(fresh->modify.empty());
    EXPECT_EQ(saves->getLastId(), 2);
    EXPECT_FALSE(fs::exists(root / fresh->path));

    // A removal the list cannot record keeps the program's files.
    saves->removeData(other);
    EXPECT_TRUE(fs::exists(root / other->path));

    EXPECT_EQ(read(kList), listBefore);
    EXPECT_TRUE(faults::strayFiles(root / "savedatas").empty());

    // Starting again on the full disk loses nothing that was listed.
    saves = restart();
    EXPECT_EQ(memoryIdentifiers(), (std::vector<int>{2, 1}));
    EXPECT_EQ(saves->loadProgram(saves->getDataAt(1)), cardsNamed("open in the editor"));
    EXPECT_EQ(read(kList), listBefore);

    // Once there is room again, saving works as before.
    makeRoom();
    RefPtr<SaveData> later = newProgram("later");
    EXPECT_EQ(later->identifier, 3);
    EXPECT_TRUE(saves->saveProgram(saves->getDataAt(2), cardsNamed("edited")));
    saves = restart();
    EXPECT_EQ(memoryIdentifiers(), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(saves->loadProgram(saves->getDataAt(2)), cardsNamed("edited"));
    EXPECT_TRUE(faults::strayFiles(root / "savedatas").empty());
}

INSTANTIATE_TEST_SUITE_P(SaveFaults, DiskFull, ::testing::Values(FullDisk::tmpfs, FullDisk::fileSizeLimit),
                         nameOf);

// Folders that even root cannot write into, at the first start.
TEST_F(SaveFixture, AFolderThatCannotBeMadeGivesAnEmptyListAndFailedSaves) {
    struct Case {
        const char* name;
        std::string blocker; // a regular file where a folder must be
        std::string writable;
    };
    const std::vector<Case> cases = {
        {"savedatas is a file", "savedatas", ""},
        {"the writable folder is a file", "home", "home/"},
    };
    // What the child ends with, besides 0.
    enum Status { failed = 1, notBroken, notAnotherUser };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testing_support::TempDir dir;
        std::ofstream(dir.path() / c.blocker) << "not a folder";
        FileUtils::getInstance()->setWritablePath((dir.path() / c.writable).string());
        SaveDataManager* saves = restart();
        EXPECT_EQ(saves->getDataCount(), 0);

        RefPtr<SaveData> data = SaveData::create();
        EXPECT_FALSE(saves->saveProgram(data, cardsNamed("nowhere to go")));
        EXPECT_TRUE(data->modify.empty());
        EXPECT_EQ(saves->getLastId(), 0);
        EXPECT_TRUE(saves->loadProgram(data).empty());
        EXPECT_FALSE(saves->writeList());
        saves->removeData(data);
        EXPECT_EQ(saves->getDataCount(), 0);

        std::ifstream in(dir.path() / c.blocker);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a folder");
        SaveDataManager::destroyInstance();
        engine::AutoreleasePool::getInstance()->clear();
    }
}

// A read-only mount holds for root; without the right to mount, taking away the write
// permission does the same for anyone else.
class ReadOnlyFolder : public SaveFixture {
  protected:
    bool makeReadOnly(const fs::path& folder) {
        if (mounts.readOnly(folder)) return true;
        if (::geteuid() == 0) return false;
        fs::permissions(folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        restore = folder;
        return true;
    }
    void TearDown() override {
        if (!restore.empty()) fs::permissions(restore, fs::perms::owner_write, fs::perm_options::add);
        SaveFixture::TearDown();
    }

    faults::Mounts mounts;
    fs::path restore;
};

TEST_F(ReadOnlyFolder, SavesFailAndTheListIsNotLost) {
    SaveDataManager* saves = manager();
    RefPtr<SaveData> first = newProgram("first");
    RefPtr<SaveData> second = newProgram("second");
    const std::string listBefore = bytes(kList);
    if (!makeReadOnly(file("savedatas"))) GTEST_SKIP() << "root, and no right to mount";

    EXPECT_TRUE(saves->saveProgram(first, cardsNamed("changed")));
    EXPECT_EQ(saves->loadProgram(first), cardsNamed("first"));
    RefPtr<SaveData> fresh = SaveData::create();
    EXPECT_FALSE(saves->saveProgram(fresh, cardsNamed("fresh")));
    EXPECT_TRUE(fresh->modify.empty());
    EXPECT_FALSE(saves->writeList());
    saves->removeData(second);
    EXPECT_TRUE(fs::exists(file(second->path)));
    EXPECT_EQ(bytes(kList), listBefore);

    saves = restart();
    EXPECT_EQ(memoryIdentifiers(), (std::vector<int>{2, 1}));
    EXPECT_EQ(saves->loadProgram(saves->getDataAt(0)), cardsNamed("second"));
    EXPECT_EQ(bytes(kList), listBefore);
}

TEST_F(ReadOnlyFolder, ADamagedListIsNeitherMovedNorOverwrittenButItsProgramsShow) {
    manager();
    newProgram("first");
    newProgram("second");
    put(kList, "<?xml version=\"1.0\"?><plist><dict><key>lastid</key>");
    SaveDataManager::destroyInstance();
    engine::AutoreleasePool::getInstance()->clear();
    if (!makeReadOnly(file("savedatas"))) GTEST_SKIP() << "root, and no right to mount";

    SaveDataManager* saves = manager();
    EXPECT_EQ(memoryIdentifiers(), (std::vector<int>{2, 1}));
    EXPECT_EQ(saves->loadProgram(saves->getDataAt(1)), cardsNamed("first"));
    EXPECT_FALSE(saves->writeList());
    EXPECT_EQ(bytes(kList), "<?xml version=\"1.0\"?><plist><dict><key>lastid</key>");
    EXPECT_FALSE(fs::exists(file("savedatas/list.plist.damaged")));
}

// The program file, or the whole folder, deleted behind the editor's back.
TEST_F(SaveFixture, AProgramDeletedWhileOpenReadsAsEmptyAndIsWrittenAgainByTheNextSave) {
    SaveDataManager* saves = manager();
    RefPtr<SaveData> open = newProgram("open");
    RefPtr<SaveData> other = newProgram("other");
    put(open->imagepath, "thumbnail");
    fs::remove(file(open->path));
    fs::remove(file(open->imagepath));

    EXPECT_TRUE(saves->loadProgram(open).empty());
    EXPECT_EQ(saves->getDataCount(), 2);
    EXPECT_EQ(saves->loadProgram(other), cardsNamed("other"));

    EXPECT_TRUE(saves->saveProgram(open, cardsNamed("open, saved again")));
    EXPECT_EQ(saves->loadProgram(open), cardsNamed("open, saved again"));

    // Removing a program whose files are already gone only drops it from the list.
    fs::remove(file(other->path));
    saves->removeData(other);
    saves = restart();
    EXPECT_EQ(memoryIdentifiers(), std::vector<int>{1});
    EXPECT_EQ(saves->loadProgram(saves->getDataAt(0)), cardsNamed("open, saved again"));
}

TEST_F(SaveFixture, AFolderDeletedWhileOpenComesBackWithTheProgramsSavedAfter) {
    SaveDataManager* saves = manager();
    RefPtr<SaveData> open = newProgram("open");
    newProgram("lost with the folder");
    fs::remove_all(file("savedatas"));

    EXPECT_TRUE(saves->saveProgram(open, cardsNamed("open, saved again")));
    // The list comes back with the program, before any new program is made.
    EXPECT_EQ(listedIdentifiers(), (std::vector<int>{2, 1}));
    RefPtr<SaveData> fresh = newProgram("new after");
    EXPECT_EQ(fresh->identifier, 3);

    // The program that went with the folder stays listed and opens empty, as any lost file.
    saves = restart();
    EXPECT_EQ(memoryIdentifiers(), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(saves->loadProgram(saves->getDataAt(0)), cardsNamed("new after"));
    EXPECT_TRUE(saves->loadProgram(saves->getDataAt(1)).empty());
    EXPECT_EQ(saves->loadProgram(saves->getDataAt(2)), cardsNamed("open, saved again"));
}

TEST_F(SaveFixture, AThousandSaveReopenDeleteCyclesLeaveNoDescriptorOpen) {
    faults::Mounts mounts;
    // On a tmpfs where possible: the cycles then cost no disk flushes.
    fs::create_directory(temp.path() / "disk");
    if (mounts.tmpfs(temp.path() / "disk", 8 * 1024 * 1024))
        FileUtils::getInstance()->setWritablePath((temp.path() / "disk").string());
    const fs::path folder = fs::path(FileUtils::getInstance()->getWritablePath()) / "savedatas";

    auto cycle = [&](int n) {
        SaveDataManager* saves = manager();
        RefPtr<SaveData> data = SaveData::create();
        saves->saveProgram(data, cardsNamed("cycle " + std::to_string(n), 20));
        data = nullptr;
        saves = restart();
        ASSERT_EQ(saves->getDataCount(), 1);
        ASSERT_EQ(saves->loadProgram(saves->getDataAt(0)), cardsNamed("cycle " + std::to_string(n), 20));
        saves->removeData(saves->getDataAt(0));
        ASSERT_EQ(saves->getDataCount(), 0);
        engine::AutoreleasePool::getInstance()->clear();
    };
    cycle(0);
    const size_t before = faults::openDescriptors();
    for (int n = 1; n <= 1000; ++n) {
        cycle(n);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(faults::openDescriptors(), before);
    EXPECT_EQ(manager()->getLastId(), 1001);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"list.plist"});
}

// The first save of a new program into a folder linked to itself tried name after name, each
// lookup failing, and never returned. Each folder below ends the save at once with nothing
// written, loses nothing already saved, and once repaired takes the next save of the same program.
// Every case runs in a child process that is killed if it hangs; the permission cases run as
// another user, since root passes every permission check.
TEST_F(SaveFixture, AFolderThatCannotBeUsedEndsTheSaveAndARepairedOneTakesTheNext) {
    struct Case {
        const char* name;
        // Breaks the folder "savedatas" under the writable folder; false when it could not.
        std::function<bool(const fs::path& home)> damage;
        std::function<void(const fs::path& home)> repair;
        bool asAnotherUser = false;
    };
    const auto moveAsideFor = [](const fs::path& home, const fs::path& link) {
        fs::rename(home / "savedatas", home / "kept");
        fs::create_symlink(link, home / "savedatas");
    };
    const auto moveBack = [](const fs::path& home) {
        fs::remove(home / "savedatas");
        fs::rename(home / "kept", home / "savedatas");
    };
    const auto mode = [](fs::perms perms) {
        return [perms](const fs::path& home) {
            fs::permissions(home / "savedatas", perms);
            return true;
        };
    };
    std::optional<faults::FileSizeLimit> limit;
    faults::Mounts mounts;
    bool smallDisk = false;
    const std::vector<Case> cases = {
        {"a link to itself",
         [&](const fs::path& home) {
             moveAsideFor(home, "savedatas");
             return true;
         },
         moveBack},
        {"a link to a missing folder",
         [&](const fs::path& home) {
             moveAsideFor(home, home / "missing");
             return true;
         },
         moveBack},
        {"a file in its place",
         [](const fs::path& home) {
             fs::rename(home / "savedatas", home / "kept");
             std::ofstream(home / "savedatas") << "not a folder";
             return true;
         },
         moveBack},
        {"no read permission", mode(fs::perms::owner_write | fs::perms::owner_exec),
         [&](const fs::path& home) { mode(fs::perms::owner_all)(home); }, true},
        {"no write permission", mode(fs::perms::owner_read | fs::perms::owner_exec),
         [&](const fs::path& home) { mode(fs::perms::owner_all)(home); }, true},
        {"no search permission", mode(fs::perms::owner_read | fs::perms::owner_write),
         [&](const fs::path& home) { mode(fs::perms::owner_all)(home); }, true},
        {"a full disk",
         [&](const fs::path& home) {
             // Without a small file system of its own, every file past 64 bytes fails instead.
             if (!smallDisk) limit.emplace(64);
             return !smallDisk || fillUp(home);
         },
         [&](const fs::path& home) {
             fs::remove(home / "filler");
             limit.reset();
         }},
    };
    // What the child ends with, besides 0.
    enum Status { failed = 1, notBroken, notAnotherUser };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testing_support::TempDir dir;
        const fs::path home = dir.path() / "home";
        fs::create_directory(home);
        const std::optional<int> status = faults::runInChild(
            [&]() -> int {
                // A small file system for the full disk, where one can be mounted.
                if (std::string(c.name) == "a full disk") smallDisk = mounts.tmpfs(home, 512 * 1024);
                FileUtils::getInstance()->setWritablePath(home.string());
                RefPtr<SaveData> kept = newProgram("kept");
                kept = nullptr;
                SaveDataManager::destroyInstance();
                engine::AutoreleasePool::getInstance()->clear();
                if (c.asAnotherUser && ::geteuid() == 0) {
                    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_exec);
                    for (const auto& entry : fs::recursive_directory_iterator(home))
                        if (::lchown(entry.path().c_str(), faults::kNobody, faults::kNobody) != 0)
                            return notAnotherUser;
                    if (::chown(home.c_str(), faults::kNobody, faults::kNobody) != 0 ||
                        ::setgroups(0, nullptr) != 0 || ::setgid(faults::kNobody) != 0 ||
                        ::setuid(faults::kNobody) != 0)
                        return notAnotherUser;
                }
                if (!c.damage(home)) return notBroken;

                SaveDataManager* saves = manager();
                RefPtr<SaveData> fresh = SaveData::create();
                bool written = true;
                saves->saveProgram(fresh, cardsNamed("fresh"), &written);
                EXPECT_FALSE(written);
                EXPECT_TRUE(fresh->modify.empty());

                c.repair(home);
                saves->saveProgram(fresh, cardsNamed("fresh, saved again"), &written);
                EXPECT_TRUE(written);
                saves = restart();
                EXPECT_EQ(memoryIdentifiers(), (std::vector<int>{2, 1}));
                EXPECT_EQ(saves->loadProgram(saves->getDataAt(0)), cardsNamed("fresh, saved again"));
                EXPECT_EQ(saves->loadProgram(saves->getDataAt(1)), cardsNamed("kept"));
                return ::testing::Test::HasFailure() ? failed : 0;
            },
            std::chrono::seconds(20));
        if (!status) {
            ADD_FAILURE() << "the save did not end within 20 s";
            continue;
        }
        EXPECT_NE(*status, notBroken) << "the folder could not be broken";
        EXPECT_NE(*status, notAnotherUser) << "could not become another user";
        EXPECT_EQ(*status, 0);
    }
}
