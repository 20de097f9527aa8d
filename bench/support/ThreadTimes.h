#pragma once
// Where the processor time of this process goes, thread by thread, read from
// /proc: how long each thread ran, how long it stood ready on a run queue
// (taken from it by other work on a loaded machine) and, what is left of the
// wall time, how long it slept (waiting for a lock, a condition, the event
// loop, a file). Take a snapshot before and after what is measured and print
// the difference.

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace tvbench {

inline long long NowNs(clockid_t clock = CLOCK_MONOTONIC)
{
    timespec t{};
    clock_gettime(clock, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

struct ThreadTime {
    std::string Name;
    long long RunNs = 0;   // on a processor
    long long QueueNs = 0; // ready, waiting for a processor
};

struct ThreadSnapshot {
    long long WallNs = 0;
    long long ProcessCpuNs = 0;
    std::map<int, ThreadTime> Threads; // by thread id

    static ThreadSnapshot Take()
    {
        ThreadSnapshot s;
        s.WallNs = NowNs();
        s.ProcessCpuNs = NowNs(CLOCK_PROCESS_CPUTIME_ID);
        DIR* dir = opendir("/proc/self/task");
        if (!dir)
            return s;
        while (dirent* e = readdir(dir)) {
            const int tid = atoi(e->d_name);
            if (tid <= 0)
                continue;
            const std::string base = std::string("/proc/self/task/") + e->d_name;
            ThreadTime t;
            std::ifstream(base + "/comm") >> t.Name;
            std::ifstream(base + "/schedstat") >> t.RunNs >> t.QueueNs;
            s.Threads[tid] = t;
        }
        closedir(dir);
        return s;
    }
};

// Per thread that ran at least 1% of the time between the two snapshots:
// busy (ran), queued (ready but not running) and asleep, in percent of the
// wall time; and the process's processor time in all.
inline void PrintThreadTimes(const ThreadSnapshot& a, const ThreadSnapshot& b, const char* indent = "  ")
{
    const double wall = double(std::max(1LL, b.WallNs - a.WallNs));
    std::printf("%sprocess: %.3f s processor time in %.3f s (%.0f%% of one processor)\n", indent,
                double(b.ProcessCpuNs - a.ProcessCpuNs) / 1e9, wall / 1e9,
                100.0 * double(b.ProcessCpuNs - a.ProcessCpuNs) / wall);
    std::vector<std::pair<long long, std::string>> rows;
    for (const auto& [tid, t] : b.Threads) {
        const auto before = a.Threads.find(tid);
        const long long run = t.RunNs - (before != a.Threads.end() ? before->second.RunNs : 0);
        const long long queue = t.QueueNs - (before != a.Threads.end() ? before->second.QueueNs : 0);
        if (double(run) < wall * 0.01)
            continue;
        char line[200];
        std::snprintf(line, sizeof(line), "%sthread %-16s tid %6d: busy %5.1f%%  queued %5.1f%%  asleep %5.1f%%", indent,
                      t.Name.c_str(), tid, 100.0 * double(run) / wall, 100.0 * double(queue) / wall,
                      std::max(0.0, 100.0 - 100.0 * double(run + queue) / wall));
        rows.emplace_back(-run, line);
    }
    std::sort(rows.begin(), rows.end());
    for (const auto& row : rows)
        std::printf("%s\n", row.second.c_str());
}

} // namespace tvbench
