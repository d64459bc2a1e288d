// A power cut must not leave an empty or half-written file where a saved program was: every file
// the application writes reaches the disk under a temporary name before it takes the real one,
// and the folder is flushed after the rename. The process's own fsync is watched here.
#include "engine/LayerColor.h"
#include "engine/RenderTexture.h"
#include "engine/Scene.h"
#include "save/SaveFixture.h"
#include "support/Harness.h"

#include <climits>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

using FileId = std::pair<dev_t, ino_t>;

std::mutex syncedMutex;
std::map<FileId, std::string> synced; // each file flushed, by the name it had then

void recordSync(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return;
    char name[PATH_MAX] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), name, sizeof name - 1);
    const std::lock_guard lock(syncedMutex);
    synced[{st.st_dev, st.st_ino}] = length > 0 ? std::string(name, static_cast<size_t>(length)) : "";
}

template <typename Function> Function next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int fsync(int fd) {
    static const auto real = next<int (*)(int)>("fsync");
    recordSync(fd);
    return real(fd);
}

extern "C" int fdatasync(int fd) {
    static const auto real = next<int (*)(int)>("fdatasync");
    recordSync(fd);
    return real(fd);
}

namespace {

std::optional<std::string> nameWhenFlushed(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return std::nullopt;
    const std::lock_guard lock(syncedMutex);
    const auto found = synced.find({st.st_dev, st.st_ino});
    if (found == synced.end()) return std::nullopt;
    return found->second;
}

class DurableWrite : public SaveFixture {
  protected:
    void SetUp() override {
        SaveFixture::SetUp();
        auto* scene = engine::Scene::create();
        harness.runScene(scene);
        const std::lock_guard lock(syncedMutex);
        synced.clear();
    }

    // The file's bytes were flushed under another name, and then the folder after the rename.
    void expectDurable(const std::string& relative) {
        SCOPED_TRACE(relative);
        const fs::path target = file(relative);
        ASSERT_TRUE(fs::is_regular_file(target));
        const std::optional<std::string> flushedAs = nameWhenFlushed(target);
        ASSERT_TRUE(flushedAs.has_value()) << "never flushed";
        EXPECT_NE(*flushedAs, target.string()) << "flushed only after it had replaced the old file";
        EXPECT_EQ(fs::path(*flushedAs).parent_path(), target.parent_path());
        EXPECT_TRUE(nameWhenFlushed(target.parent_path()).has_value()) << "the rename was not flushed";
    }

    testing_support::Harness harness;
};

} // namespace

TEST_F(DurableWrite, ProgramsListsAndThumbnailsReachTheDiskBeforeTheyReplaceTheOldFile) {
    engine::RefPtr<SaveData> data = newProgram("durable");
    expectDurable("savedatas/1.plist");
    expectDurable("savedatas/list.plist");

    engine::RefPtr<engine::RenderTexture> picture = engine::RenderTexture::create(40, 30);
    engine::RefPtr<engine::LayerColor> red =
        engine::LayerColor::create(engine::Color4B(255, 0, 0, 255), 20, 30);
    picture->begin();
    red->visit();
    picture->end();
    bool done = false;
    manager()->saveImage(data, picture, [&] { done = true; });
    harness.step(2);
    ASSERT_TRUE(done);
    expectDurable("savedatas/img1.png");
}
