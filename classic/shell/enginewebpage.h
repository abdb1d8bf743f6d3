#pragma once

// The web view's page embedded with the web engine.

#include "classic/shell/webpage.h"

class QWebEngineView;

class CEngineWebPage : public CWebPage {
public:
    explicit CEngineWebPage(QWidget *parent);

    QWidget *Widget() override;
    void Navigate(const QUrl &url) override;
    void Back() override;
    void Forward() override;

private:
    QWebEngineView *m_view;
};
