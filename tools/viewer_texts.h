// What tavrin view says to its user, in English and in Japanese: the
// labels of its buttons, the words of its status line and the SDK's error
// codes in words.
#pragma once

#include <cstdint>

namespace tavrin::cli {

struct ViewerTexts {
    // Buttons, each naming its key.
    const char* start;
    const char* stop;
    const char* snapshot;
    const char* record;
    const char* stopRecording;
    const char* format;
    const char* image;
    const char* analog;
    // Status line.
    const char* stopped;
    const char* framesPerSecond;  // after the rate: "fps"
    const char* framesOf;         // "%lu of %lu frames"
    const char* colourMode;       // "%d-bit colour" and the like, by bits
    const char* gray;             // "%d-bit raw"
    const char* exposure;         // "exposure %d (%.1f ms)"
    const char* gain;             // "gain %d"
    const char* recording;        // "recording %d:%02d"
    // Messages.
    const char* saved;        // "saved %s"
    const char* notSaved;     // "could not save %s"
    const char* recordingTo;  // "recording to %s"
    const char* recorded;     // "recorded %s"
    const char* notRecorded;  // "could not record %s"
    const char* formatWhileRecording;
    const char* error;            // "error %d: %s"
    const char* defaultSettings;  // the session found no settings of its own
};

// The texts of the language the SDK's dialogs use for this process: those
// of GetSystemDefaultLangID.
const ViewerTexts& viewerTexts();

// The SDK's error code in words, in the texts' language.
const char* errorInWords(int32_t code);

}  // namespace tavrin::cli
