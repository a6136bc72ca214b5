// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "x_server.h"

#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kDisplayFd = 3; // where Xvfb writes the number of the display it took
constexpr int kStartTimeoutMs = 10000;

} // namespace

extern char **environ;

namespace {

// Forked and executed with its standard error on /dev/null; dies with the benchmark.
pid_t spawnQuiet(std::vector<std::string> args, const std::string &display)
{
    // Made before fork: after it only system calls.
    std::vector<std::string> env{"DISPLAY=" + display};
    for (char **e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0)
            env.emplace_back(*e);
    std::vector<char *> argv, envp;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(1);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

} // namespace

XServer::~XServer()
{
    if (m_wmPid > 0) {
        kill(m_wmPid, SIGTERM);
        waitpid(m_wmPid, nullptr, 0);
    }
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGCONT);
    kill(m_pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 50 && waitpid(m_pid, &status, WNOHANG) == 0; ++i)
        usleep(100'000);
    if (waitpid(m_pid, &status, WNOHANG) == 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
    }
}

bool XServer::start()
{
    const std::string xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb")).toStdString();
    if (xvfb.empty()) {
        m_problem = "no Xvfb (Debian package xvfb)";
        return false;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        m_problem = "no pipe";
        return false;
    }
    // Everything the child needs is made before fork: after it only system calls.
    std::vector<std::string> args{xvfb, "-displayfd", std::to_string(kDisplayFd), "-screen", "0",
                                  "1280x1024x24", "-nolisten", "tcp", "-noreset"};
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();

    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        m_problem = "cannot fork";
        return false;
    }
    if (pid == 0) {
        // Killed with the benchmark; SIGKILL ends it even while stopped.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(1);
        dup2(fds[1], kDisplayFd); // without close-on-exec
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0)
            dup2(null, STDERR_FILENO); // its start-up chatter
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    m_pid = pid;

    std::string number;
    pollfd pfd{fds[0], POLLIN, 0};
    while (number.find('\n') == std::string::npos && poll(&pfd, 1, kStartTimeoutMs) > 0) {
        char c[16];
        const ssize_t n = read(fds[0], c, sizeof c);
        if (n <= 0)
            break;
        number.append(c, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        m_problem = "Xvfb did not start";
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = 0;
        return false;
    }
    m_display = ":" + number.substr(0, number.find('\n'));
    return true;
}

bool XServer::startWindowManager()
{
    const std::string openbox = QStandardPaths::findExecutable(QStringLiteral("openbox")).toStdString();
    if (m_pid <= 0 || openbox.empty())
        return false;
    const pid_t pid = spawnQuiet({openbox, "--sm-disable"}, m_display);
    if (pid <= 0)
        return false;
    m_wmPid = pid;
    // It takes the screen within a few hundred milliseconds; a window shown before that
    // is framed as it starts.
    usleep(500'000);
    if (waitpid(pid, nullptr, WNOHANG) != 0) {
        m_wmPid = 0;
        return false;
    }
    return true;
}

void XServer::stop()
{
    if (m_pid > 0)
        kill(m_pid, SIGSTOP);
}

void XServer::resume()
{
    if (m_pid > 0)
        kill(m_pid, SIGCONT);
}

