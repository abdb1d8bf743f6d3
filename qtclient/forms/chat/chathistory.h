// ChatHistory: a room tab's chat view as a bounded history of lines.
// Lines are queued and shown together once per frame, so a room that says
// more than a view can draw costs one change of the document per frame, not
// one per line. The history keeps the length of each line's HTML as the view
// writes it out, so the bound on the document's HTML is kept without writing
// the document out, and the oldest lines go by removing them from the front:
// neither an append nor a cut lays out or parses again what stays. A line is
// one paragraph of the view as the renderer makes it; should its HTML make
// several, the history counts the paragraphs it made and cuts it whole.
#pragma once

#include <QFont>
#include <QString>
#include <QTextDocument>
#include <QTimer>

#include <deque>

class QTextBrowser;

class ChatHistory {
public:
    // At most about one frame of a screen refreshed sixty times a second.
    static constexpr int kFrameMs = 16;

    explicit ChatHistory(QTextBrowser* view);

    // Queues the line (HTML) for the next frame. When the history is over
    // the bound, the oldest lines go first, shown or still queued.
    void Append(const QString& html);
    // Shows what is queued in one change of the document: the lines that
    // were cut go from the front, the queued ones are added at the end.
    // Run by the frame timer.
    void ShowPending();

    bool HasPending() const { return !m_pending.empty() || m_cutShown > 0; }
    // The length of the view's document as HTML once what is queued is shown.
    qint64 HtmlSize();
    // The lines the view will hold.
    int LineCount() const { return int(m_shown.size() - size_t(m_cutShown) + m_pending.size()); }

private:
    struct Pending {
        QString html;
        int length;
    };
    struct Shown {
        int length;
        // The paragraphs of the view's document that the line made.
        int blocks;
    };
    // The length of the line's HTML in a document of the view's.
    int Measure(const QString& html);
    // The document's HTML around its paragraphs, and of the paragraph of an
    // empty document, for the view's current default font.
    void MeasureFrame();
    void Cut();

    QTextBrowser* m_view;
    QTextDocument m_scratch;
    QFont m_frameFont;
    int m_headerLength = 0;
    int m_frameLength = 0;
    int m_emptyLength = 0;
    // The view's lines, oldest first; the first m_cutShown of them go at the
    // next frame.
    std::deque<Shown> m_shown;
    int m_cutShown = 0;
    std::deque<Pending> m_pending;
    // The sum of the lengths of the lines that stay and are queued.
    qint64 m_paragraphs = 0;
    QTimer m_frame;
};
