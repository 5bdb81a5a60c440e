#pragma once

#include "ui_qcontactuswidget.h"

#include <QWidget>

class QLoadAllUrlClass;

// Page 7 of the main window: the local contact page in a web view, loaded on the
// first visit and kept from then on.
class QContactUsWidget : public QWidget, private Ui::QContactUsWidget
{
    Q_OBJECT
public:
    explicit QContactUsWidget(QWidget *parent = nullptr);
    ~QContactUsWidget() override;

    // The first call loads the page; later calls do nothing.
    void loadContactPage();

private:
    bool m_bLoaded = false;
    QLoadAllUrlClass *m_pLoader = nullptr;
};
