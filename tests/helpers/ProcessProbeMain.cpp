// A child for the launcher's tests.
//   ProcessProbe exit N            exits with code N
//   ProcessProbe sleep MS          sleeps, then exits 0
//   ProcessProbe echo FILE ARG...  writes each ARG on a line of its own into FILE, exits 0
//   ProcessProbe say OUT ERR       writes OUT on standard output and ERR on standard error

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "exit") == 0) return std::atoi(argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "sleep") == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "echo") == 0) {
        std::FILE* f = std::fopen(argv[2], "wb");
        if (!f) return 2;
        for (int i = 3; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
        return std::fclose(f) == 0 ? 0 : 2;
    }
    if (argc >= 4 && std::strcmp(argv[1], "say") == 0) {
        std::printf("%s\n", argv[2]);
        std::fprintf(stderr, "%s\n", argv[3]);
        return 0;
    }
    return 99;
}
