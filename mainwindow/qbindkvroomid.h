#pragma once

#include <QWidget>

// The room binding dialog: the anchor proves a platform room his by placing a
// code in its announcement; a successful binding reports the room id.
class QBindKVRoomId : public QWidget
{
    Q_OBJECT
public:
    explicit QBindKVRoomId(QWidget *parent = nullptr);
    ~QBindKVRoomId() override;

signals:
    void sigBindRoomOk(const QString &roomId);
};
