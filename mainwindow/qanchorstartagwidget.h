#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;

// The row of the bound anchor's star tags: one pill per tag, each drawn in
// the tag's own colour, or a single "暂无标签" when the anchor has none.
class QAnchorStarTagWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QAnchorStarTagWidget(QWidget *parent = nullptr);
    ~QAnchorStarTagWidget() override;

    // Removes every pill; they leave the row when the event loop deletes them.
    void clearTags();
    // Appends a pill with the tag's name, text and frame in the tag's colour.
    void addTag(const QString &name, const QString &color);
    // Appends the "no tags" text.
    void addNoTag();

    // The labels added since the last clearTags(), in row order.
    QList<QLabel *> tagLabels() const { return m_labels; }

private:
    void append(QLabel *label);

    QHBoxLayout *m_pLayout = nullptr;
    QList<QLabel *> m_labels;
};
