// The run of a sheet whose edits reach the camera as they are made: only
// OK keeps them, anything else puts back the block of parameters it edits.
#pragma once

#include <array>
#include <cstddef>

#include "dialogs/dialog_host.h"
#include "dialogs/dialog_resources.h"
#include "dialogs/open_dialogs.h"
#include "dialogs/parameter_backup.h"

namespace tavrin::dialogs {

// Claims the sheet's kind and copies block, then run(open) shows the sheet
// and returns what it ended with. On anything but IDOK block is put back
// and restored() told. 0 when the sheet may not open (see mayOpen), else 1.
template <size_t N, typename Run, typename Restored>
int runLiveSheet(DialogHost& host, DialogKind kind, const std::array<ParameterField, N>& block,
                 Run run, Restored restored) {
    OpenDialog open(kind, host);
    if (!mayOpen(open, host)) {
        return 0;
    }
    auto& p = host.parameters();
    const ParameterBackup backup(p, block);
    registerDialogResources();
    const INT_PTR result = run(open);
    open.setTarget(nullptr);
    if (result != IDOK) {
        backup.restore(p);
        restored();
    }
    return 1;
}

}  // namespace tavrin::dialogs
