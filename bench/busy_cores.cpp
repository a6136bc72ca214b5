// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "busy_cores.h"

#include <csignal>

#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

BusyCores::BusyCores()
{
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    const pid_t parent = getpid();
    for (long core = 0; core < cores; ++core) {
        const pid_t pid = fork();
        if (pid < 0)
            break;
        if (pid == 0) {
            // Only system calls and arithmetic from here: the parent has threads.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(1);
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(static_cast<std::size_t>(core), &one);
            sched_setaffinity(0, sizeof one, &one);
            for (;;)
                asm volatile("" ::: "memory"); // a loop the compiler keeps
        }
        m_pids.push_back(pid);
    }
}

BusyCores::~BusyCores()
{
    for (const pid_t pid : m_pids)
        kill(pid, SIGKILL);
    for (const pid_t pid : m_pids)
        waitpid(pid, nullptr, 0);
}
