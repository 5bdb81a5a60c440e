#pragma once

#include "ui_qhistroydatawidget.h"

#include <QWidget>

class QLoadAllUrlClass;
class QMiddleDataClass;

// Page 2 of the main window: the bound room's history data, a local page in a
// web view that is given the room id.
class QHistroyDataWidget : public QWidget, private Ui::QHistroyDataWidget
{
    Q_OBJECT
public:
    explicit QHistroyDataWidget(QWidget *parent = nullptr);
    ~QHistroyDataWidget() override;

    // Loads the history page for the bound anchor's room, on every call;
    // without a known room id the view keeps what it shows.
    void loadHistoryPage();

private:
    QMiddleDataClass *m_pMiddleData = nullptr;
    QLoadAllUrlClass *m_pLoader = nullptr;
};
