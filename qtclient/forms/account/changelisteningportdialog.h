// A new listening port, taken into use at the next start.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

class ChangeListeningPortDialog : public QDialog {
    Q_OBJECT
public:
    // The obfuscated port is the one above the listening port, so the highest
    // port number cannot be a listening port.
    static constexpr int kMaxPort = 65534;

    explicit ChangeListeningPortDialog(QWidget* parent = nullptr);

public slots:
    void OnChangeClicked();
    void OnCancelClicked();

private:
    QLineEdit* portEdit = nullptr;
    QPushButton* changeButton = nullptr;
    QPushButton* cancelButton = nullptr;
};
