// The application killed in the middle of saving, renaming or deleting programs: whatever instant
// the kill lands on, the next start shows every program it showed before, with its title and its
// cards, except that the one operation cut short may have happened or not, as a whole. A deleted
// program never comes back, a renamed one keeps one of its two titles.
//
// Two ways. Step by step: a child makes one operation while the parent follows its system calls,
// and kills it as it enters its first, second, ... call that renames or removes a file, until the
// operation ends before the kill: every state a kill can leave on disk, each start checked. At
// random: a child works through programs on the disk (new ones, saves, renames, deletes) and tells
// the parent, through a pipe, each operation it begins and ends; the parent kills it at a random
// instant. Each time the parent then starts the saved-program manager on the folder as the next
// start would, and compares. KC_SAVE_KILLS sets the number of random kills (400 by default, some
// seconds; thousands for a longer run).
#include "FaultSupport.h"
#include "save/SaveFixture.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <poll.h>
#include <random>
#include <set>
#include <sstream>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using engine::FileUtils;
using engine::RefPtr;

namespace {

struct Program {
    std::string title;
    std::string cards; // the name the cards carry (cardsNamed)
    bool operator==(const Program&) const = default;
};
using Programs = std::map<int, Program>;

enum class Operation { none, fresh, save, rename, remove };

const char* nameOf(Operation op) {
    switch (op) {
    case Operation::fresh:
        return "a first save";
    case Operation::save:
        return "a save";
    case Operation::rename:
        return "a rename";
    case Operation::remove:
        return "a delete";
    case Operation::none:
        break;
    }
    return "between operations";
}

// What the child began and did not end when it was killed.
struct InFlight {
    Operation op = Operation::none;
    int identifier = 0;
    std::string text; // the cards of a save, the title of a rename
};

void say(int fd, const std::string& line) {
    const std::string out = line + "\n";
    // One write per line, shorter than a pipe's atomic size: a kill never leaves half a line.
    [[maybe_unused]] const ssize_t n = ::write(fd, out.data(), out.size());
}

// The child: operations drawn from `seed`, until it is killed or `count` are done. It goes on from
// the start its parent has just made of the folder.
[[noreturn]] void work(int fd, unsigned seed, int count) {
    SaveDataManager* saves = SaveDataManager::getInstance();
    std::mt19937 random(seed);
    const auto draw = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int k = 0; k < count; ++k) {
        const int programs = saves->getDataCount();
        const int roll = draw(100);
        const std::string text = "s" + std::to_string(seed) + "-" + std::to_string(k);
        // New programs while there are few, so that the folder stays at about a dozen and most
        // kills land in saves, renames and deletes of programs it holds.
        if (programs < 3 || (programs < 12 && roll < 30)) {
            say(fd, "B fresh " + text);
            RefPtr<SaveData> data = SaveData::create();
            bool written = false;
            saves->saveProgram(data, cardsNamed(text, 3), &written);
            // The editor's thumbnail, through the same kind of write.
            if (written)
                FileUtils::getInstance()->writeDataToFile(std::vector<std::uint8_t>(600, 7),
                                                          FileUtils::getInstance()->getWritablePath() +
                                                              data->imagepath);
            say(fd,
                "E " + std::to_string(written) + " " + std::to_string(data->identifier) + " " + data->title);
            continue;
        }
        SaveData* data = saves->getDataAt(draw(programs));
        const std::string id = std::to_string(data->identifier);
        if (roll < 50) {
            say(fd, "B save " + id + " " + text);
            bool written = false;
            saves->saveProgram(data, cardsNamed(text, 3), &written);
            say(fd, "E " + std::to_string(written));
        } else if (roll < 70) {
            say(fd, "B rename " + id + " " + text);
            data->title = text;
            say(fd, "E " + std::to_string(saves->writeList()));
        } else {
            say(fd, "B remove " + id);
            saves->removeData(data);
            say(fd, "E 1");
        }
    }
    ::_exit(0);
}

// Reads everything the child said until it ended.
std::string readAll(int fd) {
    std::string all;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        all.append(buffer, static_cast<std::size_t>(n));
    }
    return all;
}

// Applies what the child ended to `model`, and gives what it had begun and not ended.
InFlight replay(const std::string& said, Programs& model) {
    std::istringstream lines(said);
    std::string line;
    InFlight begun;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string mark;
        words >> mark;
        if (mark == "B") {
            std::string op;
            words >> op;
            begun = {};
            if (op == "fresh") {
                begun.op = Operation::fresh;
                words >> begun.text;
            } else if (op == "save") {
                begun.op = Operation::save;
                words >> begun.identifier >> begun.text;
            } else if (op == "rename") {
                begun.op = Operation::rename;
                words >> begun.identifier >> begun.text;
            } else {
                begun.op = Operation::remove;
                words >> begun.identifier;
            }
            continue;
        }
        bool done = false;
        words >> done;
        if (done) {
            switch (begun.op) {
            case Operation::fresh: {
                int identifier = 0;
                words >> identifier;
                std::string title;
                std::getline(words >> std::ws, title);
                model[identifier] = {title, begun.text};
                break;
            }
            case Operation::save:
                model[begun.identifier].cards = begun.text;
                break;
            case Operation::rename:
                model[begun.identifier].title = begun.text;
                break;
            case Operation::remove:
                model.erase(begun.identifier);
                break;
            case Operation::none:
                break;
            }
        }
        begun = {};
    }
    return begun;
}

// Whether the system call the child is entering renames or removes a file: the only calls that
// change what a start finds, since every file is written beside its place and renamed into it.
bool changesWhatAStartFinds(const __ptrace_syscall_info& call) {
    if (call.op != PTRACE_SYSCALL_INFO_ENTRY) return false;
    switch (call.entry.nr) {
#ifdef SYS_rename
    case SYS_rename:
#endif
#ifdef SYS_unlink
    case SYS_unlink:
#endif
    case SYS_renameat:
    case SYS_renameat2:
    case SYS_unlinkat:
        return true;
    default:
        return false;
    }
}

// Runs `operation` in a child that the parent follows call by call, and kills the child as it
// enters its `n`-th call that changes what a start finds (the call is not made). False when the
// operation ended before.
bool killAtChange(const std::function<void()>& operation, int n) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        ::raise(SIGSTOP);
        operation();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    int seen = 0;
    long passOn = 0;
    for (;;) {
        ::ptrace(PTRACE_SYSCALL, pid, nullptr, passOn);
        passOn = 0;
        if (::waitpid(pid, &status, 0) < 0 || !WIFSTOPPED(status)) return false;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            passOn = WSTOPSIG(status); // a signal of its own: delivered
            continue;
        }
        __ptrace_syscall_info call{};
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof call, &call) > 0 && changesWhatAStartFinds(call) &&
            ++seen == n) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return true;
        }
    }
}

class SaveKills : public SaveFixture {
  protected:
    // On a memory file system where one can be mounted: a kill leaves what the system's caches
    // hold, the same on any file system, and the operations then cost no disk flushes.
    void SetUp() override {
        SaveFixture::SetUp();
        fs::create_directory(temp.path() / "disk");
        if (mounts.tmpfs(temp.path() / "disk", 64 * 1024 * 1024)) {
            home = temp.path() / "disk";
            FileUtils::getInstance()->setWritablePath(home.string());
        }
    }

    // The programs the manager shows at a start, by identifier.
    Programs started() {
        SaveDataManager* saves = restart();
        Programs found;
        for (int i = 0; i < saves->getDataCount(); ++i) {
            SaveData* data = saves->getDataAt(i);
            const engine::ValueVector cards = saves->loadProgram(data);
            std::string name = "(no cards)";
            if (!cards.empty()) name = cards.front().asValueMap().at("name").asString();
            found[data->identifier] = {data->title, name};
        }
        return found;
    }

    // Empty when `found` is a state the kill may leave; otherwise what is wrong.
    static std::string judge(const Programs& before, const InFlight& cut, const Programs& found) {
        std::ostringstream wrong;
        for (const auto& [identifier, program] : found) {
            const auto was = before.find(identifier);
            if (was == before.end()) {
                if (cut.op == Operation::fresh && program.cards == cut.text) continue;
                wrong << "program " << identifier << " (\"" << program.title << "\", " << program.cards
                      << ") is there, but was never saved or was deleted; ";
                continue;
            }
            const Program& old = was->second;
            const bool cutHere = cut.identifier == identifier;
            const bool titleOk = program.title == old.title ||
                                 (cutHere && cut.op == Operation::rename && program.title == cut.text);
            const bool cardsOk = program.cards == old.cards ||
                                 (cutHere && cut.op == Operation::save && program.cards == cut.text);
            if (!titleOk)
                wrong << "program " << identifier << " is titled \"" << program.title << "\", not \""
                      << old.title << "\"; ";
            if (!cardsOk)
                wrong << "program " << identifier << " holds " << program.cards << ", not " << old.cards
                      << "; ";
        }
        for (const auto& [identifier, program] : before) {
            const bool mayBeGone = cut.op == Operation::remove && cut.identifier == identifier;
            if (!found.count(identifier) && !mayBeGone)
                wrong << "program " << identifier << " (\"" << program.title << "\") is missing; ";
        }
        return wrong.str();
    }

    // Files in the folder that belong to no listed program.
    std::vector<std::string> strayFiles(const Programs& found) const {
        std::vector<std::string> stray;
        for (const auto& entry : fs::directory_iterator(home / "savedatas")) {
            const std::string name = entry.path().filename().string();
            if (name == "list.plist") continue;
            const bool listed = std::any_of(found.begin(), found.end(), [&](const auto& program) {
                const std::string n = std::to_string(program.first);
                return name == n + ".plist" || name == "img" + n + ".png";
            });
            if (!listed) stray.push_back(name);
        }
        return stray;
    }

    faults::Mounts mounts;
    fs::path home = temp.path();
};

} // namespace

TEST_F(SaveKills, AKillBeforeAnyChangeOnDiskLeavesEachProgramWholeOrItsOperationUndone) {
    struct Case {
        const char* name;
        InFlight cut;
    };
    const std::vector<Case> cases = {
        {"a delete", {Operation::remove, 2, ""}},
        {"a rename", {Operation::rename, 2, "renamed"}},
        {"a save", {Operation::save, 2, "saved again"}},
        {"a first save", {Operation::fresh, 0, "fresh"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int changes = 0;
        for (int n = 1; n <= 50; ++n) {
            // Three programs with their thumbnails, as a start finds them.
            fs::remove_all(home / "savedatas");
            SaveDataManager* saves = restart();
            for (int i = 1; i <= 3; ++i) {
                RefPtr<SaveData> data = newProgram("cards " + std::to_string(i));
                data->title = "title " + std::to_string(i);
                FileUtils::getInstance()->writeDataToFile(std::vector<std::uint8_t>(600, 7),
                                                          (home / data->imagepath).string());
            }
            saves->writeList();
            const Programs before = started();

            const bool killed = killAtChange(
                [&] {
                    SaveDataManager* mine = SaveDataManager::getInstance();
                    SaveData* data = nullptr;
                    for (int i = 0; i < mine->getDataCount(); ++i)
                        if (mine->getDataAt(i)->identifier == c.cut.identifier) data = mine->getDataAt(i);
                    switch (c.cut.op) {
                    case Operation::remove:
                        mine->removeData(data);
                        break;
                    case Operation::rename:
                        data->title = c.cut.text;
                        mine->writeList();
                        break;
                    case Operation::save:
                        mine->saveProgram(data, cardsNamed(c.cut.text, 3));
                        break;
                    default: {
                        RefPtr<SaveData> fresh = SaveData::create();
                        mine->saveProgram(fresh, cardsNamed(c.cut.text, 3));
                        FileUtils::getInstance()->writeDataToFile(
                            std::vector<std::uint8_t>(600, 7),
                            FileUtils::getInstance()->getWritablePath() + fresh->imagepath);
                    }
                    }
                },
                n);
            const Programs found = started();
            const std::string wrong = judge(before, c.cut, found);
            EXPECT_TRUE(wrong.empty()) << "killed before change " << n << ": " << wrong;
            const std::vector<std::string> stray = strayFiles(found);
            EXPECT_TRUE(stray.empty())
                << "killed before change " << n << ": " << ::testing::PrintToString(stray);
            if (!killed) break;
            changes = n;
        }
        // The operation changed the disk at least once, so that some kill fell inside it.
        EXPECT_GE(changes, 1);
        std::cout << c.name << ": killed before each of its " << changes << " changes on disk\n";
    }
}

TEST_F(SaveKills, AKillAtAnyInstantLeavesEachProgramWholeOrItsOperationUndone) {
    const char* asked = std::getenv("KC_SAVE_KILLS");
    const int kills = asked ? std::max(1, std::atoi(asked)) : 400;

    // How long an operation takes on this disk, so that kills land inside them.
    const auto calibrate = [&] {
        int pipe[2];
        if (::pipe(pipe) != 0) return std::chrono::microseconds(0);
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(pipe[0]);
            work(pipe[1], 0, 60);
        }
        ::close(pipe[1]);
        Programs model;
        replay(readAll(pipe[0]), model);
        ::close(pipe[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                     start) /
               60;
    };
    const std::chrono::microseconds perOperation = calibrate();
    ASSERT_GT(perOperation.count(), 0);

    Programs model = started();
    std::map<Operation, int> landed, broken;
    std::vector<std::string> reports;
    std::mt19937 random(20240501);
    // The kills must land inside every kind of operation to mean anything; where they fall depends
    // on the machine's load, so a busy machine kills on (up to three times as often) until they have.
    const auto enoughLanded = [&] {
        return kills < 400 || (landed[Operation::remove] >= 40 && landed[Operation::rename] >= 20 &&
                               landed[Operation::save] >= 20);
    };
    int kill = 0;
    while (kill < kills || (!enoughLanded() && kill < 3 * kills)) {
        ++kill;
        int pipe[2];
        ASSERT_EQ(::pipe(pipe), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(pipe[0]);
            work(pipe[1], static_cast<unsigned>(kill), 1000);
        }
        ::close(pipe[1]);
        // Once the child has started and begun its first operation: somewhere in the next three.
        pollfd waiter{pipe[0], POLLIN, 0};
        ASSERT_EQ(::poll(&waiter, 1, 20'000), 1) << "the child never began";
        std::this_thread::sleep_for(perOperation * static_cast<long>(random() % 3000) / 1000);
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        const std::string said = readAll(pipe[0]);
        ::close(pipe[0]);

        Programs before = model;
        const InFlight cut = replay(said, before);
        const Programs found = started();
        ++landed[cut.op];
        std::string wrong = judge(before, cut, found);
        const std::vector<std::string> stray = strayFiles(found);
        if (!stray.empty()) wrong += "files of no listed program: " + ::testing::PrintToString(stray);
        if (!wrong.empty()) {
            ++broken[cut.op];
            if (reports.size() < 5)
                reports.push_back("kill " + std::to_string(kill) + ", during " + nameOf(cut.op) + ": " +
                                  wrong);
        }
        model = found;
    }

    std::ostringstream summary;
    int violations = 0;
    for (const auto& [op, count] : landed) {
        summary << nameOf(op) << ": " << count << " kills, " << broken[op] << " violations; ";
        violations += broken[op];
    }
    std::cout << kill << " kills (" << perOperation.count() << " us an operation): " << summary.str()
              << "\n";
    EXPECT_EQ(violations, 0) << summary.str() << "\n" << ::testing::PrintToString(reports);
    // The kills must have landed inside every kind of operation to mean anything.
    if (kills >= 400) {
        EXPECT_GE(landed[Operation::remove], 40);
        EXPECT_GE(landed[Operation::rename], 20);
        EXPECT_GE(landed[Operation::save], 20);
    }
}
