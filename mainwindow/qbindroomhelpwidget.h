#pragma once

#include "ui_qbindroomhelpwidget.h"
#include "windowframe.h"

#include <QWidget>

// How to bind a room: a picture with the three steps and a button back to the
// binding dialog. Frameless, dragged by its top band.
class QBindRoomHelpWidget : public QWidget, public Ui::QBindRoomHelpWidget
{
    Q_OBJECT
public:
    static constexpr int kTitleBandHeight = 30;

    explicit QBindRoomHelpWidget(QWidget *parent = nullptr);
    ~QBindRoomHelpWidget() override;

private slots:
    void on_pushButton_ok_clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    tessiva::WindowDrag m_drag {kTitleBandHeight};
};
