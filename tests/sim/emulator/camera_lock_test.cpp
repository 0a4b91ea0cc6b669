// One program per camera: while one program has the emulated camera
// selected, another is refused with code 2 and the first one's stream goes
// on; the camera is free again when the first program lets it go, even by
// dying.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "emulator_fixture.h"

namespace tavrin::testing {
namespace {

using namespace std::chrono_literals;

// Adds helpers that run camera_client as a separate process, so the camera is contested by two
// programs rather than two sessions of one.
class OneProgramPerCamera : public EmulatorTest {
  protected:
    // Starts camera_client with the arguments, its standard output into a
    // file of the test; the process id.
    pid_t startClient(std::vector<std::string> arguments) {
        // posix_spawn takes the program path from argv[0], so the client's path goes first in the
        // argument list.
        arguments.insert(arguments.begin(), TAVRIN_CAMERA_CLIENT);
        std::vector<char*> argv;
        for (auto& word : arguments) {
            // argv points into the strings of arguments, a local copy that stays alive until the
            // spawn returns.
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The client's stdout is truncated on each run so runClient reads only this run's first
        // line.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, path("client.out").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = -1;
        // Passing environ gives the client the same environment, and so the same settings, as the
        // test process.
        EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    // Runs camera_client to its end: its exit status, its output in output.
    int runClient(const std::vector<std::string>& arguments, std::string& output) {
        const pid_t pid = startClient(arguments);
        int status = 0;
        EXPECT_EQ(::waitpid(pid, &status, 0), pid);
        std::ifstream in(path("client.out"));
        std::getline(in, output);
        // A client ended by a signal reports -1, which no test expects.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static bool waitForFile(const std::string& file) {
        // Polls every 5 ms for up to 10 s.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!std::filesystem::exists(file)) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }
};

// Exit status 3 with 2 printed means the client was refused with code 2. The camera stays taken
// after StopPreview and while a second session of this process selects and releases it; only
// releasing the first session frees it.
TEST_F(OneProgramPerCamera, ASecondProgramIsRefusedAndTheStreamGoesOn) {
    open();
    ASSERT_EQ(Tavrin_SetColorMode(handle_, 24), 1);
    ASSERT_EQ(Tavrin_StartPreview(handle_), 1);
    std::vector<uint8_t> frame(kFrameBytes24);
    ASSERT_EQ(takeFrames(frame, 5), 5);
    takeErrors();

    std::string output;
    EXPECT_EQ(runClient({"select"}, output), 3);
    EXPECT_EQ(output, "2") << "the second program is told the camera cannot be opened";
    EXPECT_EQ(takeFrames(frame, 30), 30);
    EXPECT_EQ(takeErrors(), std::vector<int32_t>{}) << "the first program's stream goes on";
    EXPECT_EQ(Tavrin_StopPreview(handle_), 1);
    EXPECT_EQ(runClient({"select"}, output), 3) << "a selected camera stays taken when stopped";
    const TavrinCamera second = Tavrin_Initialize(nullptr);
    EXPECT_EQ(Tavrin_SetDeviceNumber(second, 0), 1) << "a second session of the same program";
    EXPECT_EQ(Tavrin_Release(second), 1);
    EXPECT_EQ(runClient({"select"}, output), 3) << "the first session still holds it";

    ASSERT_EQ(Tavrin_Release(handle_), 1);
    handle_ = 0;
    EXPECT_EQ(runClient({"select"}, output), 0) << "released, the camera is free";
}

// The client creates its ready file only after a frame arrives, so by then it holds the camera and
// streams.
TEST_F(OneProgramPerCamera, AProgramThatDiesLeavesTheCameraFree) {
    const std::string ready = path("client.ready");
    const pid_t client = startClient({"hold", ready});
    ASSERT_TRUE(waitForFile(ready)) << "the other program did not start streaming";

    open();
    // Refused while the other program lives: the call returns 0 and error 2 is queued.
    EXPECT_EQ(Tavrin_SetDeviceNumber(handle_, 0), 0);
    EXPECT_EQ(takeErrors(), std::vector<int32_t>{2});

    ::kill(client, SIGKILL);
    ::waitpid(client, nullptr, 0);
    // Once the killed client has been reaped, the same session can select and stream.
    EXPECT_EQ(Tavrin_SetDeviceNumber(handle_, 0), 1);
    ASSERT_EQ(Tavrin_SetColorMode(handle_, 24), 1);
    ASSERT_EQ(Tavrin_StartPreview(handle_), 1);
    std::vector<uint8_t> frame(kFrameBytes24);
    EXPECT_EQ(takeFrames(frame, 5), 5);
}

}  // namespace
}  // namespace tavrin::testing
