#pragma once

// The web view's page where no browser is embedded: the page's address,
// which the view's "Open in Browser" hands to the desktop's browser.

#include "classic/shell/webpage.h"

class QLineEdit;

class CPlainWebPage : public CWebPage {
public:
    explicit CPlainWebPage(QWidget *parent);

    QWidget *Widget() override { return m_widget; }
    void Navigate(const QUrl &url) override;
    void Back() override {}
    void Forward() override {}

private:
    QWidget *m_widget;
    QLineEdit *m_address;
};
