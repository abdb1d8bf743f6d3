#pragma once

// Message boxes, modal dialogs and tracked menus of the window layer. Every
// one of them goes through one place, so that a test (or the program's own
// test hook) can read the texts and answer instead of a person: with a
// modal driver set, nothing modal is shown at all.

#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <string>
#include <vector>

class QDialog;
class QMenu;
class QPoint;
class QWidget;

namespace ui {

enum class BoxKind { Ok, YesNo, Info };

class ModalDriver {
public:
    virtual ~ModalDriver() = default;
    // A message box with its text: true for Yes (always true for OK boxes).
    virtual bool AnswerBox(BoxKind kind, const QString &text) = 0;
    // Whether the box is shown for real instead (AnswerBox is then not
    // asked).
    virtual bool ShowsBox(BoxKind, const QString &) { return false; }
    // A modal dialog, found by its object name: fill it in and return the
    // dialog's result code, or -1 to show it for real.
    virtual int AnswerDialog(QDialog *dialog) = 0;
    // A tracked menu: the command id chosen (0 for none), or -1 to show it.
    virtual int AnswerMenu(QMenu *menu) = 0;
};

// Not owned; null shows everything for real.
void SetModalDriver(ModalDriver *driver);
ModalDriver *GetModalDriver();

// The caption of every message box.
QString AppTitle();

// Each loop below belongs to a window (see ModalScope): a box to its
// owner, a dialog to itself and the windows that hold it, a menu to its
// parent or to the owner given. A deletion of that window while the loop
// runs waits until the loop has returned, and ends the loop as if it was
// cancelled: an OK box, No, Rejected, no item. The same answer comes
// without a loop when the window is already on its way out.

// Texts are shown as plain text whatever they contain. name: the OK box's
// object name, by which its owner finds it while it is open.
void MsgOk(const QString &text, QWidget *owner = nullptr, const QString &name = QString());
bool MsgYesNo(const QString &text, QWidget *owner = nullptr);
void MsgInfo(const QString &text, QWidget *owner = nullptr);

// Runs the dialog modally (or lets the driver answer): its result code.
int ExecDialog(QDialog *dialog);
// Tracks the menu at a screen point: the command id (an action's data) of
// the chosen item, 0 when none was chosen. owner: the window the menu is
// for, when that is not the menu's parent (a menu without one).
int TrackMenu(QMenu *menu, const QPoint &screenPoint, QWidget *owner = nullptr);

// Ends the loops of the open popups and modal windows, innermost first: each
// returns to its caller as if the user had cancelled it.
void CloseModalWindows();

// A driver for tests: records every box text and answers boxes from a
// queue (Yes when it runs dry), dialogs and menus from queues of their own
// (cancel and "nothing chosen" when those run dry).
class RecordingDriver : public ModalDriver {
public:
    bool AnswerBox(BoxKind kind, const QString &text) override;
    int AnswerDialog(QDialog *dialog) override;
    int AnswerMenu(QMenu *menu) override;

    std::vector<std::string> boxes;
    std::vector<std::string> dialogs;
    std::deque<bool> boxAnswers;
    std::deque<int> dialogResults;
    std::deque<int> menuChoices;
    // Called with each dialog before its result is taken.
    std::vector<std::function<void(QDialog *)>> dialogFillers;
    // Called with each box before it is answered: the work its loop serves
    // while the user reads it (a server message that closes a window, say).
    std::function<void(const QString &)> whileBoxOpen;
};

// For tests of loops that should end by themselves: once the time is up it
// ends every open loop as if cancelled and says so, so that a loop left open
// fails its test instead of hanging it.
class LoopRescue {
public:
    explicit LoopRescue(int ms = 20000);
    bool Rescued() const { return m_rescued; }

private:
    QTimer m_timer;
    bool m_rescued = false;
};

} // namespace ui
