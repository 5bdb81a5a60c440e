// Test double of the popularity companion "Pipwick", built a second time as
// the CPU optimisation plug-in "plugin_kv": records how it was started and
// then runs until it is ended.
//
//   TESSIVA_PIPWICK_RECORD   file to which one line per start is appended:
//                            the pid, then each argument, separated by tabs
//   TESSIVA_PIPWICK_CHATTY   when set, first writes this many KiB to the
//                            standard output (a reader that never reads it
//                            would block the companion here)
//   TESSIVA_PIPWICK_STUBBORN when set, ignores SIGTERM (only SIGKILL ends it)
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char *argv[])
{
    if (std::getenv("TESSIVA_PIPWICK_STUBBORN"))
        std::signal(SIGTERM, SIG_IGN);

    if (const char *chatty = std::getenv("TESSIVA_PIPWICK_CHATTY")) {
        const std::string line(1023, 'x');
        for (long i = 0, n = std::atol(chatty); i < n; ++i)
            std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }

    if (const char *record = std::getenv("TESSIVA_PIPWICK_RECORD")) {
        std::string out = std::to_string(static_cast<long>(::getpid()));
        for (int i = 1; i < argc; ++i)
            out += '\t' + std::string(argv[i]);
        out += '\n';
        if (FILE *f = std::fopen(record, "a")) {
            std::fwrite(out.data(), 1, out.size(), f);
            std::fclose(f);
        }
    }

    for (;;)
        ::pause();
}
