#pragma once

#include <QWidget>

// Page 9 of the main window: the auxiliary tools (the CPU optimisation
// plug-in, the browser extension and their instructions).
class QRodIvodAssistantWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QRodIvodAssistantWidget(QWidget *parent = nullptr);
    ~QRodIvodAssistantWidget() override;
};
