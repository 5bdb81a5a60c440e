#pragma once

#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace testkit {

// Shows a page of the main window on the main window's dark backdrop, at the
// size of the page stack, so that its pictures show it as the user sees it.
// The page stays owned by the caller: it is taken out again before the host
// goes.
class PageHost : public QWidget
{
public:
    explicit PageHost(QWidget *page) : m_page(page)
    {
        setObjectName(QStringLiteral("pageHost"));
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("#pageHost { background: #1b1f2e; }"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->addWidget(page);
        resize(page->width() + 24, page->height() + 24);
        show();
    }
    ~PageHost() override { m_page->setParent(nullptr); }

private:
    QWidget *m_page;
};

inline std::unique_ptr<QWidget> hostOnMainWindowBackground(QWidget *page)
{
    return std::make_unique<PageHost>(page);
}

} // namespace testkit
