// The dialog templates of the settings dialogs, in Japanese and English,
// kept in the SDK's module, and the ids of their controls.
#pragma once

#include "platform/core/win_types.h"

namespace tavrin::dialogs {

constexpr LANGID kJapanese = 1041;
constexpr LANGID kEnglish = 1033;

// Template ids: Japanese, English.
constexpr int kFormatDialogJa = 101, kFormatDialogEn = 106;
constexpr int kImageSheetJa = 102, kImageSheetEn = 108;
constexpr int kImagePageJa = 103, kImagePageEn = 107;
constexpr int kGrayPageJa = 113, kGrayPageEn = 112;
constexpr int kAnalogSheetJa = 104, kAnalogSheetEn = 111;
constexpr int kAnalogPageJa = 105, kAnalogPageEn = 110;

// Controls shared by the sheets.
constexpr int kTabControl = 1001;
constexpr int kDefaultButton = 3;

// Registers the templates for the SDK's module; later calls do nothing.
void registerDialogResources();

// True when the system's default language selects the Japanese set.
bool japaneseSystem();

// The Japanese or English template id by the system's default language.
inline int templateFor(int japanese, int english) {
    return japaneseSystem() ? japanese : english;
}

}  // namespace tavrin::dialogs
