#pragma once

// "Marlpine Tips!": a page of tips, made once with the main frame; closing
// it only hides it, so it keeps its scroll position.

#include <QDialog>

class QTextEdit;

class CTipsDialog : public QDialog {
public:
    explicit CTipsDialog(QWidget *parent = nullptr);

    static QString TipsText();
    QTextEdit *Text() const { return m_text; }

private:
    QTextEdit *m_text;
};
