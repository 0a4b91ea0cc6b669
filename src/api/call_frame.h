// The frame of every export that takes a camera handle: find the session and
// forward to it, or return the export's unknown-handle result with nothing
// recorded. No exception ever leaves an export.
#pragma once

#include <cstdint>
#include <exception>

#include "api/handle_table.h"

namespace tavrin::api {

template <typename Operation>
int32_t withSession(uint32_t handle, int32_t unknownResult, Operation&& operation) noexcept {
    try {
        const SessionPtr session = lookupSession(handle);
        if (!session) {
            return unknownResult;
        }
        return operation(*session);
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace tavrin::api
