#pragma once

#include <functional>
#include <string>

namespace engine {
class Node;
class Sprite;
} // namespace engine

// The editor's Share and Print buttons, on the settings bar beside the board selector, where a
// teacher sets the editor up: shown only while the bar is open, out of a child's way. Share writes
// the program as a shared file and Print its printed sheet into the shared folder; a notice over
// the editor says where, with a button that opens the folder.
class ShareButtons {
  public:
    // On `bar` (the settings bar, which they slide with); notices go on `host`.
    ShareButtons(engine::Node& host, engine::Node& bar);
    ShareButtons(const ShareButtons&) = delete;
    ShareButtons& operator=(const ShareButtons&) = delete;

    void listen();
    // What came of a share or a print: where the file went, or why there is none.
    void showResult(bool ok, const std::string& message);

    std::function<void()> onShare;
    std::function<void()> onPrint;

    engine::Sprite* shareButton = nullptr;
    engine::Sprite* printButton = nullptr;

  private:
    engine::Node& host_;
};
