// The camera emulator as a test starts it: a program of its own serving the
// camera's disk at a mount point, stopped, killed or unplugged on request.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tavrin::testing {

class EmulatorProcess {
  public:
    EmulatorProcess() = default;
    ~EmulatorProcess() { stop(); }
    EmulatorProcess(const EmulatorProcess&) = delete;
    EmulatorProcess& operator=(const EmulatorProcess&) = delete;

    // Starts the emulator at mountPoint (created if need be) with the flags
    // and waits until the disk is there. False with the reason when the
    // machine cannot mount it: no /dev/fuse, or the mount refused.
    bool start(const std::filesystem::path& mountPoint, const std::vector<std::string>& flags,
               std::string& why) {
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            why = "/dev/fuse is missing or not usable here: the camera emulator cannot mount";
            return false;
        }
        mountPoint_ = mountPoint;
        // A mount point left dead by a killed emulator is taken back by the next.
        std::error_code deadMount;
        std::filesystem::create_directories(mountPoint_, deadMount);
        const std::string log = mountPoint_.string() + ".log";
        std::vector<std::string> words{TAVRIN_EMULATOR_PROGRAM};
        words.insert(words.end(), flags.begin(), flags.end());
        words.push_back(mountPoint_.string());
        std::vector<char*> argv;
        for (auto& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int failed = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0) {
            pid_ = -1;
            why = "cannot start " + words[0];
            return false;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            struct stat info {};
            if (::stat(diskPath().c_str(), &info) == 0 && info.st_size > 0) {
                return true;
            }
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                why = "the camera emulator could not mount: " + readLog(log);
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        why = "the camera emulator did not mount within 10 s: " + readLog(log);
        stop();
        return false;
    }

    // The file that stands for the camera's disk.
    std::string diskPath() const { return (mountPoint_ / "disk").string(); }
    pid_t pid() const { return pid_; }

    // SIGUSR1 unplugs the camera, SIGUSR2 plugs it in again.
    void unplug() const { ::kill(pid_, SIGUSR1); }
    void replug() const { ::kill(pid_, SIGUSR2); }

    // Ends the emulator as a crash would: its mount is left dead until stop().
    void kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

    // Asks the emulator to unmount and end, and clears a dead mount.
    void stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        if (!mountPoint_.empty()) {
            ::umount2(mountPoint_.c_str(), MNT_DETACH);
        }
    }

  private:
    static std::string readLog(const std::string& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path mountPoint_;
    pid_t pid_ = -1;
};

}  // namespace tavrin::testing
