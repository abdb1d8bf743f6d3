#pragma once

// The page of the web view: the browser that shows it, behind a narrow face
// so that the view's own logic runs without one. Where the program is built
// with the web engine the page is embedded; elsewhere the page's address is
// shown and opened in the desktop's browser on demand.

#include <QUrl>
#include <QWidget>

#include <memory>

class CWebPage {
public:
    virtual ~CWebPage() = default;
    // The widget that shows the page (owned by the view it is placed in).
    virtual QWidget *Widget() = 0;
    virtual void Navigate(const QUrl &url) = 0;
    // Through the page's history; nothing when there is nowhere to go.
    virtual void Back() = 0;
    virtual void Forward() = 0;
};

// The page this build shows: embedded when the web engine is built in and
// usable, the plain address page otherwise.
std::unique_ptr<CWebPage> CreateWebPage(QWidget *parent);
// Whether the embedded page is built in.
bool WebEngineBuiltIn();
