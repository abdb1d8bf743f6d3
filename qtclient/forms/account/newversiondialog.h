// "MarlpineQt Update": the running and the offered build, what is new, and
// the choice to download it or to skip it. Deleted when closed.
#pragma once

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QUrl;
class QPushButton;
class QTextEdit;

class NewVersionDialog : public QDialog {
    Q_OBJECT
public:
    NewVersionDialog(qint64 version, const QString& downloadLink, const QStringList& description,
                     QWidget* parent = nullptr);

    // "Build m/d/yyyy" for a build number yyyymmdd.
    static QString BuildText(qint64 build);
    // True for a link that may be handed to the desktop's browser: an http
    // or https URL on the network's own web site host. A file, a program,
    // another scheme or another host never is.
    static bool IsBrowserAddress(const QUrl& url);

public slots:
    void OnDownloadButtonClicked();
    void OnSkipButtonClicked();

private:
    qint64 m_version = 0;
    QString m_downloadLink;
    QLineEdit* currentVersionEdit = nullptr;
    QLineEdit* newVersionEdit = nullptr;
    QTextEdit* descriptionEdit = nullptr;
    QPushButton* skipButton = nullptr;
    QPushButton* downloadButton = nullptr;
};
