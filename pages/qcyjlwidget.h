#pragma once

#include "ui_qcyjlwidget.h"

#include <QWidget>

class QLoadAllUrlClass;

// Page 6 of the main window: the local idiom-chain game in a web view,
// loaded on the first visit and kept from then on.
class QCyjlWidget : public QWidget, private Ui::QCyjlWidget
{
    Q_OBJECT
public:
    explicit QCyjlWidget(QWidget *parent = nullptr);
    ~QCyjlWidget() override;

    // The first call loads the page; later calls do nothing.
    void loadCyjlPage();

private:
    bool m_bLoaded = false;
    QLoadAllUrlClass *m_pLoader = nullptr;
};
