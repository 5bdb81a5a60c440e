// The room socket's texts through the intake: queued, parsed at the tick,
// sorted into the eight lists and taken. Texts are cut at zero bytes, so one
// input can hold repeats and several commands.
#include "fuzzkit.h"
#include "qcmddatamanager.h"

#include <QString>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzzkit::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static brennick::QCmdDataManager *const intake = [] {
        auto *m = new brennick::QCmdDataManager;
        m->setSeenRetention(64);
        return m;
    }();
    const QList<QByteArray> texts = fuzzkit::texts(data, size);
    for (const QByteArray &text : texts)
        intake->appendSocketData(QString::fromUtf8(text));
    intake->SlotJSonGiftTimerEvent();

    qint64 sink = 0;
    for (const kv_rodivod::KV_Gift_Model &gift : intake->getSocketCmdList_601())
        sink += gift.giftname.size() + gift.sendername.size();
    for (const kv_rodivod::KV_RoomIn_Model &enter : intake->getSocketCmdList_201())
        sink += enter.nickname.size();
    for (const kv_rodivod::KV_Sing_Model &song : intake->getSocketCmdList_1901())
        sink += song.songName.size();
    for (const QList<QString> &list :
         {intake->getSocketCmdList_321(), intake->getSocketCmdList_332(),
          intake->getSocketCmdList_333(), intake->getSocketCmdList_300103(),
          intake->getSocketCmdList_501()})
        sink += list.size();
    return sink < 0 ? 1 : 0;
}
