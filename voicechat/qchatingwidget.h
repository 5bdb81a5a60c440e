#pragma once

#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QPaintEvent;
class QTimer;

// The voice room shown on the voice chat page: it enters a room with the
// room's audio token, names the room's owner while it is in one, lists the
// audio devices and takes the page's device choice. Seats, audio and the
// room's broadcasts live here as well once the room holds them.
class QChatingWidget : public QWidget
{
    Q_OBJECT
public:
    // Time the audio service takes to let a new member in.
    static constexpr int kEnterRoomMs = 600;

    explicit QChatingWidget(QWidget *parent = nullptr);
    ~QChatingWidget() override;

    // Starts entering the room; sigShowChatWidget follows once inside.
    void setRoom(const QString &room, const QString &token);
    void leaveRoom();
    // The room last given to setRoom; empty after leaving.
    QString getRoomOwnerId() const { return m_room; }
    bool isInRoom() const { return m_entered; }

    // Emits sigAddDevice_mkf for every recording device, then
    // sigAddDevice_ysq for every playout device.
    void loadAudioDevices();
    // Index into the lists that loadAudioDevices gave; out of range is ignored.
    void selectRecordingDevice(int index);
    void selectPlayoutDevice(int index);
    int recordingDevice() const { return m_recording; }
    int playoutDevice() const { return m_playout; }

    // The device lists loadAudioDevices reports (the system's by default).
    void setDeviceLists(const QStringList &recording, const QStringList &playout);
    // Whether entering completes by itself after kEnterRoomMs (the default);
    // otherwise it waits for SlotRoomEntered.
    void setEnterAutomatically(bool automatic) { m_enterAutomatically = automatic; }

public slots:
    // The audio service let us in.
    void SlotRoomEntered();

signals:
    void sigAddDevice_mkf(const QString &name);
    void sigAddDevice_ysq(const QString &name);
    void sigChatRoomOwnerLeave();
    void sigChatKickUser();
    void sigShowChatWidget();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showState();

    QLabel *m_title;
    QLabel *m_state;
    QTimer *m_enterTimer;
    QPixmap m_stage;
    QString m_room;
    QString m_token;
    bool m_entered = false;
    bool m_enterAutomatically = true;
    QStringList m_recordingDevices;
    QStringList m_playoutDevices;
    int m_recording = -1;
    int m_playout = -1;
};
