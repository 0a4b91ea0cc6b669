// Every operation in every acquisition state, with its result, the codes it
// queues and the state it leaves.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "api/handle_table.h"
#include "session/session_fixture.h"

namespace tavrin::testing {
namespace {

using session::AcquisitionState;

// One row of the table: the state entered, the operation run, its return value, the error codes it
// queued and the state it must leave.
struct Transition {
    AcquisitionState from;
    std::string operation;
    int32_t result;
    std::vector<int32_t> codes;  // newest first
    AcquisitionState to;
};

class AcquisitionStates : public SessionTest, public ::testing::WithParamInterface<Transition> {
  protected:
    // Reads the session's state directly through the handle table instead of through the API's
    // results.
    AcquisitionState state() { return api::lookupSession(handle_)->state(); }

    // Stopped needs no call: the check alone confirms that open() left the session there.
    void enter(AcquisitionState state) {
        if (state == AcquisitionState::Streaming) {
            ASSERT_EQ(Tavrin_StartPreview(handle_), 1);
        } else if (state == AcquisitionState::Capture) {
            ASSERT_EQ(Tavrin_Capture(handle_), 1);
        }
        ASSERT_EQ(this->state(), state);
    }

    // An unknown name fails the test and returns -1, which no row expects.
    int32_t run(const std::string& operation) {
        if (operation == "StartPreview")
            return Tavrin_StartPreview(handle_);
        if (operation == "StopPreview")
            return Tavrin_StopPreview(handle_);
        if (operation == "Capture")
            return Tavrin_Capture(handle_);
        if (operation == "SnapShot")
            return Tavrin_SnapShot(handle_, nullptr, 0, 1);
        if (operation == "Close")
            return Tavrin_Close(handle_);
        ADD_FAILURE() << operation;
        return -1;
    }
};

TEST_P(AcquisitionStates, Transition) {
    const Transition& t = GetParam();
    attachCamera(stillCamera(sim::SimulatedCamera::Pacing::Sensor));
    open();
    Tavrin_SetWaitTime(handle_, 1);
    // Errors are cleared after the state is entered, so only codes queued by the operation under
    // test are compared.
    enter(t.from);
    clearErrors();
    EXPECT_EQ(run(t.operation), t.result);
    std::vector<int32_t> codes = takeErrors();
    std::erase(codes, 0);  // the per-frame "no error" of a running stream
    EXPECT_EQ(codes, t.codes);
    EXPECT_EQ(state(), t.to);
}

std::string transitionName(const ::testing::TestParamInfo<Transition>& info) {
    // The array is indexed by the enum's value, so its order must follow Stopped, Streaming,
    // Capture; a row gets a name such as "Streaming_Capture".
    static const char* const kStateNames[] = {"Stopped", "Streaming", "Capture"};
    return std::string(kStateNames[static_cast<int>(info.param.from)]) + "_" + info.param.operation;
}

using S = AcquisitionState;
// Streaming refuses Capture and SnapShot, and Capture refuses StartPreview, each with 0 and code 1
// and no change of state. StopPreview and Close leave every state Stopped, and the remaining
// operations return 1.
INSTANTIATE_TEST_SUITE_P(
    AllStates, AcquisitionStates,
    ::testing::Values(Transition{S::Stopped, "StartPreview", 1, {}, S::Streaming},
                      Transition{S::Stopped, "Capture", 1, {}, S::Capture},
                      Transition{S::Stopped, "SnapShot", 1, {}, S::Stopped},
                      Transition{S::Stopped, "StopPreview", 1, {}, S::Stopped},
                      Transition{S::Stopped, "Close", 1, {}, S::Stopped},
                      Transition{S::Streaming, "StartPreview", 1, {}, S::Streaming},
                      Transition{S::Streaming, "Capture", 0, {1}, S::Streaming},
                      Transition{S::Streaming, "SnapShot", 0, {1}, S::Streaming},
                      Transition{S::Streaming, "StopPreview", 1, {}, S::Stopped},
                      Transition{S::Streaming, "Close", 1, {}, S::Stopped},
                      Transition{S::Capture, "StartPreview", 0, {1}, S::Capture},
                      Transition{S::Capture, "Capture", 1, {}, S::Capture},
                      Transition{S::Capture, "SnapShot", 1, {}, S::Capture},
                      Transition{S::Capture, "StopPreview", 1, {}, S::Stopped},
                      Transition{S::Capture, "Close", 1, {}, S::Stopped}),
    transitionName);

TEST_F(SessionTest, CaptureThenRepeatedSnapShotsThenStream) {
    attachCamera();
    open();
    clearErrors();
    ASSERT_EQ(Tavrin_Capture(handle_), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Tavrin_SnapShot(handle_, nullptr, 0, 1), 1);
    }
    // The same refusal as in the table, then StopPreview back to Stopped lets StartPreview
    // succeed.
    EXPECT_EQ(Tavrin_StartPreview(handle_), 0);
    EXPECT_EQ(Tavrin_StopPreview(handle_), 1);
    EXPECT_EQ(Tavrin_StartPreview(handle_), 1);
    EXPECT_EQ(Tavrin_Release(handle_), 1);  // stops both threads before freeing
    handle_ = 0;
}

}  // namespace
}  // namespace tavrin::testing
