/*
 * Runs the program browser: a horizontal row whose cell 0 is the new-program item and whose cell n
 * is the record at n - 1. Only cells in view are children of the scroll view's container. Each
 * offset report reaches onFieldScrolled, which moves cells that left the view into itemPool and
 * fills gaps from the pool or with new items. Taps, long presses and title taps arrive through
 * SaveItemViewListener and drive three states: opening the editor, delete mode with its selection,
 * and a rename overlay. savedScrollX is static, so a new browser built by rebuildList returns to
 * the same offset.
 */
#include "browser/SaveScene.h"

#include "browser/BrowserSharing.h"
#include "browser/SaveItemAddView.h"
#include "browser/SaveItemSavedView.h"
#include "browser/SaveItemView.h"
#include "engine/ActionInstant.h"
#include "engine/ActionInterval.h"
#include "engine/Director.h"
#include "engine/Event.h"
#include "engine/EventDispatcher.h"
#include "engine/EventListener.h"
#include "engine/Label.h"
#include "engine/LayerColor.h"
#include "engine/NodeGeometry.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/Touch.h"
#include "engine/TransitionScene.h"
#include "locale/LanguageManager.h"
#include "save/SaveData.h"
#include "save/SaveDataManager.h"
#include "widgets/AlertView.h"
#include "widgets/PressButton.h"
#include "widgets/Theme.h"

#include <algorithm>
#include <cmath>

using namespace engine;

int SaveScene::savedScrollX = 0;

namespace {

// A function-local static is built on first use, so setEditorFactory works even if it runs before
// any other static of this file is ready.
SaveScene::EditorFactory& editorFactory() {
    static SaveScene::EditorFactory factory;
    return factory;
}

constexpr float kSlideSeconds = 0.5f;
// A wheel notch eases over twice this.
constexpr float kWheelSeconds = 0.12f;
const char* const kAlertName = "deleteAlert";

// Keeps the item's flag and its visible mark in step; every selection change goes through here.
void showSelected(SaveItemView* item, bool selected) {
    item->selected = selected;
    item->showSelectedMark(selected);
}

} // namespace

SaveScene* SaveScene::create() {
    return createRef<SaveScene>();
}

std::vector<std::string> SaveScene::picturesShownFirst() {
    return {SaveItemView::kPlaceholderPicture};
}

void SaveScene::setEditorFactory(EditorFactory factory) {
    editorFactory() = std::move(factory);
}

SaveScene::~SaveScene() = default;

// Every field is reset here, so no state from an earlier init survives.
bool SaveScene::init() {
    if (!Layer::init()) return false;
    visibleItems.clear();
    itemPool.clear();
    addItem = nullptr;
    selection.clear();
    deleteMode = false;
    deleteOverlay = renameOverlay = nullptr;
    renameItem = nullptr;

    viewWidth = kViewWidth;
    background = LayerColor::create(theme::opaque(theme::kBlue), kViewWidth, kViewHeight);
    addChild(background);
    scrollView = FieldScrollView::create(Size(kViewWidth, kViewHeight));
    if (scrollView == nullptr) return false;
    scrollView->delegate = this;
    scrollView->setScrollAxis(ScrollAxis::Horizontal);
    addChild(scrollView);
    // The heading must exist before rebuildList, which sets hintLabel's text.
    addHeading();
    // The delegate is set above, so the offsets rebuildList applies already drive the recycling.
    rebuildList();
    addWheelListener();
    addKeyboardListener();
    sharing = std::make_unique<BrowserSharing>(*this);
    sharing->start();
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(
        EventListenerCustom::create(GLView::EVENT_VISIBLE_SIZE_CHANGED, [this](EventCustom*) { layOut(); }),
        this);
    layOut();
    return true;
}

void SaveScene::layOut() {
    const Size visible = Director::getInstance()->getVisibleSize();
    const float width = std::max(kViewWidth, visible.width);
    // The strip keeps its design height and sits centred in a taller window. For example, a
    // visible height of 900 gives floor(132 / 2) = 66.
    const float lift = std::floor(std::max(0.0f, visible.height - kViewHeight) / 2);
    background->setContentSize(Size(width, std::max(kViewHeight, visible.height)));
    scrollView->setPositionY(lift);
    nameLabel->setPosition(width / 2, 712 + lift);
    hintLabel->setPosition(width / 2, 600 + lift);
    // Only a change of width needs a rebuild, because the left margin and the cells in view depend
    // on viewWidth. A change of height only moves the strip.
    if (width == viewWidth) return;
    viewWidth = width;
    scrollView->setViewSize(Size(width, kViewHeight));
    rebuildList();
}

void SaveScene::addKeyboardListener() {
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyPressed = [this](EventKeyboard::KeyCode code, Event* event) {
        // Escape is consumed only when it closed something; otherwise it propagates to other
        // listeners.
        if (code != EventKeyboard::KeyCode::KEY_ESCAPE) return;
        if (renameOverlay != nullptr) {
            cancelRename();
        } else if (deleteMode && getChildByName(kAlertName) == nullptr) {
            cancelDeleteMode();
        } else {
            return;
        }
        event->stopPropagation();
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
}

// The app's name over the row, and on a first start a line that points at the new-program item.
void SaveScene::addHeading() {
    // The face the other texts use: a bold face of a Japanese font costs a read of megabytes.
    nameLabel = Label::createWithSystemFont("Kestrel Cards", "Helvetica", 48);
    nameLabel->setTextColor(theme::opaque(theme::kInk));
    nameLabel->setPosition(kViewWidth / 2, 712);
    addChild(nameLabel);
    // The titles' size: the face need not be sized anew for it.
    hintLabel =
        Label::createWithSystemFont("", "Helvetica", 30, Size(kViewWidth - 200, 0), TextHAlignment::CENTER);
    hintLabel->setTextColor(theme::opaque(theme::kInk));
    hintLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
    hintLabel->setPosition(kViewWidth / 2, 600);
    addChild(hintLabel);
}

// On a desktop the wheel is expected to move the row too: one notch moves it by one program,
// forward when turned towards the user, within the row. Whole notches end with an item at the
// margin, so that the row never rests with an item cut at both edges.
void SaveScene::addWheelListener() {
    auto* mouse = EventListenerMouse::create();
    mouse->onMouseScroll = [this](EventMouse* event) {
        // The wheel is ignored while a rename or an alert is open, so the row cannot move under
        // them.
        if (renameOverlay != nullptr || getChildByName(kAlertName) != nullptr) return;
        const float step = event->getScrollY() + event->getScrollX();
        if (step == 0.0f) return;
        const float lowest = std::min(0.0f, viewWidth - scrollView->getContentSize().width);
        // During an ease the next notch starts from the pending target, not the current offset.
        // Two quick notches from 0 end at -700, not somewhere in between.
        const float from = scrollView->isAnimatingOffset() ? wheelTarget : scrollView->getOffset().x;
        float x = from - kItemPitch * step;
        // Whole notches snap to a multiple of the pitch. From -700, one notch gives -1050 (cell 3
        // at the margin). Fractional steps, as from a trackpad, are not snapped.
        if (std::fabs(step - std::round(step)) < 0.001f) x = std::round(x / kItemPitch) * kItemPitch;
        x = std::clamp(x, lowest, 0.0f);
        if (x == scrollView->getOffset().x && !scrollView->isAnimatingOffset()) return;
        wheelTarget = x;
        scrollView->animateOffset(Vec2(x, 0), kWheelSeconds);
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(mouse, this);
}

int SaveScene::recordCount() const {
    return SaveDataManager::getInstance()->getDataCount();
}

// `row` spans the new-program item and count programs: (count + 1) widths plus count gaps. With
// count 1 in a 1024-wide view, 362 + 650 = 1012 fits, so the margin stays 362. With count 2, 362 +
// 1000 > 1024, so it becomes kPeekMargin.
float SaveScene::leftMarginFor(int count, float viewWidth) {
    const float row =
        static_cast<float>(count + 1) * kItemWidth + static_cast<float>(count) * (kItemPitch - kItemWidth);
    const float centred = kCentredMargin + (viewWidth - kViewWidth) / 2;
    return centred + row <= viewWidth ? centred : kPeekMargin;
}

bool SaveScene::isCellInView(int n, float offsetX) const {
    const float x = cellX(n);
    // True when any part of the cell overlaps the strip [0, viewWidth] at this offset. A cell
    // touching an edge counts as in view.
    return x + kItemWidth + offsetX >= 0 && viewWidth >= x + offsetX;
}

// --- the row -------------------------------------------------------------------------------------

void SaveScene::rebuildList() {
    // The old items may live on until the autorelease pool drains: let their pictures go now.
    for (SaveItemView* item : visibleItems)
        if (auto* saved = dynamic_cast<SaveItemSavedView*>(item)) saved->releaseThumbnail();
    // Pooled items are not in visibleItems, so their thumbnails are released separately.
    for (SaveItemSavedView* saved : itemPool)
        saved->releaseThumbnail();
    visibleItems.clear();
    itemPool.clear();
    addItem = nullptr;
    // Removing the children is what drops the old items; the lists were cleared just above.
    scrollView->container->removeAllChildren();

    const int count = recordCount();
    leftMargin = leftMarginFor(count, viewWidth);
    // The content is the row plus the margin on both sides, so the last item can scroll to the
    // same margin the first one has.
    const float width = leftMargin * 2 + static_cast<float>(count + 1) * kItemWidth +
                        static_cast<float>(count) * (kItemPitch - kItemWidth);
    scrollView->setContentSize(Size(width, kViewHeight));
    hintLabel->setString(count > 0 ? std::string()
                                   : LanguageManager::getInstance()->getText(
                                         "＋を タップして、はじめての プログラムを つくろう！",
                                         "Tap + to make your first program!"));

    // A row that got shorter since the offset was kept pulls it back to its end.
    if (savedScrollX > 0) savedScrollX = 0;
    // lowest is 0 when the content is no wider than the strip, so a short row cannot scroll at
    // all.
    const float lowest = std::min(0.0f, viewWidth - width);
    if (static_cast<float>(savedScrollX) < lowest) savedScrollX = static_cast<int>(lowest);

    // Every report overwrites savedScrollX, so the target is taken first. Steps narrower than an
    // item keep the recycling from ever facing an empty view.
    const int target = savedScrollX;
    for (int x = 0; x > target; x -= static_cast<int>(kItemWidth))
        scrollView->setOffset(Vec2(static_cast<float>(x), 0), false);
    // The last setOffset lands exactly on the target, even when it is not a multiple of the step.
    scrollView->setOffset(Vec2(static_cast<float>(target), 0), false);
}

void SaveScene::onFieldScrolled(FieldScrollView* view) {
    (void)view;
    const float x0 = scrollView->container->getPositionX();
    // Truncating to int is what savedScrollX keeps, so a restored offset may differ from the
    // reported one by under a unit.
    savedScrollX = static_cast<int>(x0);
    const int count = recordCount();

    auto dropItem = [this](SaveItemView* item) {
        // Passing false removes the item from the container without cleanup. A pooled item is then
        // held only by itemPool.
        item->removeFromParentAndCleanup(false);
        if (auto* saved = dynamic_cast<SaveItemSavedView*>(item)) {
            // A pooled item shows nothing, so its thumbnail need not stay in memory.
            saved->releaseThumbnail();
            itemPool.pushBack(saved);
        }
    };
    // Trimming runs from both ends, so visibleItems stays a run of consecutive cells ordered by
    // cellIndex.
    while (!visibleItems.empty() && visibleItems.front()->getPositionX() + kItemWidth + x0 < 0) {
        dropItem(visibleItems.front());
        visibleItems.erase(std::size_t{0});
    }
    while (!visibleItems.empty() && visibleItems.back()->getPositionX() + x0 > viewWidth) {
        dropItem(visibleItems.back());
        visibleItems.popBack();
    }

    if (visibleItems.empty()) {
        // Nothing to grow from (a jump of more than a screen): start at the first cell in view.
        const int n = std::max(0, static_cast<int>(std::ceil((-x0 - leftMargin - kItemWidth) / kItemPitch)));
        // n can be past the last cell when the content has just shrunk. The check leaves the row
        // empty rather than placing a cell for a record that does not exist.
        if (n <= count && isCellInView(n, x0)) placeCell(n, false);
        if (visibleItems.empty()) return;
    }
    // Growth runs outward from the cells already placed until a cell leaves the view or the row
    // ends (cell 0, or cell count).
    for (int n = visibleItems.front()->cellIndex - 1; n >= 0 && isCellInView(n, x0); --n)
        placeCell(n, true);
    for (int n = visibleItems.back()->cellIndex + 1; n <= count && isCellInView(n, x0); ++n)
        placeCell(n, false);
}

void SaveScene::placeCell(int n, bool atFront) {
    SaveItemView* item = cellForIndex(n);
    // keep holds the item while it moves between lists. Pool removal happens only after the
    // container has retained the item, so the pool's reference is never the last one.
    const RefPtr<SaveItemView> keep(item);
    item->cellIndex = n;
    item->setPosition(cellX(n), 0);
    scrollView->container->addChild(item);
    if (atFront)
        visibleItems.insert(0, item);
    else
        visibleItems.pushBack(item);
    // cellForIndex took the pool's back item without removing it, so it leaves the pool here. The
    // add item is never pooled.
    if (auto* saved = dynamic_cast<SaveItemSavedView*>(item)) itemPool.eraseObject(saved);
}

SaveItemView* SaveScene::cellForIndex(int n) {
    if (n == 0) {
        if (!addItem) {
            addItem = SaveItemAddView::create();
            // The add item is made once and kept by addItem, so leaving the view does not destroy
            // it.
            addItem->listener = this;
        }
        return addItem.get();
    }
    SaveData* record = SaveDataManager::getInstance()->getDataAt(n - 1);
    SaveItemSavedView* item = nullptr;
    if (!itemPool.empty()) {
        item = itemPool.back();
        // A recycled item is given its new record; its listener is already this scene.
        item->setData(record);
    } else {
        item = SaveItemSavedView::create(record);
        item->listener = this;
    }
    // The mark comes from selection, so recycled items show their new record's state, not the last
    // one's.
    showSelected(item, record != nullptr && selection.contains(record));
    return item;
}

// --- opening and selecting -----------------------------------------------------------------------

void SaveScene::onItemTap(SaveItemView* item) {
    if (!deleteMode) {
        // opening stays set, so later taps while the transition runs are ignored. A null factory
        // or a null editor leaves the browser as it was.
        if (opening || !editorFactory()) return;
        Node* editor = editorFactory()(item->data);
        if (editor == nullptr) return;
        opening = true;
        Scene* scene = Scene::create();
        scene->addChild(editor);
        Director::getInstance()->replaceScene(TransitionSlideInB::create(kSlideSeconds, scene));
        return;
    }
    SaveData* record = item->data;
    // The new-program item has no record and cannot be selected.
    if (record == nullptr) return;
    showSelected(item, !item->selected);
    if (item->selected) {
        selection.pushBack(record);
        return;
    }
    selection.eraseObject(record);
    // Deselecting the last record leaves delete mode by itself.
    if (selection.empty()) setDeleteMode(false);
}

void SaveScene::onItemLongPress(SaveItemView* item) {
    SaveData* record = item->data;
    if (record == nullptr) return;
    // A long press both enters delete mode and selects. wasSelected keeps a record that is already
    // chosen from being pushed into selection twice.
    if (!deleteMode) setDeleteMode(true);
    const bool wasSelected = item->selected;
    showSelected(item, true);
    if (!wasSelected) selection.pushBack(record);
}

// --- delete mode ---------------------------------------------------------------------------------

void SaveScene::setDeleteMode(bool on) {
    if (on == deleteMode) return;
    deleteMode = on;
    if (!on) {
        if (deleteOverlay != nullptr) deleteOverlay->removeFromParent();
        deleteOverlay = nullptr;
        // Only visible items are cleared; pooled items get their mark again from selection in
        // cellForIndex.
        for (SaveItemView* item : visibleItems)
            showSelected(item, false);
        return;
    }
    const Size visible = Director::getInstance()->getVisibleSize();
    deleteOverlay = Layer::create();
    Sprite* deleteButton = Sprite::create("res/r_recode_clean.png");
    Sprite* cancelButton = Sprite::create("res/r_recode_clean_cancel.png");
    // A missing picture falls back to an empty sprite, so positioning and listeners still work.
    if (deleteButton == nullptr) deleteButton = Sprite::create();
    if (cancelButton == nullptr) cancelButton = Sprite::create();
    deleteButton->setPosition(visible.width * 0.5f - 100, visible.height * 0.5f + 250);
    cancelButton->setPosition(visible.width * 0.5f + 100, visible.height * 0.5f + 250);
    deleteOverlay->addChild(deleteButton);
    deleteOverlay->addChild(cancelButton);
    addOverlayButton(deleteButton, &SaveScene::confirmDelete);
    addOverlayButton(cancelButton, &SaveScene::cancelDeleteMode);
    if (sharing)
        sharing->addShareButton(deleteOverlay, visible.width * 0.5f - 300, visible.height * 0.5f + 250);
    addChild(deleteOverlay);
}

void SaveScene::addOverlayButton(Node* button, void (SaveScene::*action)()) {
    PressButton::listen(
        button, [button](const Vec2& location) { return worldRect(button).containsPoint(location); },
        [this, action] { (this->*action)(); });
}

void SaveScene::cancelDeleteMode() {
    // The selection is cleared before leaving the mode, because setDeleteMode(false) only clears
    // marks, not the list.
    selection.clear();
    setDeleteMode(false);
}

void SaveScene::confirmDelete() {
    AlertView* alert = AlertView::create(LanguageManager::getInstance()->getText(
        "えらんだソースコードを消しますか？", "Delete the code you have chosen?"));
    if (alert == nullptr) return;
    alert->cancelCallback = [](AlertView* view) { view->close(); };
    alert->outsideCallback = [](AlertView* view) { view->close(); };
    alert->okCallback = [this](AlertView* view) { deleteSelection(view); };
    // The name is what the wheel and Escape handlers look for to stay out while an alert is open.
    alert->setName(kAlertName);
    addChild(alert);
    alert->setOpacity(0);
    alert->runAction(Sequence::create(FadeIn::create(0.05f)));
}

void SaveScene::deleteSelection(AlertView* alert) {
    SaveDataManager* manager = SaveDataManager::getInstance();
    bool allGone = true;
    while (!selection.empty()) {
        // The RefPtr keeps the record alive even if removeData drops the manager's reference. The
        // front is erased every pass, so the loop ends even when a removal fails.
        const RefPtr<SaveData> record(selection.front());
        if (!manager->removeData(record)) allGone = false;
        selection.eraseObject(record);
    }
    setDeleteMode(false);
    // The record count changed, so the row is rebuilt from the manager rather than patched.
    rebuildList();
    alert->close();
    if (!allGone)
        showFailure(
            LanguageManager::getInstance()->getText("けせませんでした。\nプログラムは のこって います。",
                                                    "Can't delete it.\nThe program is still kept."));
}

// A failure the child must see: the screen shows what a new start would show, and this says why.
void SaveScene::showFailure(const std::string& message) {
    AlertView* alert = AlertView::create(message);
    if (alert == nullptr) return;
    alert->okCallback = [](AlertView* view) { view->close(); };
    alert->cancelCallback = [](AlertView* view) { view->close(); };
    alert->outsideCallback = [](AlertView* view) { view->close(); };
    // Named like the delete alert, so the wheel and Escape wait for it too.
    alert->setName(kAlertName);
    addChild(alert);
    alert->setOpacity(0);
    alert->runAction(Sequence::create(FadeIn::create(0.05f)));
}

// --- renaming ------------------------------------------------------------------------------------

void SaveScene::onItemTitleTap(SaveItemView* item) {
    if (deleteMode || renameOverlay != nullptr) return;
    if (auto* saved = dynamic_cast<SaveItemSavedView*>(item); saved != nullptr && saved->data != nullptr)
        openRename(saved);
}

void SaveScene::openRename(SaveItemSavedView* item) {
    const Size visible = Director::getInstance()->getVisibleSize();
    Layer* overlay = Layer::create();
    overlay->setCascadeOpacityEnabled(true);

    // Darken everything but the item's own column.
    const Vec2 p = worldPosition(item);
    const Color4B shade(0, 0, 0, 128);
    if (p.x > 0) overlay->addChild(LayerColor::create(shade, p.x, visible.height));
    // No right shade is made when the column reaches the window's right edge.
    if (visible.width - p.x - kItemWidth > 0) {
        LayerColor* right = LayerColor::create(shade, visible.width - p.x - kItemWidth, visible.height);
        right->setPosition(p.x + kItemWidth, 0);
        overlay->addChild(right);
    }

    ui::EditBox* box = ui::EditBox::create(Size(300, 214), "res/r_save_entry_back.png");
    // The box's position is offset by half its size from the item's origin, over the item's lower
    // 214 units.
    box->setPosition(p.x + 150, p.y + 107);
    box->setFont("Arial", 30);
    // The box's picture is white: the title must not be typed white on it.
    box->setFontColor(theme::opaque(theme::kInk));
    box->setTextHorizontalAlignment(TextHAlignment::CENTER);
    box->setReturnType(ui::EditBox::KeyboardReturnType::DONE);
    box->setInputMode(ui::EditBox::InputMode::SINGLE_LINE);
    box->setDelegate(this);
    // What is shown is what can be retyped: a title from a list may be of any length.
    box->setMaxLength(static_cast<int>(SaveData::kShownTitleLength));
    box->setText(item->data->shownTitle());
    overlay->addChild(box);

    renameOverlay = overlay;
    renameItem = item;
    renameBox = box;
    renameData = item->data;
    addChild(overlay);
    // Acts as if the box had been tapped, so editing starts without a second tap.
    box->touchDownAction(nullptr, ui::Widget::TouchEventType::ENDED);

    // A tap anywhere outside the box finishes the rename.
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [](Touch*, Event*) { return true; };
    listener->onTouchEnded = [this, box, item](Touch*, Event*) { applyRename(box, item); };
    // The listener's target is the overlay, so closeRenameOverlay removes it with
    // removeEventListenersForTarget.
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, overlay);
}

void SaveScene::editBoxEditingDidEnd(ui::EditBox* box) {
    // keep holds the box through the delay. applyRename then rejects it if another rename has
    // opened or this one is over.
    const RefPtr<ui::EditBox> keep(box);
    // renameItem is read when the delay ends, not now, so an item cleared in the meantime arrives
    // as null.
    runAction(Sequence::create(DelayTime::create(0.1f),
                               CallFunc::create([this, keep] { applyRename(keep.get(), renameItem); })));
}

void SaveScene::editBoxEditingDidCancel(ui::EditBox* box) {
    if (box == renameBox) cancelRename();
}

void SaveScene::editBoxReturn(ui::EditBox* box) {
    (void)box;
}

void SaveScene::cancelRename() {
    if (renameOverlay == nullptr) return;
    if (renameBox != nullptr) {
        // Clearing the delegate first stops the keyboard's closing from reporting an end of
        // editing, which would apply the typed title.
        renameBox->setDelegate(nullptr);
        renameBox->closeKeyboard();
    }
    closeRenameOverlay();
}

void SaveScene::closeRenameOverlay() {
    getEventDispatcher()->removeEventListenersForTarget(renameOverlay, false);
    renameOverlay->removeFromParent();
    renameOverlay = nullptr;
    renameItem = nullptr;
    renameBox = nullptr;
    renameData = nullptr;
}

void SaveScene::applyRename(ui::EditBox* box, SaveItemSavedView* item) {
    // Both the outside tap and the end-of-editing report call this; whichever comes second finds
    // the overlay gone.
    if (renameOverlay == nullptr) {
        renameItem = nullptr; // the other path applied it already
        return;
    }
    if (box != renameBox) return; // a box of a rename that is over
    const std::string before = renameData->title;
    renameData->title = box->getText();
    // The list is written only when the title changed; an unchanged title counts as stored.
    const bool stored = before == renameData->title || SaveDataManager::getInstance()->writeList();
    // A title the list does not hold would be gone at the next start: keep showing the stored one.
    if (!stored) renameData->title = before;
    // The item may have been recycled to another record while the box was open; only an item still
    // showing this record is refreshed.
    if (item != nullptr && item->data == renameData.get()) item->setData(renameData);
    closeRenameOverlay();
    if (!stored)
        showFailure(LanguageManager::getInstance()->getText(
            "なまえを かえられませんでした。\nもとの なまえの ままです。",
            "Can't change the name.\nIt stays as it was."));
}
