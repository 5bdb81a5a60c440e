#pragma once

#include <QWidget>

class QCloseEvent;

// The program's main window after a successful login. This small version
// greets the signed-in account; closing it ends the program through the
// login window (sigFormExit).
class QTessivaAssistant : public QWidget
{
    Q_OBJECT
public:
    explicit QTessivaAssistant(QWidget *parent = nullptr);
    ~QTessivaAssistant() override;

signals:
    // The window was closed: the program ends.
    void sigFormExit();

protected:
    void closeEvent(QCloseEvent *event) override;
};
