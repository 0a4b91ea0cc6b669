/*
 * Holds two fixed text tables, English and Japanese, plus a table of SDK error codes worded in
 * both. Each lookup picks the language again from the system default language ID, so viewerTexts
 * and errorInWords always agree.
 */
#include "viewer_texts.h"

#include "TavrinPlatform.h"

namespace tavrin::cli {

namespace {

constexpr LANGID kJapanese = 1041;

// Initialisation is positional, so the strings must follow ViewerTexts' member order, and each
// pattern must keep the conversions its callers pass.
constexpr ViewerTexts kEnglish{
    "Start (Space)",
    "Stop (Space)",
    "Snapshot (S)",
    "Record (R)",
    "Stop rec. (R)",
    "Format (F)",
    "Image (I)",
    "Analog (A)",
    "Stopped",
    "fps",
    "%lu of %lu frames",
    "%d-bit colour",
    "%d-bit raw",
    "exposure %d (%.2f ms)",
    "gain %d",
    "recording %d:%02d",
    "Saved %s",
    "Could not save %s",
    "Recording to %s",
    "Recorded %s",
    "Could not record %s",
    "Stop the recording before changing the format",
    "Error %d: %s",
    "No settings kept yet: the camera starts with its defaults",
};

// Same order and same conversions as kEnglish, so either table can be used with the same format
// calls.
constexpr ViewerTexts kJapaneseTexts{
    "開始 (Space)",
    "停止 (Space)",
    "静止画 (S)",
    "録画 (R)",
    "録画停止 (R)",
    "ビデオ形式 (F)",
    "画像 (I)",
    "アナログ (A)",
    "停止中",
    "fps",
    "%lu / %lu フレーム",
    "%d ビットカラー",
    "%d ビット RAW",
    "露光 %d (%.2f ms)",
    "ゲイン %d",
    "録画中 %d:%02d",
    "保存しました: %s",
    "保存できません: %s",
    "録画中: %s",
    "録画しました: %s",
    "録画できません: %s",
    "ビデオ形式を変えるには録画を停止してください",
    "エラー %d: %s",
    "保存された設定がないため、既定値で始めます",
};

// Pairs each code with both languages, so one scan serves either language.
struct ErrorWords {
    int32_t code;
    const char* english;
    const char* japanese;
};

// Code 12 stands both for settings that could not be read or kept (a first
// run, without a settings file yet, reports it too) and for a file that
// could not be written.
constexpr ErrorWords kErrorWords[] = {
    {1, "the camera is not ready", "カメラの準備ができていません"},
    {2, "the camera could not be selected", "カメラを選択できません"},
    {3, "a thread could not be started", "スレッドを開始できません"},
    {4, "the preview window could not be made", "プレビューウィンドウを作れません"},
    {5, "not enough memory or a buffer too small", "メモリまたはバッファが足りません"},
    {6, "the camera refused a command", "カメラがコマンドを受け付けません"},
    {7, "the frame size is not valid", "フレームサイズが正しくありません"},
    {8, "frames could not be taken", "フレームを取得できません"},
    {9, "a value is out of range", "値が範囲外です"},
    {11, "this camera does not support it", "このカメラでは使えません"},
    {12, "the settings or a file could not be read or created",
     "設定またはファイルを読み書きできません"},
};

// The whole language ID returned by GetSystemDefaultLangID is compared with kJapanese; any other
// ID gives English.
bool japanese() {
    return GetSystemDefaultLangID() == kJapanese;
}

}  // namespace

const ViewerTexts& viewerTexts() {
    return japanese() ? kJapaneseTexts : kEnglish;
}

// A linear scan for the exact code; codes absent from the table, such as 0 or 10, fall through to
// the generic text.
const char* errorInWords(int32_t code) {
    for (const ErrorWords& words : kErrorWords) {
        if (words.code == code) {
            return japanese() ? words.japanese : words.english;
        }
    }
    return japanese() ? "不明なエラー" : "unknown error";
}

}  // namespace tavrin::cli
