#pragma once

#include "engine/Ref.h"
#include "engine/Value.h"
#include "save/SaveData.h"

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace engine {
class RenderTexture;
}

// Owns the list of saved programs and their files under "savedatas" in the writable folder:
// "list.plist", then "N.plist" and "imgN.png" per program. Main thread only.
//
// Children's work lives here, so the manager never trusts what it reads: a damaged list is kept
// aside and rebuilt from the program files, paths other than its own are refused, and an
// identifier is never handed out twice nor onto files that already exist, and never runs out.
class SaveDataManager : public engine::Ref {
  public:
    // The local time that stamps a new record; tests replace it.
    using Clock = std::function<std::tm()>;

    // The first call loads the list from the writable folder.
    static SaveDataManager* getInstance();
    // Drops the instance; the next getInstance() loads the list again (tests change the folder).
    static void destroyInstance();

    ~SaveDataManager() override;
    // Loads the list file, creating or repairing it as needed. Always true.
    virtual bool init();

    int getDataCount() const;
    // Null when the position is out of range.
    SaveData* getDataAt(int position) const;

    // Writes the cards as the record's program file, registering the record first when it is new.
    // True when the record was already in the list when the call began, false when this call
    // added it. A write that fails leaves the old file; a new record stays registered but is only
    // committed (stamped and written to the list) by its first successful write. `written`, when
    // given, tells whether the cards are now stored and the record listed.
    bool saveProgram(SaveData* data, const engine::ValueVector& cards, bool* written = nullptr);
    // Rewrites the list file with every committed record. False when the file was not written,
    // and always while the list on disk could not be read: it is never written over unseen.
    bool writeList();
    // Writes the texture as the record's thumbnail (a PNG, RGBA) while the next frame is drawn,
    // then calls `done`. A record the list does not hold gets no file, but `done` still runs on
    // the next frame, so that the caller's flow goes on. The engine's result of starting the save.
    bool saveImage(SaveData* data, engine::RenderTexture* texture, std::function<void()> done);
    // Drops the record from the list and deletes its files: they are marked deleted first, so that
    // a start after a crash at any point either finds the program as it was (the list still names
    // it) or not at all. True when the list on disk no longer names it; false when it could not
    // be written or the program file could not be marked, and then the files stay.
    bool removeData(SaveData* data);
    // A program file is read up to this many cards: more than the field can sensibly hold.
    static constexpr std::size_t kMaxCards = 400;
    // And its values up to this many bytes, whole characters: a number card holds a handful.
    static constexpr std::size_t kMaxValueBytes = 16;
    // What loadProgram left out of the file.
    struct LoadReport {
        std::size_t cardsLeftOut = 0;
        std::size_t valuesCut = 0;
    };
    // The cards stored for the record; empty when there are none or they cannot be read.
    engine::ValueVector loadProgram(SaveData* data, LoadReport* report = nullptr) const;
    // Cuts cards read from elsewhere to the limits above, whole characters; adds what it left
    // out to `report`.
    static void limitCards(engine::ValueVector& cards, LoadReport& report);
    // A program from elsewhere (a shared file) as a new saved program, first in the list: its
    // cards, its thumbnail (PNG bytes, none when empty) and its title, with " (2)", " (3)"...
    // when a listed program has that title. Its files and the list are written before it is
    // listed; null, and nothing changed, when any write fails.
    SaveData* importProgram(const std::string& title, const engine::ValueVector& cards,
                            const std::string& picture);
    // Whether the list holds the record.
    bool isListed(const SaveData* data) const { return contains(data); }
    std::string getImageFullPath(SaveData* data) const;

    int getLastId() const { return lastId; }
    void setClock(Clock clock);

    // "2019/12/1 23:59:7": no leading zeros.
    static std::string makeTimestamp(const std::tm& time);

  private:
    SaveDataManager();

    static std::string makeProgramPath(int identifier);
    static std::string makeImagePath(int identifier);
    // True when the record's paths are the ones its identifier gives, so that nothing outside
    // "savedatas" is ever read, written or deleted through it.
    static bool hasOwnPaths(const SaveData& data);

    std::string root() const;
    // Fills the list from the file's dictionary; false when anything in it was not as written.
    bool readList(const engine::ValueMap& list);
    // Renames a damaged list file out of the way; false when it could not be kept.
    bool moveListAside();
    // Adds a record for every program file that no record names; true when it added any.
    bool recoverProgramFiles();
    // Finishes the deletes a crash cut short: the files of a program the list still names are put
    // back, the others removed.
    void settleDeletes() const;
    // Deletes what interrupted writes of our own files left in the folder before `start`.
    void removeLeftovers(std::filesystem::file_time_type start) const;
    void insertByIdentifier(engine::RefPtr<SaveData> data);
    // 0 when the folder cannot be read: a search that cannot see what is taken must not guess.
    int nextIdentifier();
    bool isIdentifierInUse(int identifier) const;
    bool contains(const SaveData* data) const;
    bool ensureDirectory() const;

    std::vector<engine::RefPtr<SaveData>> dataList;
    int lastId = 0;
    // Records registered by a save whose program file has not been written yet; they stay out of
    // the list file until it has.
    std::unordered_set<const SaveData*> uncommitted;
    // Highest identifier handed out in this run, committed or not.
    int lastIssuedId = 0;
    // Set when a damaged list could not be moved aside: it is then never written over.
    bool listFrozen = false;
    // Set while the folder could not be looked into at all (a loop of links, no permission, a file
    // in its place): nothing is known of the programs it may hold, so nothing is written until a
    // later save finds it readable and loads the list.
    bool listUnread = false;
    Clock clock;
};
