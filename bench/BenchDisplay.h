/*
 * Display is built once per process and owns the Xvfb it may spawn; its constructor settles name
 * and driver, and startApp copies those two into each child's environment. Construct it before the
 * first startApp call so any Xvfb is already listening, and keep it alive while children run,
 * since its destructor sends SIGTERM to that Xvfb and then waits for it.
 */
#pragma once
// A display for benchmarks that start the real executable: the caller's DISPLAY, else a private
// Xvfb on a number nobody uses, else SDL's dummy driver.
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace bench_support {

struct Display {
    pid_t xvfb = -1;
    std::string name;
    std::string driver = "x11";

    explicit Display(int firstNumber) {
        if (const char* d = std::getenv("DISPLAY"); d != nullptr && *d != '\0') {
            name = d;
            return;
        }
        if (access("/usr/bin/Xvfb", X_OK) != 0) {
            driver = "dummy";
            return;
        }
        // The search starts at an offset taken from the process id and then steps past numbers
        // that already have a lock file, e.g. firstNumber 90 and pid 12345 give 90 + 45 = 135.
        int number = firstNumber + static_cast<int>(getpid() % 50);
        while (access(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), F_OK) == 0)
            ++number;
        std::string display(":");
        display += std::to_string(number);
        std::vector<std::string> args = {"Xvfb",         display,     "-screen", "0",
                                         "1280x1024x24", "-nolisten", "tcp",     "-noreset"};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Xvfb's stderr goes to /dev/null so its start-up messages stay out of the benchmark
        // output.
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // A failed spawn leaves xvfb at -1, which makes the wait loop, the check below and the
        // destructor all skip it.
        if (posix_spawn(&xvfb, "/usr/bin/Xvfb", &actions, nullptr, argv.data(), environ) != 0) xvfb = -1;
        posix_spawn_file_actions_destroy(&actions);
        // Ready when its socket appears.
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        // Polls at most 100 times, 50 ms apart, so about 5 s before giving up.
        for (int i = 0; i < 100 && xvfb > 0 && access(socket.c_str(), F_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // When the socket never appears the dummy driver is chosen, but a spawned Xvfb still has a
        // pid, so the destructor still stops it.
        if (xvfb < 0 || access(socket.c_str(), F_OK) != 0) {
            driver = "dummy";
            return;
        }
        name = display;
    }
    ~Display() {
        if (xvfb > 0) {
            kill(xvfb, SIGTERM);
            waitpid(xvfb, nullptr, 0);
        }
    }
    // Copying is deleted so only one object holds the Xvfb pid and kills and reaps it once.
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;
};

// Starts the app at `appPath` on `display` with its data under `dataHome`; -1 when it cannot.
inline pid_t startApp(const Display& display, const std::string& appPath, const std::string& dataHome,
                      bool exitAfterFirstFrame) {
    std::vector<std::string> env;
    // Drops the three variables set below so the child never receives two conflicting values for
    // any of them.
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("SDL_VIDEODRIVER=", 0) == 0 ||
            entry.rfind("XDG_DATA_HOME=", 0) == 0) {
            continue;
        }
        env.push_back(entry);
    }
    env.push_back("XDG_DATA_HOME=" + dataHome);
    env.push_back("SDL_VIDEODRIVER=" + display.driver);
    // With an empty name, as on the dummy driver, no DISPLAY is passed at all.
    if (!display.name.empty()) env.push_back("DISPLAY=" + display.name);
    if (exitAfterFirstFrame) env.push_back("KESTREL_EXIT_AFTER_FIRST_FRAME=1");
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = appPath;
    // The copy is needed because posix_spawn takes a non-const argv.
    char* argv[] = {path.data(), nullptr};
    pid_t pid = -1;
    // The caller must reap the returned pid itself.
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
    return pid;
}

} // namespace bench_support
