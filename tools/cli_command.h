// The subcommands of the tavrin program. Each lives in its own file and is
// listed once in the table of main.cpp.
#pragma once

#include <string>
#include <vector>

namespace tavrin::cli {

// What main understood of the command line before the subcommand's own
// arguments.
struct Invocation {
    bool simulated = false;         // --sim: use simulated cameras
    int cameraIndex = 0;            // --camera N
    std::vector<std::string> args;  // what follows the subcommand name
};

struct Command {
    const char* name;
    const char* summary;
    int (*run)(const Invocation& invocation);
};

// Exit statuses.
constexpr int kExitOk = 0;
constexpr int kExitNoCamera = 1;
constexpr int kExitUsage = 2;
constexpr int kExitFailed = 3;

int runList(const Invocation& invocation);
int runInfo(const Invocation& invocation);
int runStream(const Invocation& invocation);
int runSnap(const Invocation& invocation);
int runRecord(const Invocation& invocation);
int runDemo(const Invocation& invocation);
int runView(const Invocation& invocation);
int runDoctor(const Invocation& invocation);

}  // namespace tavrin::cli
