// tavrin list: the names of the cameras found.
#include <cstdio>

#include "camera_connection.h"
#include "cli_command.h"

namespace tavrin::cli {

int runList(const Invocation& invocation) {
    CameraConnection connection(invocation);
    // Only a missing session fails here, so the listing does not need the connection to be ready.
    if (connection.handle() == 0) {
        return kExitFailed;
    }
    char names[TAVRIN_NAME_LIST_ENTRIES][TAVRIN_NAME_CHARS];
    // The list is enumerated afresh, and a count of zero gives kExitNoCamera (1).
    const int count = Tavrin_EnumDevice(connection.handle(), names);
    if (count == 0) {
        return kExitNoCamera;
    }
    for (int index = 0; index < count; ++index) {
        std::printf("%d  %s\n", index, names[index]);
    }
    return kExitOk;
}

}  // namespace tavrin::cli
