#include "classic/platform/modal.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPoint>

namespace ui {

namespace {
ModalDriver *g_driver = nullptr;

int RunBox(QMessageBox::Icon icon, QMessageBox::StandardButtons buttons, const QString &text, QWidget *owner)
{
    QMessageBox box(icon, AppTitle(), text, buttons, owner);
    box.setTextFormat(Qt::PlainText);
    return box.exec();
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

void MsgOk(const QString &text, QWidget *owner)
{
    if (g_driver) {
        g_driver->AnswerBox(BoxKind::Ok, text);
        return;
    }
    RunBox(QMessageBox::Warning, QMessageBox::Ok, text, owner);
}

bool MsgYesNo(const QString &text, QWidget *owner)
{
    if (g_driver)
        return g_driver->AnswerBox(BoxKind::YesNo, text);
    return RunBox(QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, text, owner) == QMessageBox::Yes;
}

void MsgInfo(const QString &text, QWidget *owner)
{
    if (g_driver) {
        g_driver->AnswerBox(BoxKind::Info, text);
        return;
    }
    RunBox(QMessageBox::Information, QMessageBox::Ok, text, owner);
}

int ExecDialog(QDialog *dialog)
{
    if (g_driver) {
        const int result = g_driver->AnswerDialog(dialog);
        if (result >= 0) {
            dialog->setResult(result);
            return result;
        }
    }
    return dialog->exec();
}

int TrackMenu(QMenu *menu, const QPoint &screenPoint)
{
    if (g_driver) {
        const int id = g_driver->AnswerMenu(menu);
        if (id >= 0)
            return id;
    }
    QAction *chosen = menu->exec(screenPoint);
    return chosen ? chosen->data().toInt() : 0;
}

bool RecordingDriver::AnswerBox(BoxKind kind, const QString &text)
{
    boxes.push_back(text.toStdString());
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

void CloseModalWindows()
{
    for (int i = 0; i < 64; ++i) {
        QWidget *open = QApplication::activePopupWidget();
        if (!open)
            open = QApplication::activeModalWidget();
        if (!open)
            break;
        open->close();
        if (open->isVisible())
            open->hide();
    }
}

} // namespace ui
