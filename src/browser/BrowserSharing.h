#pragma once

#include <string>
#include <vector>

namespace engine {
class Layer;
class Node;
} // namespace engine

class SaveScene;

// The browser's part in handing programs on. Delete mode, which a long press starts, has a share
// button beside the bin: each chosen program goes into the shared folder as a file, and a notice
// says where, with a button that opens the folder. Shared files dropped on the window, or named
// when the app was started, are taken in as new programs, first in the row; a notice says which
// were and why others were not.
class BrowserSharing {
  public:
    explicit BrowserSharing(SaveScene& scene);
    BrowserSharing(const BrowserSharing&) = delete;
    BrowserSharing& operator=(const BrowserSharing&) = delete;

    // Files for the first browser to take in (the app's arguments).
    static void setFilesToOpen(std::vector<std::string> paths);

    // Listens for dropped files, and takes in the files named at start-up.
    void start();
    // The share button of delete mode, put in its overlay beside the bin at `position`.
    engine::Node* addShareButton(engine::Layer* overlay, float x, float y);
    // Shares every chosen program, leaves delete mode and says where the files went.
    void shareSelection();
    // Takes the files in, shows them first in the row and says what came of each.
    void takeIn(const std::vector<std::string>& paths);

  private:
    void showNotice(const std::string& message, const std::string& folder);

    SaveScene& scene_;
};
