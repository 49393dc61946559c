// Instructions counted by callgrind between a program's CALLGRIND_TOGGLE_COLLECT pairs: the
// program runs itself under valgrind with the given arguments. Times wander from run to run;
// instruction counts do not.
#pragma once

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace kestal::bench {

// The collected total from callgrind's "totals:" line; -1 when valgrind did not run.
inline long long CallgrindInstructions(const char* self, const std::string& arguments) {
    static int runs = 0;
    const std::string out =
        (std::filesystem::temp_directory_path() /
         ("kestal-callgrind-" + std::to_string(::getpid()) + "." + std::to_string(++runs)))
            .string();
    const std::string command = "valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file=" + out +
                                " '" + self + "' " + arguments + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return -1;
    std::ifstream in(out);
    long long total = -1;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("totals:", 0) == 0) total = std::stoll(line.substr(7));
    std::filesystem::remove(out);
    return total;
}

}  // namespace kestal::bench
