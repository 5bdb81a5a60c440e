// The relay server's bytes through the line reader, cut into reads where the
// input says: the first byte gives the number of cuts, the next bytes their
// places. Every message handed on is one line ending in its only "\n", and
// what the reader keeps stays within its bound.
#include "fuzzkit.h"
#include "relaylinereader.h"

#include <QStringList>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzzkit::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    const int cuts = qMin<int>(data[0] % 8, int(size) - 1);
    QList<int> places;
    for (int i = 0; i < cuts; ++i)
        places << data[1 + i];
    const QByteArray stream = input.mid(1 + cuts);

    RelayLineReader reader;
    int at = 0;
    for (int i = 0; i <= places.size(); ++i) {
        const int length = i < places.size() ? qMin(places.at(i), int(stream.size()) - at)
                                             : int(stream.size()) - at;
        const QStringList lines = reader.feed(stream.mid(at, length));
        at += length;
        for (const QString &line : lines) {
            FUZZ_CHECK(line.size() > 1 && line.endsWith(QLatin1Char('\n')), input);
            FUZZ_CHECK(line.indexOf(QLatin1Char('\n')) == line.size() - 1, input);
        }
        FUZZ_CHECK(reader.pendingBytes() >= 0
                           && reader.pendingBytes() <= RelayLineReader::kMaxBufferBytes,
                   input);
        FUZZ_CHECK(reader.quantaDecoded() <= at / 4, input);
    }
    return 0;
}
