// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "child_process.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "step_run.h"

extern char **environ;

namespace {

// Per-child read state: pending holds text after the last newline taken, until the rest of that
// line arrives.
struct Running
{
    // runChildren waits only on a pid above 0, and it stays 0 when the pipe cannot be made.
    pid_t pid = 0;
    int out = -1;     // read end of its standard output
    std::string pending;
};

// The child's environment is every inherited entry whose name no override matches, followed by the
// overrides themselves.
std::vector<std::string> environmentWith(const std::vector<std::string> &overrides)
{
    auto overridden = [&](const char *entry) {
        for (const auto &o : overrides) {
            // The prefix keeps the '=' so that an override "A=1" drops "A=5" but keeps "AB=2".
            const auto name = o.substr(0, o.find('=') + 1);
            if (std::strncmp(entry, name.c_str(), name.size()) == 0)
                return true;
        }
        return false;
    };
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e)
        if (!overridden(*e))
            env.emplace_back(*e);
    env.insert(env.end(), overrides.begin(), overrides.end());
    return env;
}

// The pointers refer into strings and end with the null that argv and envp need, so strings must
// stay alive and unchanged while they are used.
std::vector<char *> pointers(std::vector<std::string> &strings)
{
    std::vector<char *> out;
    for (auto &s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

bool spawn(const ChildSpec &spec, Running &child, ChildResult &result)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The dup2 copy on stdout loses close-on-exec, so the write end reaches the child only as its
    // standard output.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);

    std::vector<std::string> argStore{spec.program};
    argStore.insert(argStore.end(), spec.args.begin(), spec.args.end());
    auto envStore = environmentWith(spec.environment);
    const auto argv = pointers(argStore);
    const auto envp = pointers(envStore);

    result.spawnedNs = monotonicNs();
    const int rc = posix_spawn(&child.pid, spec.program.c_str(), &actions, nullptr, argv.data(),
                               envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end so that read reports end of file once the child closes
    // stdout; otherwise the poll loop never ends.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return false;
    }
    child.out = fds[0];
    return true;
}

// Stores each complete key=value line, replacing earlier values of the same key and skipping lines
// without '='. With pending "a=1\nb", a is stored and "b" stays for the next read.
void takeLines(std::size_t which, Running &child, ChildResult &result, const OnValue &onValue)
{
    std::size_t start = 0;
    for (std::size_t end; (end = child.pending.find('\n', start)) != std::string::npos; start = end + 1) {
        const auto line = child.pending.substr(start, end - start);
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const auto key = line.substr(0, eq);
        const auto value = line.substr(eq + 1);
        result.values[key] = value;
        if (onValue)
            onValue(which, key, value);
    }
    child.pending.erase(0, start);
}

} // namespace

// All children run at once: each is spawned, then every open pipe is polled until it closes, and
// only then are the children reaped.
std::vector<ChildResult> runChildren(const std::vector<ChildSpec> &specs, const OnValue &onValue)
{
    std::vector<ChildResult> results(specs.size());
    std::vector<Running> children(specs.size());
    for (std::size_t i = 0; i < specs.size(); ++i)
        spawn(specs[i], children[i], results[i]);

    for (;;) {
        std::vector<pollfd> fds;
        std::vector<std::size_t> which;
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (children[i].out >= 0) {
                fds.push_back({children[i].out, POLLIN, 0});
                which.push_back(i);
            }
        }
        if (fds.empty())
            break;
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (std::size_t k = 0; k < fds.size(); ++k) {
            // revents also reports hang-up, and the read then returns 0.
            if (fds[k].revents == 0)
                continue;
            auto &child = children[which[k]];
            char buffer[8192];
            const ssize_t n = read(child.out, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                close(child.out);
                child.out = -1;
                // The added newline sends a last unterminated line through takeLines.
                child.pending += '\n';
            } else {
                child.pending.append(buffer, static_cast<std::size_t>(n));
            }
            takeLines(which[k], child, results[which[k]], onValue);
        }
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (children[i].pid <= 0)
            continue;
        int status = 0;
        while (waitpid(children[i].pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A child killed by a signal, or exiting nonzero, counts as failed.
        results[i].ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return results;
}
