// TextBrowser: a text browser that stays scrolled to its end when resized,
// so a conversation never hides its newest lines.
#pragma once

#include <QTextBrowser>

class TextBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit TextBrowser(QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;
};
