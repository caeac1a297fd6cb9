// A stand-in program for the tests of starting programs: appends one line to the file named by
// VELMAR_RECORDER_LOG, its working folder and then each argument as "<argument>", after waiting
// VELMAR_RECORDER_DELAY milliseconds when that is set, so a test can tell whether its caller
// waited. Plain C++, so it runs wherever it is copied to.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char *argv[])
{
    if (const char *delay = std::getenv("VELMAR_RECORDER_DELAY"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(delay)));
    const char *log = std::getenv("VELMAR_RECORDER_LOG");
    if (!log)
        return 2;
    // The folder as Qt spells it on every system: "/" separators.
    std::string line = std::filesystem::current_path().generic_string();
    for (int i = 1; i < argc; ++i)
        line += std::string(" <") + argv[i] + ">";
    // Binary: the line ends with LF on every system.
    std::ofstream(log, std::ios::app | std::ios::binary) << line << '\n';
    return 0;
}
