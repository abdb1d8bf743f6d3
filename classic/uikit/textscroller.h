#pragma once

// The ticker strip: one line of green text on black moving from right to
// left in steps, taking a newly set text only once the current one has
// left the strip.

#include "classic/core/weakref.h"

#include <QWidget>

class CTextScroller : public QWidget, public Weakable {
public:
    static constexpr uint32_t kTickMs = 5000;
    static constexpr int kStep = 300;

    explicit CTextScroller(QWidget *parent = nullptr);

    void SetText(const QString &text);
    void OnTick();

    int Position() const { return m_position; }
    QString ShownText() const { return m_shown; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_position = 0;
    QString m_shown;
    int m_stripWidth = 0;
    QString m_next;
    int m_shownWidth = 0;
    int m_nextWidth = 0;
};
