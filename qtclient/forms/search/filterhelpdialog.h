// FilterHelpDialog: explains the filter language of the result filter lines.
// One exists at a time in the process; the filter help buttons of every
// window show it through ShowFor.
#pragma once

#include <QDialog>

class QTextEdit;

class FilterHelpDialog : public QDialog {
    Q_OBJECT
public:
    explicit FilterHelpDialog(QWidget* parent = nullptr);
    ~FilterHelpDialog() override;

    // The open dialog, or null.
    static FilterHelpDialog* Instance();
    // Shows the open dialog, or makes one with the requesting window as its
    // parent (it goes with that window).
    static FilterHelpDialog* ShowFor(QWidget* requester);

    QTextEdit* textEdit() const { return m_text; }
    // The help as an HTML document.
    static QString HelpHtml();

private:
    QTextEdit* m_text = nullptr;
};
