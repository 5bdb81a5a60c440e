#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class QtProrotocolWidget;

namespace Ui {
class QPopularAssistantWidget;
}

// Page 4 of the main window: the popularity assistant, which keeps the
// popularity companion running for the bound room while the anchor is live.
// A row of tab buttons over a stack whose only page is the protocol tab.
class QPopularAssistantWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QPopularAssistantWidget(QWidget *parent = nullptr);
    ~QPopularAssistantWidget() override;

    // The bound room, as the room information of the platform names it.
    void setRoomId(const QString &roomId);
    QString roomId() const { return m_strRoomId; }

    QtProrotocolWidget *protocolTab() const { return m_pProrotocolWidget; }

private slots:
    void on_pushButton_real_clicked();
    void on_pushButton_protocol_clicked();
    void on_pushButton_people_clicked();

private:
    void initTabs();

    std::unique_ptr<Ui::QPopularAssistantWidget> ui;
    QString m_strRoomId;
    QtProrotocolWidget *m_pProrotocolWidget = nullptr;
};
