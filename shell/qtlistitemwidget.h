#pragma once

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class QtListItemWidget;
}

class QEvent;
class QtCustomPushButton;

// A transparent list row with a delete button that shows while the mouse is
// over the row. It draws no text: it sits over a QListWidget entry, whose
// text shows through, and reports its key when the button is clicked. The
// owner of the list removes the entry.
class QtListItemWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QtListItemWidget(QWidget *parent = nullptr);
    ~QtListItemWidget() override;

    void setKey(const QString &key);
    QString key() const { return m_key; }

    QtCustomPushButton *deleteButton() const;

signals:
    void sigDeleteItem(QString key);

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private slots:
    void on_pushButton_delete_clicked();

private:
    QString m_key;
    std::unique_ptr<Ui::QtListItemWidget> ui;
};
