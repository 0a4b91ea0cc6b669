// tavrin: a command-line program over the SDK's public interface.
//
//   tavrin [--sim] [--camera N] <command> [arguments]
//
// Each command lives in its own file (command_<name>.cpp) and is listed once
// in kCommands below.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli_command.h"

namespace tavrin::cli {
namespace {

// Usage lists the commands in this order, and findCommand takes the first exact, case-sensitive
// name match.
constexpr Command kCommands[] = {
    {"list", "names the cameras found", runList},
    {"info", "prints the camera information and the current parameters", runInfo},
    {"stream",
     "--frames N [--mode BITS] [--wait MS]: streams, reports frame rate and CPU time; shows "
     "the preview where a display is (--frames 0: until its window is closed)",
     runStream},
    {"snap", "-o FILE [--format F] [--mode BITS]: takes one frame and saves it", runSnap},
    {"record", "-o FILE.avi --ms N [--mode BITS]: records a timed AVI file", runRecord},
    {"demo", "[--out DIR]: shows the SDK at work on the simulated camera", runDemo},
    {"view",
     "[--lang en|ja] [--format F] [--out DIR] [--mode BITS]: the live viewer: preview, snapshots, "
     "recordings and the settings dialogs (Space, S, R, F, I, A; Ctrl+Q quits)",
     runView},
    {"doctor", "[--json]: checks this machine for the camera and says what to fix", runDoctor},
};

void printUsage(std::FILE* out) {
    std::fprintf(out,
                 "usage: tavrin [--sim] [--camera N] <command> [arguments]\n"
                 "\n"
                 "options:\n"
                 "  --sim         use a simulated camera instead of hardware\n"
                 "  --camera N    use camera number N (0 is the first; default 0)\n"
                 "  --help        print this text\n"
                 "\n"
                 "commands:\n");
    for (const Command& command : kCommands) {
        // Names are padded to 12 columns so that the summaries line up.
        std::fprintf(out, "  %-12s  %s\n", command.name, command.summary);
    }
}

const Command* findCommand(const std::string& name) {
    for (const Command& command : kCommands) {
        if (name == command.name) {
            return &command;
        }
    }
    return nullptr;
}

// Accepts only a whole decimal number from 0 to 9; text such as "12", "3x" or "-1" is refused and
// leaves index unchanged.
bool parseIndex(const char* text, int& index) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // Checking end == text rejects empty or non-numeric text, and checking *end rejects anything
    // trailing after the digits.
    if (end == text || *end != '\0' || value < 0 || value > 9) {
        return false;
    }
    index = static_cast<int>(value);
    return true;
}

}  // namespace
}  // namespace tavrin::cli

int main(int argc, char** argv) {
    using namespace tavrin::cli;
    Invocation invocation;
    int arg = 1;
    // Options are read only until the first argument that does not begin with '-', so they must
    // come before the command; anything after the command goes to the command itself.
    for (; arg < argc && argv[arg][0] == '-'; ++arg) {
        if (std::strcmp(argv[arg], "--sim") == 0) {
            invocation.simulated = true;
        } else if (std::strcmp(argv[arg], "--camera") == 0 && arg + 1 < argc &&
                   parseIndex(argv[arg + 1], invocation.cameraIndex)) {
            ++arg;
        } else if (std::strcmp(argv[arg], "--help") == 0 || std::strcmp(argv[arg], "-h") == 0) {
            printUsage(stdout);
            return kExitOk;
        } else {
            std::fprintf(stderr, "tavrin: unknown or incomplete option '%s'\n\n", argv[arg]);
            printUsage(stderr);
            return kExitUsage;
        }
    }
    // Options alone with no command are a usage error, reported with the full usage text.
    if (arg >= argc) {
        printUsage(stderr);
        return kExitUsage;
    }
    const Command* command = findCommand(argv[arg]);
    if (command == nullptr) {
        std::fprintf(stderr, "tavrin: unknown command '%s'\n\n", argv[arg]);
        printUsage(stderr);
        return kExitUsage;
    }
    // The command receives only the arguments after its own name.
    invocation.args.assign(argv + arg + 1, argv + argc);
    // The command's return value becomes the process exit code.
    return command->run(invocation);
}
