/*
 * Implements the room library's listener for tests: each callback the tests care about appends a
 * short text to events, in the order the callbacks arrive, and tests usually look at the last one.
 * Every track info handed to a callback is released, whether or not it is noted, which lets tests
 * expect the library's live track count to fall back to zero. Published tracks add a note only
 * when notePublished is set.
 */
#pragma once

#include "quinlo.h"

#include <QString>
#include <QStringList>

#include <string>

namespace voicekit {

// A listener that notes what its audio room tells it as short texts
// ("join <code> <members> tracks <n>", "joined <id>", "left <id>",
// "track of <id>", "kicked"), releasing every track info it is handed.
// Published tracks are noted ("published <track id>") only when asked for.
struct RoomNotes : quinlo_v2::QNRoomInterface::QNRoomListener
{
    QStringList events;
    // false by default, so a listener that does not opt in ignores publish callbacks apart from
    // releasing the tracks.
    bool notePublished = false;

    // Member ids are joined with commas in the order received. Two members and one track give
    // "join 0 100001,100101 tracks 1"; an empty list leaves two spaces, as in "join 10022  tracks
    // 0".
    void OnJoinResult(int code, const std::string &, const quinlo_v2::UserInfoList &users,
                      const quinlo_v2::TrackInfoList &tracks, bool) override
    {
        QStringList ids;
        for (const auto &u : users)
            ids << QString::fromStdString(u.user_id);
        events << QStringLiteral("join %1 %2 tracks %3")
                          .arg(code)
                          .arg(ids.join(','))
                          .arg(tracks.size());
        // The track infos are released here so none outlive the callback.
        for (quinlo_v2::QNTrackInfo *t : tracks)
            t->Release();
    }
    void handleKickedOut(int, const std::string &, const std::string &) override
    {
        events << QStringLiteral("kicked");
    }
    void handleRoomStateChanged(int) override { }
    void handleTracksPublished(int, const std::string &, const quinlo_v2::TrackInfoList &t) override
    {
        // The release is outside the condition, so tracks are released even when they are not
        // noted.
        for (quinlo_v2::QNTrackInfo *i : t) {
            if (notePublished)
                events << QStringLiteral("published %1").arg(QString::fromStdString(i->trackId()));
            i->Release();
        }
    }
    void handleTracksReleased(int, const std::string &, const quinlo_v2::TrackInfoList &t) override
    {
        for (quinlo_v2::QNTrackInfo *i : t)
            i->Release();
    }
    void handleRemoteTracksAdded(const quinlo_v2::TrackInfoList &t) override
    {
        for (quinlo_v2::QNTrackInfo *i : t) {
            events << QStringLiteral("track of %1").arg(QString::fromStdString(i->userId()));
            i->Release();
        }
    }
    void handleRemoteTracksRemoved(const quinlo_v2::TrackIdList &) override { }
    void handleRemoteUserJoined(const std::string &id, const std::string &) override
    {
        events << QStringLiteral("joined %1").arg(QString::fromStdString(id));
    }
    void handleRemoteUserLeft(const std::string &id, int) override
    {
        events << QStringLiteral("left %1").arg(QString::fromStdString(id));
    }
    void handleSubscribeResult(int, const std::string &, const quinlo_v2::TrackIdList &) override {
    }
    void handleRemoteMute(const std::string &, bool) override { }
    void handleError(int) override { }
};

} // namespace voicekit
