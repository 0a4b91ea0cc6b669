#include "platform/dialog_manager/dialog_painting.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include "platform/dialog_manager/dialog_controls.h"
#include "platform/dialog_manager/dialog_manager.h"
#include "platform/windows/idle_work.h"
#include "platform/windows/presenter_interface.h"
#include "platform/windows/screen_presenter.h"
#include "platform/windows/window_manager.h"
#include "platform/windows/window_surface.h"

namespace tavrin::platform {

namespace {

constexpr LANGID kJapanese = 1041;
// The size of the font of an application's own controls, as the dialogs'.
constexpr int kApplicationFontPoints = 8;

// The looks of one surface and what they point to.
struct Scene {
    std::vector<TavrinControlLook> looks;
    std::deque<ControlPicture> pictures;
    std::deque<std::vector<const char*>> itemTexts;
    // Where the module paints the parts of tab controls and edits, and
    // the controls they are kept for.
    std::deque<std::vector<int32_t>> edges;
    std::vector<std::pair<HWND, const ControlPicture*>> measured;
    HWND list = nullptr;  // a drop-down's open list
    HWND focus = nullptr;
    std::string description;

    void add(HWND window, ControlPicture picture, const RECT& place, const RECT& clip,
             bool disabled) {
        pictures.push_back(std::move(picture));
        const ControlPicture& shown = pictures.back();
        TavrinControlLook look{};
        look.kind = shown.kind;
        look.state = shown.state | (disabled ? TAVRIN_LOOK_DISABLED : 0) |
                     (window == focus && !disabled ? TAVRIN_LOOK_FOCUSED : 0);
        look.x = place.left;
        look.y = place.top;
        look.width = place.right - place.left;
        look.height = place.bottom - place.top;
        look.clipX = clip.left;
        look.clipY = clip.top;
        look.clipWidth = std::max<LONG>(clip.right - clip.left, 0);
        look.clipHeight = std::max<LONG>(clip.bottom - clip.top, 0);
        look.text = shown.text.c_str();
        look.minimum = shown.minimum;
        look.maximum = shown.maximum;
        look.position = shown.position;
        look.tickFrequency = shown.tickFrequency;
        look.selectionStart = shown.selectionStart;
        auto& texts = itemTexts.emplace_back();
        for (const std::string& item : shown.items) {
            texts.push_back(item.c_str());
        }
        look.items = texts.data();
        look.itemCount = static_cast<uint32_t>(texts.size());
        if (shown.kind == TAVRIN_CONTROL_TAB_CONTROL) {
            look.itemEdges = edges.emplace_back(texts.size() + 1, 0).data();
            measured.emplace_back(window, &shown);
        } else if (shown.kind == TAVRIN_CONTROL_EDIT) {
            look.itemEdges = edges.emplace_back(shown.text.size() + 1, kUnmeasured).data();
            measured.emplace_back(window, &shown);
        }
        if (shown.list != nullptr) {
            list = shown.list;
        }
        looks.push_back(look);
        describe(look, shown);
    }

    // Everything that decides the pixels, to tell when they changed.
    void describe(const TavrinControlLook& look, const ControlPicture& shown) {
        const int32_t numbers[] = {static_cast<int32_t>(look.kind),
                                   static_cast<int32_t>(look.state),
                                   look.x,
                                   look.y,
                                   look.width,
                                   look.height,
                                   look.clipX,
                                   look.clipY,
                                   look.clipWidth,
                                   look.clipHeight,
                                   look.minimum,
                                   look.maximum,
                                   look.position,
                                   look.tickFrequency,
                                   look.selectionStart,
                                   static_cast<int32_t>(look.itemCount)};
        description.append(reinterpret_cast<const char*>(numbers), sizeof numbers);
        description.append(shown.text).push_back('\0');
        for (const std::string& item : shown.items) {
            description.append(item).push_back('\0');
        }
    }
};

RECT intersection(const RECT& a, const RECT& b) {
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

RECT moved(const RECT& rect, POINT by) {
    return RECT{rect.left + by.x, rect.top + by.y, rect.right + by.x, rect.bottom + by.y};
}

// The children of window, whose client area begins at origin in the
// surface and is visible within clip; parents before children, siblings in
// the order they were made (a group box before what it holds).
void collect(HWND window, POINT origin, const RECT& clip, bool disabled, Scene& scene) {
    for (HWND child : childWindows(window)) {
        const auto record = findWindow(child);
        if (!record || !record->visible || record->surfaceRoot) {
            continue;
        }
        const bool childDisabled = disabled || (record->style & WS_DISABLED) != 0;
        const RECT place = moved(record->rect, origin);
        const RECT frame = frameOfStyle(record->style, record->exStyle);
        const POINT childOrigin{place.left - frame.left, place.top - frame.top};
        const SIZE client = clientSizeOf(*record);
        // A page has no edge of its own: what runs past it shows on the
        // tab control's body around it.
        const RECT childClip =
            isDialog(child)
                ? clip
                : intersection(clip, RECT{childOrigin.x, childOrigin.y, childOrigin.x + client.cx,
                                          childOrigin.y + client.cy});
        // A page inside a dialog has no look of its own: it shows its tab
        // control's body and edges. Labels may run past their rectangle
        // into the free space beside them, as long texts in another
        // language need to.
        ControlPicture picture = isDialog(child) ? ControlPicture{} : pictureOf(child);
        if (picture.kind != 0) {
            const bool label = picture.kind == TAVRIN_CONTROL_STATIC_TEXT;
            scene.add(child, std::move(picture), place, label ? clip : intersection(clip, place),
                      childDisabled);
        }
        collect(child, childOrigin, childClip, childDisabled, scene);
    }
}

std::string surfaceSizeOf(HWND window) {
    const auto record = findWindow(window);
    const SIZE size = record ? clientSizeOf(*record) : SIZE{};
    return std::to_string(size.cx) + "x" + std::to_string(size.cy);
}

// The rectangle around the visible controls among window's children, in its
// client area; empty when it has none.
RECT aroundControls(HWND window) {
    RECT around{};
    bool any = false;
    for (HWND child : childWindows(window)) {
        const auto record = findWindow(child);
        if (!record || !record->visible || record->surfaceRoot || isDialog(child) ||
            pictureOf(child).kind == 0) {
            continue;
        }
        const RECT& r = record->rect;
        around = any ? RECT{std::min(around.left, r.left), std::min(around.top, r.top),
                            std::max(around.right, r.right), std::max(around.bottom, r.bottom)}
                     : r;
        any = true;
    }
    return around;
}

}  // namespace

DialogPainting::DialogPainting(HWND dialog, LANGID language, int points, Backdrop backdrop)
    : dialog_(dialog),
      language_(language == kJapanese ? "ja" : "en"),
      points_(points),
      backdrop_(backdrop) {}

void DialogPainting::refresh() {
    const auto record = findWindow(dialog_);
    if (!record || !record->presented) {
        return;
    }
    Scene scene;
    scene.focus = focusOfThread(record->ownerThread);
    const SIZE client = clientSizeOf(*record);
    const RECT whole{0, 0, client.cx, client.cy};
    const RECT backdrop =
        backdrop_ == Backdrop::WholeWindow ? whole : intersection(whole, aroundControls(dialog_));
    if (backdrop.right <= backdrop.left || backdrop.bottom <= backdrop.top) {
        return;  // nothing of the window is a control's
    }
    ControlPicture background;
    background.kind = TAVRIN_CONTROL_DIALOG;
    scene.add(dialog_, std::move(background), backdrop, backdrop, false);
    collect(dialog_, POINT{0, 0}, whole, false, scene);
    scene.description += surfaceSizeOf(dialog_);
    if (scene.description != shown_ &&
        paintWindowControls(dialog_, scene.looks.data(), scene.looks.size(), language_, points_)) {
        shown_ = std::move(scene.description);
        for (size_t i = 0; i < scene.measured.size(); ++i) {
            const auto& [control, picture] = scene.measured[i];
            keepPaintedEdges(control, picture->text, std::move(scene.edges[i]));
        }
    }

    if (scene.list == nullptr) {
        listShown_ = nullptr;
        return;
    }
    Scene list;
    const auto listRecord = findWindow(scene.list);
    const SIZE listSize = listRecord ? clientSizeOf(*listRecord) : SIZE{};
    const RECT listWhole{0, 0, listSize.cx, listSize.cy};
    list.add(scene.list, pictureOf(scene.list), listWhole, listWhole, false);
    list.description += surfaceSizeOf(scene.list);
    if ((scene.list != listShown_ || list.description != listPicture_) &&
        paintWindowControls(scene.list, list.looks.data(), list.looks.size(), language_, points_)) {
        listShown_ = scene.list;
        listPicture_ = std::move(list.description);
    }
}

void paintApplicationWindows() {
    // Each thread paints its own windows; entries of windows gone are dropped.
    thread_local std::map<HWND, DialogPainting> paintings;
    const DWORD thread = GetCurrentThreadId();
    for (auto it = paintings.begin(); it != paintings.end();) {
        it = IsWindow(it->first) ? std::next(it) : paintings.erase(it);
    }
    for (HWND window : childWindows(nullptr)) {
        const auto record = findWindow(window);
        if (!record || record->ownerThread != thread || !record->presented || isDialog(window)) {
            continue;
        }
        paintings
            .try_emplace(window, window, GetSystemDefaultLangID(), kApplicationFontPoints,
                         DialogPainting::Backdrop::UnderControls)
            .first->second.refresh();
    }
}

namespace {

// The window services know the control classes from the start, as an
// application expects of its system's buttons and labels, and show them
// whenever the application's loop waits.
[[maybe_unused]] const bool kControlsReady =
    (registerControlClasses(), setIdleWork(paintApplicationWindows), true);

}  // namespace

}  // namespace tavrin::platform
