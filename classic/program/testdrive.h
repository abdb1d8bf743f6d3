#pragma once

// The program's test hook, on only when MARLPINE_TEST_DRIVE is set: message
// boxes are written to stdout and answered (OK, or Yes unless told
// otherwise) instead of shown; dialogs are shown and reported, and a
// command fills them in; the status bar's texts are reported as they
// change. Commands come one per line on stdin and run on the window
// thread, inside modal loops too.
//
// Reports: ready | box <text> | dialog <object name> | status <text>
//          | views <title>|<title>... | row <text>|<text>... | error <line>
//          | room <room> <line>|<line>... | members <room> <user>|<user>...
//          | chat <user> <line>|<line>... | shot saved|failed
// Commands: fill <dialog> <user> <password> | menu <id> | tray <id>
//          | reconnect | views | row | focus <view title> | answer yes|no
//          | click <button text> | quit
//          | join <room> | say <room> <hex text> | room <room>
//          | pm <user> <hex text> | chat <user> | shot <picture file>

#include "classic/platform/modal.h"

#include <QObject>

#include <cstdint>
#include <deque>
#include <string>

class CMainFrame;

class TestDrive : public QObject, public ui::ModalDriver
{
public:
    TestDrive();
    ~TestDrive() override;

    // Starts reading stdin; the frame exists from now on.
    void Start(CMainFrame *frame);

    bool AnswerBox(ui::BoxKind kind, const QString &text) override;
    int AnswerDialog(QDialog *dialog) override;
    int AnswerMenu(QMenu *menu) override;

    static void Say(const QString &line);
    // The tick the frame's reconnect spacing uses: the system's plus what
    // the test has moved it on by.
    static uint32_t Clock();

private:
    void Command(const QString &line);

    CMainFrame *m_frame = nullptr;
    std::deque<bool> m_answers;
};
