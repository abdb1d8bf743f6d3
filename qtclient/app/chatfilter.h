// ChatFilter: whether a chat line must be withheld because its sender's name
// or its text holds one of the user's filter words (filter_word items, kept
// trimmed and lower-cased by the words dialog), and the announcement of every
// withheld line, which the words dialog lists.
#pragma once

#include <QObject>
#include <QString>

class ChatFilter : public QObject {
    Q_OBJECT
public:
    // Sets the process-wide pointer.
    explicit ChatFilter(QObject* parent = nullptr);
    ~ChatFilter() override;
    // The one filter, made at the first call when the client has not made it.
    static ChatFilter* Instance();

    // True when the lower-cased text contains any filter word (substring).
    static bool IsFiltered(const QString& text);
    // Emits ChatFiltered with the line unchanged.
    void NotifyFiltered(const QString& line);

signals:
    void ChatFiltered(QString i_line);

private:
    static ChatFilter* s_instance;
};
