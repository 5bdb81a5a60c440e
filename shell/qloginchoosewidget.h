#pragma once

#include <QWidget>

// The popup that asks how to sign in to the platform: QQ (0), WeChat (1) or a
// platform account (2).
class QLoginChooseWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QLoginChooseWidget(QWidget *parent = nullptr);
    ~QLoginChooseWidget() override;

signals:
    void sigLoginType(const int &type);

public slots:
    // Hides the popup when it is visible.
    void SlotParentMouseClick();
};
