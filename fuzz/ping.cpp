// Ping output through the delay parser: any text gives a delay from 0 to the
// no-reply value, or nothing to report.
#include "fuzzkit.h"
#include "process.h"

#include <QString>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzzkit::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const int ms = tessiva::process::parsePingDelay(QString::fromUtf8(bytes));
    FUZZ_CHECK(ms == tessiva::process::kPingNothingToReport
                       || (ms >= 0 && ms <= tessiva::process::kPingNoReplyMs),
               bytes);
    return 0;
}
