// The SDK's own module, by which applications and dialogs find the
// library's resources.
#pragma once

#include "platform/core/win_types.h"

namespace tavrin::platform {

// The name by which applications and dialogs find the SDK's module.
constexpr const char* kSdkModuleName = "TavrinSdk_USB3_730QV.dll";
HMODULE sdkModule();

}  // namespace tavrin::platform
