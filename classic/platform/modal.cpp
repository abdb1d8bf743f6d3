/*
 * Runs each message box, dialog and tracked menu inside a ModalScope, so that a deletion of a kept
 * window ends the loop and turns the result into the cancel answer: -1 from RunBox, Rejected, or
 * 0. When a driver is set in g_driver it is asked first, and a dialog or menu is shown for real
 * only when the driver returns a negative answer. RecordingDriver takes its answers from queues,
 * one entry per call. LoopRescue calls CloseModalWindows from a single-shot timer.
 */
#include "classic/platform/modal.h"

#include "classic/platform/modalscope.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPoint>

namespace ui {

namespace {
// Read at each call, so setting or clearing the driver takes effect at the next box, dialog or
// menu.
ModalDriver *g_driver = nullptr;

// A box's answer, or -1 when its owner went while it was open (or before).
int RunBox(QMessageBox::Icon icon, QMessageBox::StandardButtons buttons, BoxKind kind, const QString &text,
           QWidget *owner, const QString &name = QString())
{
    // The scope is made before the driver is asked, so whileBoxOpen work that deletes the owner
    // still turns the driver's answer into -1.
    ModalScope scope(owner, ModalScope::kLoop);
    if (scope.Cancelled())
        return -1;
    if (g_driver && !g_driver->ShowsBox(kind, text)) {
        const bool yes = g_driver->AnswerBox(kind, text);
        // An OK or Info box answered by the driver comes back as Yes, and its caller ignores it.
        return scope.Cancelled() ? -1 : yes ? QMessageBox::Yes : QMessageBox::No;
    }
    QMessageBox box(icon, AppTitle(), text, buttons, owner);
    box.setObjectName(name);
    box.setTextFormat(Qt::PlainText);
    // The box exists only now; from here on a held deletion rejects it and ends exec.
    scope.SetLoop(&box);
    const int answer = box.exec();
    return scope.Cancelled() ? -1 : answer;
}
} // namespace

void SetModalDriver(ModalDriver *driver)
{
    g_driver = driver;
}

ModalDriver *GetModalDriver()
{
    return g_driver;
}

QString AppTitle()
{
    return QStringLiteral("MarlPine");
}

void MsgOk(const QString &text, QWidget *owner, const QString &name)
{
    RunBox(QMessageBox::Warning, QMessageBox::Ok, BoxKind::Ok, text, owner, name);
}

bool MsgYesNo(const QString &text, QWidget *owner)
{
    return RunBox(QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, BoxKind::YesNo, text, owner) ==
           QMessageBox::Yes;
}

void MsgInfo(const QString &text, QWidget *owner)
{
    RunBox(QMessageBox::Information, QMessageBox::Ok, BoxKind::Info, text, owner);
}

int ExecDialog(QDialog *dialog)
{
    // The dialog is both owner and loop, so its own deletion or that of any window holding it
    // rejects it.
    ModalScope scope(dialog, ModalScope::kLoop, dialog);
    if (scope.Cancelled())
        return QDialog::Rejected;
    int result = -1;
    if (g_driver) {
        result = g_driver->AnswerDialog(dialog);
        // setResult lets later readers of result() see the driver's answer as if exec had returned
        // it.
        if (result >= 0)
            dialog->setResult(result);
    }
    if (result < 0)
        result = dialog->exec();
    return scope.Cancelled() ? QDialog::Rejected : result;
}

int TrackMenu(QMenu *menu, const QPoint &screenPoint, QWidget *owner)
{
    ModalScope scope(owner ? owner : menu->parentWidget(), ModalScope::kLoop, menu);
    if (scope.Cancelled())
        return 0;
    int id = -1;
    if (g_driver)
        id = g_driver->AnswerMenu(menu);
    if (id < 0) {
        QAction *chosen = menu->exec(screenPoint);
        // An action whose data holds no int reads as 0, the same as no choice.
        id = chosen ? chosen->data().toInt() : 0;
    }
    return scope.Cancelled() ? 0 : id;
}

bool RecordingDriver::AnswerBox(BoxKind kind, const QString &text)
{
    boxes.push_back(text.toStdString());
    if (whileBoxOpen)
        whileBoxOpen(text);
    // Only yes/no boxes take from boxAnswers: with the queue {false}, an OK box and then a yes/no
    // box get true and false.
    if (kind != BoxKind::YesNo)
        return true;
    if (boxAnswers.empty())
        return true;
    const bool answer = boxAnswers.front();
    boxAnswers.pop_front();
    return answer;
}

int RecordingDriver::AnswerDialog(QDialog *dialog)
{
    dialogs.push_back(dialog->objectName().toStdString());
    if (!dialogFillers.empty()) {
        auto fill = dialogFillers.front();
        dialogFillers.erase(dialogFillers.begin());
        fill(dialog);
    }
    // Rejected is not negative, so a dry queue still keeps ExecDialog from showing the dialog.
    if (dialogResults.empty())
        return QDialog::Rejected;
    const int result = dialogResults.front();
    dialogResults.pop_front();
    return result;
}

int RecordingDriver::AnswerMenu(QMenu *)
{
    if (menuChoices.empty())
        return 0;
    const int id = menuChoices.front();
    menuChoices.pop_front();
    return id;
}

LoopRescue::LoopRescue(int ms)
{
    m_timer.setSingleShot(true);
    // The timer is a member, so it is destroyed with the object and the lambda's this cannot
    // outlive it.
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        m_rescued = true;
        CloseModalWindows();
    });
    m_timer.start(ms);
}

void CloseModalWindows()
{
    // Each pass takes the innermost window, a popup before a modal one; 64 bounds the passes.
    for (int i = 0; i < 64; ++i) {
        QWidget *open = QApplication::activePopupWidget();
        if (!open)
            open = QApplication::activeModalWidget();
        if (!open)
            break;
        open->close();
        // A closeEvent may refuse close(); hiding still ends the window's loop.
        if (open->isVisible())
            open->hide();
    }
}

} // namespace ui
