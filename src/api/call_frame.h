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

// The two ways an export reports a failure, each returning the export's 0:
// queue the code and post the error notification, or only post it.
inline int32_t queueFailure(session::CameraSession& session, int32_t code) {
    session.push(code);
    return 0;
}

inline int32_t postFailure(session::CameraSession& session, int32_t code) {
    session.postError(code);
    return 0;
}

// Sets the caller's optional success flag of a getter.
inline void setSuccessFlag(int32_t* success, int32_t flag) {
    if (success != nullptr) {
        *success = flag;
    }
}

}  // namespace tavrin::api
