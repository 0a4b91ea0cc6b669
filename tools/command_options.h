// The options of one subcommand: "--name value" pairs (and "-o value"), each
// given at most once, with the checks every subcommand needs.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "TavrinSdk.h"

namespace tavrin::cli {

class CommandOptions {
  public:
    // command names the subcommand in messages.
    explicit CommandOptions(const char* command) : command_(command) {}

    // Reads args; names are the options the subcommand takes, every one
    // followed by a value. False, with the reason printed to stderr, for an
    // unknown or repeated option, a missing value or a stray argument.
    bool parse(const std::vector<std::string>& args, std::initializer_list<const char*> names);

    bool has(const char* name) const { return values_.count(name) != 0; }
    // The option's value, or fallback when it was not given.
    std::string text(const char* name, const std::string& fallback = {}) const;
    // The option's value as a whole number from min to max, or fallback when
    // it was not given. False, with the reason printed, for any other text.
    bool number(const char* name, long min, long max, long fallback, long& value) const;
    // --mode: output bits per pixel (8, 16, 24, 32, 48 or 64); 0 when the
    // option was not given, so that the session keeps its colour mode.
    bool colourMode(int32_t& bits) const;
    // The value of an option the subcommand cannot do without; empty, with
    // "what" printed as the reason, when it is missing.
    std::string required(const char* name, const char* what) const;
    // Gives the camera the colour mode that colourMode found (0 leaves the
    // session's). False when the camera refused it, with the reason and the
    // camera's error codes printed.
    bool applyColourMode(TavrinCamera camera, int32_t bits) const;

    // Prints "tavrin <command>: <message>" to stderr.
    void complain(const std::string& message) const;
    // Complains, prints the error codes queued for the camera and returns
    // the exit status of a failed command.
    int fail(TavrinCamera camera, const std::string& message) const;

  private:
    const char* command_;
    std::map<std::string, std::string> values_;
};

// Bytes of one frame of the camera's current size at bits per pixel, rows
// padded to 4 bytes: what Tavrin_GetImage and Tavrin_CallBackPreview need.
int32_t frameBytes(TavrinCamera camera, int32_t bits);
// Row stride of a frame width pixels wide at bits per pixel.
int32_t rowStride(int32_t width, int32_t bits);

// Prints the error codes queued for the camera (newest first, leaving out
// the 0 that streaming queues for every frame) after "  error codes:".
void printQueuedErrors(TavrinCamera camera);

}  // namespace tavrin::cli
