/*
 * Wraps a QWebEngineView created under the given parent. Back and Forward move through its history
 * only when there is an entry in that direction.
 */
#include "classic/shell/enginewebpage.h"

#include <QWebEngineHistory>
#include <QWebEngineView>

CEngineWebPage::CEngineWebPage(QWidget *parent) : m_view(new QWebEngineView(parent))
{
    m_view->setObjectName(QStringLiteral("webPage"));
}

QWidget *CEngineWebPage::Widget()
{
    return m_view;
}

void CEngineWebPage::Navigate(const QUrl &url)
{
    m_view->load(url);
}

void CEngineWebPage::Back()
{
    if (m_view->history()->canGoBack())
        m_view->back();
}

void CEngineWebPage::Forward()
{
    if (m_view->history()->canGoForward())
        m_view->forward();
}
