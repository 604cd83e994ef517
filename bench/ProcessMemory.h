#pragma once
// The process's own memory figures, for the benchmarks that print them beside their times.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

// A "Vm..." line of /proc/self/status in kilobytes (VmRSS resident now, VmHWM its peak), 0 when
// it cannot be read.
inline long ProcessStatusKb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t keyLength = std::strlen(key);
    while (std::getline(status, line))
        if (line.compare(0, keyLength, key) == 0 && line.size() > keyLength && line[keyLength] == ':')
            return std::atol(line.c_str() + keyLength + 1);
    return 0;
}
