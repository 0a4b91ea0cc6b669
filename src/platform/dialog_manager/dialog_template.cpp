/*
 * Keeps a process-wide directory of dialog templates, keyed by module and integer id, and converts
 * dialog units to pixels. Registration and lookup share one mutex, so they may run on any thread.
 * dialogBaseUnits measures the template's font on the display and caches the result per DISPLAY
 * value and point size. It falls back to the fixed units when no display is wanted or measuring
 * fails.
 */
#include "platform/dialog_manager/dialog_template.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/windows/display_module.h"
#include "platform/windows/screen_presenter.h"

namespace tavrin::platform {

namespace {

struct TemplateDirectory {
    std::mutex mutex;
    std::map<std::pair<HMODULE, int>, const DialogTemplate*> templates;
};

TemplateDirectory& directory() {
    // Never deleted, so the directory stays usable while other static objects are being destroyed.
    static TemplateDirectory* instance = new TemplateDirectory;  // used until exit
    return *instance;
}

}  // namespace

void registerDialogTemplates(HMODULE module, std::span<const DialogTemplate> templates) {
    std::lock_guard lock(directory().mutex);
    for (const auto& dialog : templates) {
        // The key includes the module, so the same id registered by two modules keeps two separate
        // entries.
        directory().templates[{module, dialog.id}] = &dialog;
    }
}

const DialogTemplate* findDialogTemplate(HMODULE module, const char* name) {
    const auto value = reinterpret_cast<uintptr_t>(name);
    // Only integer ids name templates here; a string name finds nothing.
    if (module == nullptr || value == 0 || value > 0xFFFF) {
        return nullptr;
    }
    std::lock_guard lock(directory().mutex);
    const auto it = directory().templates.find({module, static_cast<int>(value)});
    return it == directory().templates.end() ? nullptr : it->second;
}

SIZE dialogBaseUnits(const DialogTemplate& dialog) {
    if (!displayWanted()) {
        return kFixedBaseUnits;
    }
    // Measuring asks the display for its resolution: once per display and
    // font size.
    struct Measured {
        std::mutex mutex;
        std::map<std::pair<std::string, int>, SIZE> units;
    };
    static Measured* measured = new Measured;  // used until exit
    const std::pair<std::string, int> key{std::getenv("DISPLAY"), dialog.pointSize};
    {
        std::lock_guard lock(measured->mutex);
        if (const auto it = measured->units.find(key); it != measured->units.end()) {
            return it->second;
        }
    }
    // The display is measured outside the lock, so a slow query holds up no other lookup. Two
    // threads may measure the same key; the later store writes an equal value. A failed
    // measurement is not cached, so the next call tries again.
    SIZE units = kFixedBaseUnits;
    if (!dialogFontUnits(dialog.pointSize, units)) {
        return kFixedBaseUnits;
    }
    std::lock_guard lock(measured->mutex);
    measured->units[key] = units;
    return units;
}

RECT dialogUnitsToPixels(short x, short y, short cx, short cy, SIZE base) {
    // Each value is truncated on its own. For example, with base 6 x 13 and x=10, y=16, cx=50,
    // cy=14, the result is left 15, top 26, right 15+75=90 and bottom 26+182/8=48.
    const LONG left = x * base.cx / 4;
    const LONG top = y * base.cy / 8;
    return RECT{left, top, left + cx * base.cx / 4, top + cy * base.cy / 8};
}

}  // namespace tavrin::platform
