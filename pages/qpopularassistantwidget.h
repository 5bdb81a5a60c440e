#pragma once

#include <QString>
#include <QWidget>

// Page 4 of the main window: the popularity assistant, which keeps the
// popularity companion running for the bound room while the anchor is live.
class QPopularAssistantWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QPopularAssistantWidget(QWidget *parent = nullptr);
    ~QPopularAssistantWidget() override;

    // The bound room, as the room information of the platform names it.
    void setRoomId(const QString &roomId);
    QString roomId() const { return m_strRoomId; }

private:
    QString m_strRoomId;
};
