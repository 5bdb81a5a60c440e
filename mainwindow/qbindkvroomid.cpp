#include "qbindkvroomid.h"

QBindKVRoomId::QBindKVRoomId(QWidget *parent)
    : QWidget(parent)
{
}

QBindKVRoomId::~QBindKVRoomId() = default;
