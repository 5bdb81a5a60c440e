/*
 * Forwards the platform web calls to two process-wide objects: flag requests, their filed reply
 * texts and serials, and the mute and kick calls go to QRodIvodClass, while picture downloads,
 * their cached paths and the room-information batch go to QAssistHelperClass. Hollisfer keeps no
 * state beyond the two pointers, so every result read through it is whatever the underlying object
 * has filed at the moment of the call.
 */
#include "hollisfer.h"

#include "qassisthelperclass.h"
#include "qrodivodclass.h"

using namespace hollisfer;

Hollisfer *Hollisfer::m_pHollisfer = nullptr;

// Created on the first call and never freed, so every caller shares one instance and its two
// helpers.
Hollisfer *Hollisfer::getInstance()
{
    if (!m_pHollisfer)
        m_pHollisfer = new Hollisfer();
    return m_pHollisfer;
}

// Both helpers come from their own instance() functions, so every Hollisfer built here points at
// the same two objects.
Hollisfer::Hollisfer()
    : m_pRodIvod(QRodIvodClass::instance()), m_pAssistHelper(QAssistHelperClass::instance())
{ }

Hollisfer &Hollisfer::operator=(const Hollisfer &other)
{
    m_pRodIvod = other.m_pRodIvod;
    m_pAssistHelper = other.m_pAssistHelper;
    return *this;
}

// A move is a copy: the pointers name process-wide objects, so the source keeps them and stays
// usable.
Hollisfer &Hollisfer::operator=(Hollisfer &&other)
{
    return operator=(static_cast<const Hollisfer &>(other));
}

QString Hollisfer::GetWebResultByFlag(const int &flag)
{
    return m_pRodIvod->GetWebResultByFlag(flag);
}

qint64 Hollisfer::GetWebSerialByFlag(const int &flag)
{
    return m_pRodIvod->GetWebSerialByFlag(flag);
}

// The empty text reads as pending to callers that poll this flag, until a reply of a new request
// is filed.
void Hollisfer::setWebResultByFlagNull(const int &flag)
{
    m_pRodIvod->setWebResultByFlagNull(flag);
}

void Hollisfer::get_info_from_url(const QString &cookie)
{
    m_pRodIvod->get_info_from_url(cookie);
}

void Hollisfer::check_room_id_exist(const QString &roomId)
{
    m_pRodIvod->check_room_id_exist(roomId);
}

void Hollisfer::GetSocketInfo(const QString &roomId)
{
    m_pRodIvod->GetSocketInfo(roomId);
}

void Hollisfer::setAnchorInfo(const QString &roomId)
{
    m_pRodIvod->setAnchorInfo(roomId);
}

void Hollisfer::SetAnchor_StarsTag()
{
    m_pRodIvod->SetAnchor_StarsTag();
}

void Hollisfer::send_bind_room_request(const QString &roomId)
{
    m_pRodIvod->send_bind_room_request(roomId);
}

void Hollisfer::isRoomLinkMic_request(const QString &roomId)
{
    m_pRodIvod->isRoomLinkMic_request(roomId);
}

// Only b and c reach the request; QRodIvodClass ignores a.
void Hollisfer::banChat_user(const QString &a, const QString &b, const QString &c)
{
    m_pRodIvod->banChat_user(a, b, c);
}

void Hollisfer::kickoff_user(const QString &a, const QString &b, const QString &c)
{
    m_pRodIvod->kickoff_user(a, b, c);
}

void Hollisfer::downLoadUserInfo(const QString &avatarUrl, const QString &richLevelUrl)
{
    m_pAssistHelper->downLoadUserInfo(avatarUrl, richLevelUrl);
}

void Hollisfer::downLoadUserInfo_anchor(const QString &avatarUrl, const QString &starIconUrl)
{
    m_pAssistHelper->downLoadUserInfo_anchor(avatarUrl, starIconUrl);
}

// Slots 0 to 3 as QAssistHelperClass::Slot; an empty path means no picture is on disk for it yet.
QString Hollisfer::GetRodIvodUserInfo(const int &slot)
{
    return m_pAssistHelper->GetRodIvodUserInfo(slot);
}

void Hollisfer::getAnchorImgByRoomId(const QString &roomIds)
{
    m_pAssistHelper->getAnchorImgByRoomId(roomIds);
}

QList<QString> Hollisfer::GetRodIvodUserImgAndExperience()
{
    return m_pAssistHelper->GetRodIvodUserImgAndExperience();
}
