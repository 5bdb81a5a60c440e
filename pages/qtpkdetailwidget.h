#pragma once

#include "ui_qtpkdetailwidget.h"

#include <QWidget>

class QLoadAllUrlClass;

// Page 3 of the main window: the local PK list page in a web view, loaded on
// the first visit and kept from then on.
class QtPKDetailWidget : public QWidget, private Ui::QtPKDetailWidget
{
    Q_OBJECT
public:
    explicit QtPKDetailWidget(QWidget *parent = nullptr);
    ~QtPKDetailWidget() override;

    // The first call loads the page; later calls do nothing.
    void loadPage();

private:
    bool m_bPageLoaded = false;
    QLoadAllUrlClass *m_pLoader = nullptr;
};
