#pragma once

#include "browser/SaveItemViewListener.h"
#include "engine/EditBox.h"
#include "engine/Layer.h"
#include "engine/Ref.h"
#include "engine/Vector.h"
#include "widgets/FieldScrollView.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Label;
class LayerColor;
} // namespace engine

class AlertView;
class BrowserSharing;
class SaveData;
class SaveItemAddView;
class SaveItemSavedView;
class SaveItemView;

// The saved-program browser and first screen: the app's name over a horizontal row led by the
// new-program item, then the programs from the newest. The new-program item is centred while the
// row fits beside it; a longer row starts nearer the left edge, so that the next item shows cut
// at the right edge. Only
// the items in view are in the scroll view; the others wait in a pool. A long press starts delete
// mode, a title tap renames, a tap opens the editor.
class SaveScene : public engine::Layer,
                  public FieldScrollViewDelegate,
                  public SaveItemViewListener,
                  public engine::ui::EditBoxDelegate {
  public:
    // Row geometry in design units.
    static constexpr float kItemWidth = 300.0f;
    static constexpr float kItemPitch = 350.0f;
    static constexpr float kViewWidth = 1024.0f;
    // The new-program item centred, while the whole row fits beside it.
    static constexpr float kCentredMargin = 1024.0f * 0.5f - 150.0f;
    // The left margin of a longer row: the third item shows its first 120 units.
    static constexpr float kPeekMargin = 204.0f;
    static constexpr float kViewHeight = 768.0f;

    // The list's offset as last reported, kept across browsers so that coming back from the
    // editor shows the same part of the row.
    static int savedScrollX;

    // Makes the editor for a record (null for a new program); null when it cannot be made.
    using EditorFactory = std::function<engine::Node*(SaveData*)>;

    // Null when init fails.
    static SaveScene* create();
    // The pictures the first screen shows whatever the programs: worth reading early.
    static std::vector<std::string> picturesShownFirst();
    // The app installs the editor here: the editor sits below the browser and cannot name it.
    static void setEditorFactory(EditorFactory factory);

    SaveScene() = default;
    ~SaveScene() override;
    bool init() override;

    void rebuildList();
    SaveItemView* cellForIndex(int n);
    void setDeleteMode(bool on);
    void confirmDelete();
    void deleteSelection(AlertView* alert);
    void openRename(SaveItemSavedView* item);
    void applyRename(engine::ui::EditBox* box, SaveItemSavedView* item);

    // FieldScrollViewDelegate: recycling.
    void onFieldScrolled(FieldScrollView* view) override;
    // SaveItemViewListener.
    void onItemTap(SaveItemView* item) override;
    void onItemTitleTap(SaveItemView* item) override;
    void onItemLongPress(SaveItemView* item) override;
    // EditBoxDelegate. Escape in the box cancels the rename.
    void editBoxEditingDidEnd(engine::ui::EditBox* box) override;
    void editBoxEditingDidCancel(engine::ui::EditBox* box) override;
    void editBoxReturn(engine::ui::EditBox* box) override;
    // Closes the rename without changing the title.
    void cancelRename();

    // The left margin of a row of `count` programs after the new-program item, in a view this wide.
    static float leftMarginFor(int count, float viewWidth = kViewWidth);
    // Fits the strip to the window's visible size: as wide as the window, centred in its height.
    void layOut();
    float cellX(int n) const { return leftMargin + kItemPitch * static_cast<float>(n); }
    bool isCellInView(int n, float offsetX) const;

    FieldScrollView* scrollView = nullptr;
    engine::Vector<SaveItemView*> visibleItems;
    engine::Vector<SaveItemSavedView*> itemPool;
    engine::RefPtr<SaveItemAddView> addItem;
    engine::Vector<SaveData*> selection;
    bool deleteMode = false;
    engine::Layer* deleteOverlay = nullptr;
    engine::Layer* renameOverlay = nullptr;
    SaveItemSavedView* renameItem = nullptr;
    float leftMargin = 0.0f;
    // The strip's width: the design width or, in a wider window, the window's.
    float viewWidth = kViewWidth;
    engine::LayerColor* background = nullptr;
    // The app's name, and where to begin while there are no programs (empty then).
    engine::Label* nameLabel = nullptr;
    engine::Label* hintLabel = nullptr;
    // Sharing the chosen programs, and taking in dropped files (BrowserSharing.h).
    std::unique_ptr<BrowserSharing> sharing;

  private:
    void addHeading();
    void addWheelListener();
    // Escape leaves delete mode (the rename box and the alert answer it themselves).
    void addKeyboardListener();
    void closeRenameOverlay();
    void showFailure(const std::string& message);
    int recordCount() const;
    void placeCell(int n, bool atFront);
    // A button of the delete overlay: dimmed while pressed, acts when released on it.
    void addOverlayButton(engine::Node* button, void (SaveScene::*action)());
    void cancelDeleteMode();

    // The edit box of the open rename and the record it renames: a late end-of-editing report
    // of an earlier box must not apply to the rename open now.
    engine::ui::EditBox* renameBox = nullptr;
    engine::RefPtr<SaveData> renameData;
    // Set once the editor has been asked for; further taps wait for the transition.
    bool opening = false;
    // Where the wheel's smooth move is headed, so that quick notches add up.
    float wheelTarget = 0.0f;
};
