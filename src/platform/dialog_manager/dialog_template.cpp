#include "platform/dialog_manager/dialog_template.h"

#include <map>
#include <mutex>
#include <utility>

namespace tavrin::platform {

namespace {

constexpr int kBaseUnitX = 6;
constexpr int kBaseUnitY = 13;

struct TemplateDirectory {
    std::mutex mutex;
    std::map<std::pair<HMODULE, int>, const DialogTemplate*> templates;
};

TemplateDirectory& directory() {
    static TemplateDirectory* instance = new TemplateDirectory;  // used until exit
    return *instance;
}

}  // namespace

void registerDialogTemplates(HMODULE module, std::span<const DialogTemplate> templates) {
    std::lock_guard lock(directory().mutex);
    for (const auto& dialog : templates) {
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

RECT dialogUnitsToPixels(short x, short y, short cx, short cy) {
    const LONG left = x * kBaseUnitX / 4;
    const LONG top = y * kBaseUnitY / 8;
    return RECT{left, top, left + cx * kBaseUnitX / 4, top + cy * kBaseUnitY / 8};
}

}  // namespace tavrin::platform
