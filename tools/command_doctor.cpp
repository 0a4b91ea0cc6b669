// tavrin doctor: looks at this machine and says, check by check, what is
// fine and what to do about what is not; exits with kExitNoCamera when
// something would stop a camera from working.
#include <cstdio>

#include "cli_command.h"
#include "doctor_disks.h"
#include "doctor_host.h"
#include "doctor_report.h"
#include "doctor_runtime.h"
#include "doctor_settings.h"

namespace tavrin::cli {

int runDoctor(const Invocation& invocation) {
    bool json = false;
    for (const std::string& arg : invocation.args) {
        if (arg != "--json") {
            std::fprintf(stderr, "tavrin doctor: unknown argument '%s' (only --json)\n",
                         arg.c_str());
            return kExitUsage;
        }
        json = true;
    }
    const DoctorHost host = DoctorHost::current();
    DoctorReport report;
    checkLibrary(report);
    checkDisks(host, report);
    checkSettings(settingsFilePath(), report);
    checkDisplay(host, report);
    // Last: it points the SDK's settings and drives at its own.
    checkSimulatedStream(report);
    if (json) {
        report.printJson(stdout);
    } else {
        report.printText(stdout);
    }
    return report.ready() ? kExitOk : kExitNoCamera;
}

}  // namespace tavrin::cli
