#pragma once

// Tells the user when the version page announces a client newer than this
// one, with the list of changes, and where to get it. On this platform the
// client never downloads or runs an installer: "Yes" opens the download
// page in the desktop's browser and the client starts as usual.

#include <QDialog>
#include <QString>

#include <string>

class QTextEdit;

// "Update client?": the change list and the choice.
class CUpdateClientDialog : public QDialog {
public:
    CUpdateClientDialog(const QString &changes, const QString &downloadPage, QWidget *parent = nullptr);

private:
    QTextEdit *m_changes;
};

class ClientUpdater {
public:
    ClientUpdater();
    ~ClientUpdater();
    ClientUpdater(const ClientUpdater &) = delete;
    ClientUpdater &operator=(const ClientUpdater &) = delete;

    static ClientUpdater *GetInstance();

    // Newer than this client's 156.1.
    static bool IsNewer(int version, int minorVersion);
    // The page the newer client is offered on: the web site's download
    // page; empty when no web site is set up.
    static QString DownloadPage();

    // Shows the offer; true only when an installer is ready to run, which
    // this build never has.
    bool OfferUpdate();
};
