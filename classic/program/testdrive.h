#pragma once

// The program's test hook, on only when MARLPINE_TEST_DRIVE is set (to
// "hold": the first message box is held open as by the hold verb): message
// boxes are written to stdout and answered (OK, or Yes unless told
// otherwise) instead of shown; dialogs are shown and reported, and a
// command fills them in; the status bar's texts are reported as they
// change. Commands come one per line on stdin and run on the window
// thread, inside modal loops too. Every command acts through a window (a
// menu, a popup, a button, a dialog's fields), never on a manager: the
// program under test is the one a person uses.
//
// Reports: ready | box <text> | dialog <object name> | status <text>
//          | views <title>|<title>... | row <text>|<text>... | error <line>
//          | room <room> <line>|<line>... | members <room> <user>|<user>...
//          | chat <user> <line>|<line>... | shot saved|failed | grab saved|failed
//          | menu <object name> (a popup shown for real, no choice made for it)
// Commands: fill <dialog> <user> <password> | menu <id> | tray <id>
//          | reconnect | views | row | focus <view title> | answer yes|no
//          | click <button text> | adduser | note <user> <text> | users
//          | userinfo <user> | quit
//          | join <room> | say <room> <hex text> | room <room>
//          | pm <user> <hex text> | chat <user> | shot <picture file>
//          | messageall <hex text> | dblclick <user> | chatwindow <user>
//          | grab <window object name> <picture file>
//          | type <window> <field> <hex text> | press <window> <button>
//          | later <seconds> | frame [<width> <height>] | hold | release
//          | tick <seconds> | roommenu <room> [<hex item text>]
//          | realboxes | boxes | webpage
// type and press use a field or a button of a shown window, both found by
// their object names; later moves the test clock on (as the time between
// automatic logins and between wish searches sees it) and runs the wish
// list's timer. note, userinfo, pm and browse choose the item of the user
// popup; join creates the room in the room list's "Create Room" dialog;
// messageall chooses "Message All Downloading Users" in the transfers
// window's upload list and sends the text from the window it opens;
// dblclick double-clicks the user's row in the user list bar.
// hold keeps the next message box open, its loop running as a shown box's
// does, until release answers it.
// realboxes shows every message box from then on for real, as a person sees
// it, until the person (or quit, or the end of the session) closes it; each
// is still reported as it opens (box <text>). Answers: realboxes on
// boxes reports the message boxes shown now, in no particular order:
//          boxes <count> <text>|<text>...
// roommenu <room> [<hex item text>] right-clicks the room window's chat
// text: with an item text, the item of the menu is chosen as a person
// chooses it; without, the menu is shown and stays open (reported as
// "menu <object name>") until it closes. Answers, once the click has been
// dealt with: roommenu <room> done
// tick moves the program's own clock on, as if that much time had passed
// for everything it times (time limits, retries, speeds), and answers:
//          tick <seconds>
// chatwindow answers: chatwindow <user> open|none
// frame resizes the main window as a drag of its border does, and answers:
//          frame <width> <height> <side the user list bar is docked on>
// A user info window opened by userinfo reports, once its answer is in:
//          userinfo <user> description <text>|queue <text>|button <text>|picture <w>x<h or none>
// The user list bar's rows are reported as they are shown and whenever a
// listed user's status changes:
//          user <name> <online|away|offline> icon <online|away|offline|?> tip <note>
// webpage reports the Web window's page as its widgets show it: the
// embedded engine's address and the title of the page it holds, or the
// address the plain page shows in its place:
//          webpage engine <address> <title> | webpage address <text>
// The engine's page of the Web window opened at the start reports each load
// as it ends:
//          webpage loaded ok|failed <title>
// The transfer verbs and reports: testdrivetransfers.h.
// The file windows' verbs and reports: testdrivefiles.h.

#include "classic/core/weakref.h"
#include "classic/network/userstatusmanager.h"
#include "classic/platform/modal.h"
#include "classic/program/testdrivefiles.h"
#include "classic/program/testdrivetransfers.h"
#include "classic/social/userinfomanager.h"

#include <QObject>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>

class CMainFrame;
class QEventLoop;

class TestDrive : public QObject, public Weakable, public ui::ModalDriver {
public:
    TestDrive();
    ~TestDrive() override;

    // Starts reading stdin; the frame exists from now on.
    void Start(CMainFrame *frame);

    bool AnswerBox(ui::BoxKind kind, const QString &text) override;
    bool ShowsBox(ui::BoxKind kind, const QString &text) override;
    int AnswerDialog(QDialog *dialog) override;
    int AnswerMenu(QMenu *menu) override;

    static void Say(const QString &line);
    // The next popup menu is answered with its item of this text, as if
    // the user chose it.
    static void ChooseInNextMenu(const QString &itemText);
    // Forgets a choice no menu took; true when there was one.
    static bool DropMenuChoice();
    // Chooses the command of the user popup for the user, as a person does
    // with the menu shown for a user name.
    void UserCommand(const std::string &user, int command);
    // Answers the next modal dialog of the object name with the filler
    // (its result code), instead of showing it.
    void AnswerNext(const QString &dialog, std::function<int(QDialog *)> filler);
    // The tick the frame's reconnect spacing uses: the system's plus what
    // the test has moved it on by.
    static uint32_t Clock();

    void OnUserStatus(std::string user, UserStatus status);
    void OnUserInfoDone(uint32_t id, RCPtr<UserInfo> info);

private:
    void Command(const QString &line);
    void ReportUser(const std::string &user);

    CMainFrame *m_frame = nullptr;
    std::map<uint32_t, QWidget *> m_infoWindows;
    std::deque<bool> m_answers;
    bool m_holdNextBox = false;
    bool m_realBoxes = false;
    QEventLoop *m_heldBox = nullptr;
    // The answers to the next tracked menus: the command chosen.
    std::deque<std::function<int(QMenu *)>> m_menuAnswers;
    std::map<QString, std::deque<std::function<int(QDialog *)>>> m_dialogAnswers;
    TestDriveTransfers m_transfers;
    TestDriveFiles m_files;
};
