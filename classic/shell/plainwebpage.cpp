/*
 * Shows, under a caption, a read-only line with the last address given to Navigate; Back and
 * Forward do nothing, and an empty line shows the placeholder.
 */
#include "classic/shell/plainwebpage.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CPlainWebPage::CPlainWebPage(QWidget *parent) : m_widget(new QWidget(parent)), m_address(new QLineEdit(m_widget))
{
    m_widget->setObjectName(QStringLiteral("webPage"));
    m_address->setObjectName(QStringLiteral("webAddress"));
    m_address->setReadOnly(true);
    m_address->setPlaceholderText(QStringLiteral("No web site is set up."));
    auto *layout = new QVBoxLayout(m_widget);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(QStringLiteral("Your page on the network's web site:"), m_widget);
    layout->addWidget(label);
    layout->addWidget(m_address);
    layout->addStretch(1);
}

void CPlainWebPage::Navigate(const QUrl &url)
{
    m_address->setText(url.toString());
    // Puts the cursor at the start so a long address shows its beginning, not its end.
    m_address->setCursorPosition(0);
}
