// tavrin view as a person uses it: the program runs on the simulated camera
// under an X server of the test's own, and every key and click reaches it through
// XTEST, as a real keyboard's and mouse's would. What it does is read from what a
// person sees (its window's title, its dialog on the screen) and from the
// files it writes.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <fcntl.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/windows/x11/x_test_client.h"
#include "platform/windows/x11/xvfb_server.h"

extern char** environ;

namespace tavrin::testing {
namespace {

namespace fs = std::filesystem;

// The program, started with its own settings file, no host disks and the
// moving scene; ended at the end of the test if it is still running.
class ViewerProcess {
  public:
    ViewerProcess(const fs::path& folder, const std::string& display) {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            if (text.rfind("TAVRIN_", 0) != 0 && text.rfind("DISPLAY=", 0) != 0) {
                environment.push_back(text);
            }
        }
        environment.push_back("DISPLAY=" + display);
        environment.push_back("TAVRIN_REGISTRY=" + (folder / "user.reg").string());
        environment.push_back("TAVRIN_DRIVES=");
        environment.push_back("TAVRIN_SIM_SCENE=moving");
        std::vector<std::string> args = {TAVRIN_PROGRAM, "--sim", "view",         "--lang",
                                         "en",           "--out", folder.string()};
        std::vector<char*> argv;
        std::vector<char*> envp;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        for (std::string& entry : environment) {
            envp.push_back(entry.data());
        }
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (folder / "out.log").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        if (posix_spawn(&pid_, TAVRIN_PROGRAM, &actions, nullptr, argv.data(), envp.data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ViewerProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    ViewerProcess(const ViewerProcess&) = delete;
    ViewerProcess& operator=(const ViewerProcess&) = delete;

    bool started() const { return pid_ > 0; }
    // The exit status once the program has ended by itself, else -1.
    int exitStatus() {
        int status = 0;
        if (pid_ <= 0 || waitpid(pid_, &status, WNOHANG) != pid_) {
            return -1;
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

  private:
    pid_t pid_ = -1;
};

class ViewerTest : public ::testing::Test {
  protected:
    void SetUp() override {
#if defined(__SANITIZE_THREAD__)
        // The program paints its controls with the system's font libraries,
        // whose own locking the thread checker follows only in part
        // (tests/thread_suppressions.txt); the display's code is checked by
        // the display tests, and the viewer by the other two builds.
        GTEST_SKIP() << "the viewer runs under the address checker and the optimised build";
#endif
        ASSERT_TRUE(server_.running()) << "Xvfb could not be started";
        char pattern[] = "/tmp/tavrin-view-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        client_ = std::make_unique<XTestClient>(server_.display());
        ASSERT_TRUE(client_->connected());
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // The top-level windows on the screen with their titles.
    std::vector<std::pair<xcb_window_t, std::string>> topLevelWindows() {
        std::vector<std::pair<xcb_window_t, std::string>> windows;
        xcb_connection_t* connection = client_->connection();
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(connection, xcb_query_tree(connection, client_->root()), nullptr);
        if (tree == nullptr) {
            return windows;
        }
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
                connection, xcb_get_window_attributes(connection, children[i]), nullptr);
            const bool viewable =
                attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            free(attributes);
            if (viewable) {
                windows.emplace_back(children[i], client_->property(children[i], "WM_NAME"));
            }
        }
        free(tree);
        return windows;
    }
    // Finds the viewer's window and gives it the keyboard.
    bool findViewer() {
        const bool found = eventually(
            [&] {
                for (const auto& [window, name] : topLevelWindows()) {
                    if (name.find("tavrin view") != std::string::npos) {
                        viewer_ = window;
                    }
                }
                return viewer_ != 0;
            },
            std::chrono::seconds(20));
        if (found) {
            client_->focus(viewer_);
        }
        return found;
    }

  public:
    // The two ways to quit.
    void closeViewer() {
        client_->askToClose(viewer_);
    }
    void pressControlQ() {
        const uint8_t control = client_->keycodeOf(XKB_KEY_Control_L);
        client_->key(control, true);
        press(XKB_KEY_q);
        client_->key(control, false);
    }

  protected:
    std::string title() {
        for (const auto& [window, name] : topLevelWindows()) {
            if (window == viewer_) {
                return name;
            }
        }
        return {};
    }
    // The frame rate the title shows, -1 when it shows none (stopped).
    double shownRate() {
        const std::string text = title();
        const size_t end = text.find(" fps");
        if (end == std::string::npos) {
            return -1.0;
        }
        const size_t start = text.rfind(' ', end - 1);
        return std::atof(text.substr(start + 1, end - start - 1).c_str());
    }
    // Clicks the middle of the last button of the viewer's bar: its row
    // lies 6 pixels into the 80-pixel bar at the bottom, 26 pixels high, and
    // the last button ends 6 pixels from the right edge.
    void clickAnalogButton() {
        const XTestClient::Geometry place = client_->geometry(viewer_);
        client_->movePointer(place.x + place.width - 6 - 20, place.y + place.height - 80 + 6 + 13);
        client_->button(1, true);
        client_->button(1, false);
        client_->sync();
    }
    void press(uint32_t keysym) {
        const uint8_t code = client_->keycodeOf(keysym);
        ASSERT_NE(code, 0u) << "no key types " << keysym;
        client_->key(code, true);
        client_->key(code, false);
    }
    // What the program printed, to explain a failure.
    std::string output() {
        std::ifstream in(folder_ / "out.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<fs::path> filesEndingIn(const std::string& extension) {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            if (entry.path().extension() == extension) {
                found.push_back(entry.path());
            }
        }
        return found;
    }

    XvfbServer server_;
    std::unique_ptr<XTestClient> client_;
    fs::path folder_;
    xcb_window_t viewer_ = 0;
};

// The frames an AVI file's main header counts.
uint32_t aviFrames(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    char header[52] = {};
    in.read(header, sizeof header);
    if (!in || std::string(header, 4) != "RIFF" || std::string(header + 8, 4) != "AVI ") {
        return 0;
    }
    // RIFF, LIST hdrl, avih: dwTotalFrames is the fifth field of avih.
    const auto* bytes = reinterpret_cast<const uint8_t*>(header + 48);
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

TEST_F(ViewerTest, KeysStreamSnapRecordOpenADialogAndQuit) {
    ViewerProcess viewer(folder_, server_.display());
    ASSERT_TRUE(viewer.started());
    ASSERT_TRUE(findViewer()) << "the viewer's window did not appear; exit status "
                              << viewer.exitStatus() << " (-1: running)\n"
                              << output();

    // It streams from the start; Space stops and starts again.
    EXPECT_TRUE(eventually([&] { return shownRate() > 0.0; }, std::chrono::seconds(20))) << title();
    press(XKB_KEY_space);
    EXPECT_TRUE(eventually([&] { return shownRate() < 0.0; })) << title();
    press(XKB_KEY_space);
    EXPECT_TRUE(eventually([&] { return shownRate() > 0.0; })) << title();

    press(XKB_KEY_s);
    EXPECT_TRUE(eventually([&] { return !filesEndingIn(".png").empty(); })) << "no snapshot";

    // R starts a recording, R again finishes its file.
    press(XKB_KEY_r);
    EXPECT_TRUE(eventually([&] { return title().find("REC") != std::string::npos; }))
        << title() << "\n"
        << output();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    press(XKB_KEY_r);
    EXPECT_TRUE(eventually([&] { return title().find("REC") == std::string::npos; })) << title();
    const auto recordings = filesEndingIn(".avi");
    ASSERT_EQ(recordings.size(), 1u);
    EXPECT_TRUE(eventually([&] { return aviFrames(recordings[0]) > 0; }))
        << "the recording holds no frames";
    EXPECT_TRUE(eventually([&] { return shownRate() > 0.0; })) << "streaming did not go on";

    // The Analog button, last in the row below the preview, opens the
    // dialog on the screen and Escape closes it; then the A key and the
    // dialog's close box do the same.
    const auto openDialog = [&](const std::function<void()>& ask) {
        ask();
        xcb_window_t dialog = 0;
        EXPECT_TRUE(eventually([&] {
            for (const auto& [window, name] : topLevelWindows()) {
                dialog = window != viewer_ ? window : dialog;
            }
            return dialog != 0;
        })) << "no dialog appeared";
        return dialog;
    };
    const xcb_window_t byButton = openDialog([&] { clickAnalogButton(); });
    if (byButton != 0) {
        client_->focus(byButton);
        press(XKB_KEY_Escape);
        EXPECT_TRUE(eventually([&] { return topLevelWindows().size() == 1; }))
            << "Escape left the dialog open";
    }
    client_->focus(viewer_);
    const xcb_window_t byKey = openDialog([&] { press(XKB_KEY_a); });
    if (byKey != 0) {
        client_->askToClose(byKey);
        EXPECT_TRUE(eventually([&] { return topLevelWindows().size() == 1; }))
            << "the dialog stayed";
    }

    // Ctrl+Q quits cleanly.
    client_->focus(viewer_);
    pressControlQ();
    int status = -1;
    EXPECT_TRUE(eventually([&] { return (status = viewer.exitStatus()) >= 0; }))
        << "Ctrl+Q did not end the program";
    EXPECT_EQ(status, 0);
    // What the status line said stays on the terminal: the files saved, and
    // a first run's missing settings told as such, not as an error.
    const std::string said = output();
    EXPECT_NE(said.find("Saved " + filesEndingIn(".png").at(0).string()), std::string::npos)
        << said;
    EXPECT_NE(said.find("the camera starts with its defaults"), std::string::npos) << said;
    EXPECT_EQ(said.find("Error"), std::string::npos) << said;
}

// Quitting, by either way a person has, stops the stream and finishes the
// recording's file: its header counts the frames written.
TEST_F(ViewerTest, QuittingWhileRecordingFinishesTheFile) {
    struct Case {
        const char* name;
        void (ViewerTest::*quit)();
    };
    const Case cases[] = {
        {"Ctrl+Q", &ViewerTest::pressControlQ},
        {"close box", &ViewerTest::closeViewer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(folder_)) {
            fs::remove(entry.path());
        }
        viewer_ = 0;
        ViewerProcess viewer(folder_, server_.display());
        ASSERT_TRUE(viewer.started());
        ASSERT_TRUE(findViewer()) << "exit status " << viewer.exitStatus() << " (-1: running)\n"
                                  << output();
        ASSERT_TRUE(eventually([&] { return shownRate() > 0.0; }, std::chrono::seconds(20)));
        press(XKB_KEY_r);
        ASSERT_TRUE(eventually([&] { return title().find("REC") != std::string::npos; }))
            << title() << "\n"
            << output();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        (this->*c.quit)();
        int status = -1;
        EXPECT_TRUE(eventually([&] { return (status = viewer.exitStatus()) >= 0; }))
            << "the program did not end";
        EXPECT_EQ(status, 0) << output();
        const auto recordings = filesEndingIn(".avi");
        ASSERT_EQ(recordings.size(), 1u);
        EXPECT_GT(aviFrames(recordings[0]), 0u);
    }
}

}  // namespace
}  // namespace tavrin::testing
