// "Keep Marlpine Alive!": asks the user to support the network and offers
// its support page. Deleted when closed.
#pragma once

#include <QDialog>
#include <QUrl>

class QPushButton;
class QTextBrowser;

class SupportMarlpineDialog : public QDialog {
    Q_OBJECT
public:
    explicit SupportMarlpineDialog(QWidget* parent = nullptr);

    // The web site's log-in page for the user, with the name percent-encoded
    // as one query value; empty when no web site is configured.
    static QUrl SupportPageAddress(const QString& username);

public slots:
    void onTakeMeThere();
    void onRemindMeLater();
    void onNoThanks();

private:
    QTextBrowser* textEdit = nullptr;
    QPushButton* takeMeThereButton = nullptr;
    QPushButton* remindMeLaterButton = nullptr;
    QPushButton* noThanksButton = nullptr;
};
