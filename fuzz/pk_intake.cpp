// The PK room sockets' texts through the PK intake: each text read as a gift
// on its own, then all of them queued, parsed at the tick and taken (the
// seen-key check drops repeats). Each text is also read as the reply of the
// PK socket's address request.
#include "fuzzkit.h"
#include "qtpkdatamanager.h"
#include "sslechoclient.h"

#include <QString>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzzkit::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static vantrell::QtPkDataManager *const intake = new vantrell::QtPkDataManager;
    const QList<QByteArray> texts = fuzzkit::texts(data, size);
    qint64 sink = 0;
    for (const QByteArray &text : texts) {
        kv_rodivod::KV_PK_GiftModel record;
        if (vantrell::QtPkDataManager::parseGift(QString::fromUtf8(text), &record)
            == vantrell::QtPkDataManager::Gift)
            sink += record.msgKey.size();
        intake->addSocketMessage(QString::fromUtf8(text));
        sink += vantrell::SslEchoClient::addressHost(QString::fromUtf8(text)).size();
    }
    intake->SlotJSonGiftTimerEvent();
    sink += intake->takeGiftList().size();
    intake->SlotClearTimerEvent();
    return sink < 0 ? 1 : 0;
}
