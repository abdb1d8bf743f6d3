#pragma once

// A modeless window showing a block of text read-only; it deletes itself
// when closed. The text is plain text whatever it contains.

#include <QDialog>

class QPlainTextEdit;

class CTextPaneDialog : public QDialog {
public:
    CTextPaneDialog(const QString &text, QWidget *parent = nullptr);

    QString Text() const;
    void PlacePane();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPlainTextEdit *m_pane;
};
