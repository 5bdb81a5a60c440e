/*
 * Flattens the lists a QCmdDataManager returns into one map keyed by command number, with each
 * entry as a list of strings. Tests can then compare intake results with plain equality whatever
 * the model type. The fieldsOf overloads fix the field order for each model, and drain reads three
 * model lists and then five text lists.
 */
#pragma once

#include "qcmddatamanager.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

namespace intakekit {

// "cmd" -> the entries the intake gives for it, each entry as its fields.
using Records = QMap<int, QList<QStringList>>;

// The field order here is the order in every expected record built against Records, so reordering
// it changes those expectations.
inline QStringList fieldsOf(const kv_rodivod::KV_Gift_Model &g)
{
    return {g.sendername, g.senderid, g.senderkgid, g.receiverkgid, g.senderrichlevel,
            g.giftid,     g.giftname, g.image,      g.num,          g.pvalue,
            g.time,       g.userLogo, g.roomid};
}

inline QStringList fieldsOf(const kv_rodivod::KV_RoomIn_Model &r)
{
    return {r.senderid,  r.rodivodid, r.userid,    r.nickname,
            r.richlevel, r.time,      r.wellcomes, r.roomid};
}

inline QStringList fieldsOf(const kv_rodivod::KV_Sing_Model &s)
{
    return {s.songName, s.nickName, s.userId, s.rodivodId, s.roomid, s.level};
}

// Every list of the intake drained.
inline Records drain(brennick::QCmdDataManager &intake)
{
    Records all;
    // A command with no entries gets no key, because only the << on all[...] inside the loop
    // creates one.
    for (const auto &g : intake.getSocketCmdList_601())
        all[601] << fieldsOf(g);
    for (const auto &r : intake.getSocketCmdList_201())
        all[201] << fieldsOf(r);
    for (const auto &s : intake.getSocketCmdList_1901())
        all[1901] << fieldsOf(s);
    // Each text entry becomes a one-field list, so every command has the same shape.
    const QList<QPair<int, QList<QString>>> texts = {
            {321, intake.getSocketCmdList_321()},       {332, intake.getSocketCmdList_332()},
            {333, intake.getSocketCmdList_333()},       {501, intake.getSocketCmdList_501()},
            {300103, intake.getSocketCmdList_300103()},
    };
    for (const auto &t : texts) {
        for (const QString &entry : t.second)
            all[t.first] << QStringList {entry};
    }
    return all;
}

} // namespace intakekit
