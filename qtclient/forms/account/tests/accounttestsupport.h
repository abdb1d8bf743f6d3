// Shared by the account dialogs' tests: a private store with the setting
// types and a data saver, message boxes answered as they appear, and a
// capture of the addresses handed to the desktop's browser.
#pragma once

#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"

#include "qttestsupport.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace accounttest {

// Every visible top-level widget with the object name.
inline QList<QWidget*> VisibleWindows(const QString& objectName)
{
    QList<QWidget*> found;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows)
        if (window->isVisible() && window->objectName() == objectName)
            found.append(window);
    return found;
}

// Answers every message box that opens while it lives, noting its title and
// text ("title|text").
class MessageBoxAnswerer {
public:
    MessageBoxAnswerer()
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                seen.append(box->windowTitle() + "|" + box->text());
                box->accept();
            }
        });
        m_timer.start();
    }
    QStringList seen;

private:
    QTimer m_timer;
};

// Receives the addresses QDesktopServices would give the browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher()
    {
        for (const char* scheme : {"http", "https", "file", "ftp", "javascript"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "Open");
    }
    ~UrlCatcher() override
    {
        for (const char* scheme : {"http", "https", "file", "ftp", "javascript"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    QList<QUrl> opened;

public slots:
    void Open(const QUrl& url) { opened.append(url); }
};

class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        DeclareSettingTypes(m_store);
        m_saver = std::make_unique<DataSaver>(1);
    }
    void TearDown() override
    {
        // Windows left open by a case go before the store they read.
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget* window : windows)
            if (window->windowType() != Qt::Desktop)
                delete window;
        m_saver.reset();
    }

    ScopedDataStore m_store;
    std::unique_ptr<DataSaver> m_saver;
};

} // namespace accounttest
