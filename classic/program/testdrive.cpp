/*
 * Drives the client from a test script. Lines read from standard input on a detached thread are
 * queued onto the Qt main thread and dispatched by Command, and every observation goes back
 * through Say as one flushed line on standard output. Modal boxes, dialogs and popup menus are
 * answered from queues the script fills in advance (m_answers, m_dialogAnswers, m_menuAnswers,
 * g_menuChoice), or else they are reported and left to show. Time moves in two ways: g_clockOffset
 * shifts only the Clock function handed to the main frame and the wish list, while the tick verb
 * installs MovedClock so that plat::TickCount itself jumps. Start, called with the main frame,
 * begins the reading.
 */
#include "classic/program/testdrive.h"

#include "classic/platform/tick.h"
#include "classic/sharing/wishlistmanager.h"
#include "classic/shell/browserview.h"
#include "classic/shell/commandbar.h"
#include "classic/shell/mainframe.h"
#include "classic/shell/viewsbar.h"
#include "classic/uikit/formviewbase.h"
#include "classic/uikit/picturewindow.h"
#include "classic/uikit/resources.h"
#include "classic/uikit/textctrl.h"
#include "classic/views/chatroomview.h"
#include "classic/views/downloadbanlistdialog.h"
#include "classic/views/privatechatview.h"
#include "classic/views/recommendview.h"
#include "classic/views/roomlistctrl.h"
#include "classic/views/transfersview.h"
#include "classic/views/userinfowindow.h"
#include "classic/views/userlistbar.h"
#include "classic/views/userlistctrl.h"
#include "classic/views/usermenu.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDockWidget>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#ifdef MARLPINE_HAVE_WEBENGINE
#include <QWebEngineView>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

namespace {
// Only TestDrive::Clock adds this to plat::TickCount; the later and reconnect verbs raise it so
// that code reading that clock sees time pass while TickCount itself stays untouched.
std::atomic<uint32_t> g_clockOffset{0};

// The system's clock, moved on by the tick verb.
class MovedClock : public plat::TickClock {
public:
    // The offset starts as the gap between the current tick source and steady_clock, so Now()
    // carries on from the tick value at install time at the steady clock's pace; Advance adds to
    // it, and unsigned wrap keeps the sum right.
    MovedClock() : m_offset(plat::TickCount() - SteadyMs()) {}
    uint32_t Now() override { return SteadyMs() + m_offset.load(std::memory_order_acquire); }
    void Advance(uint32_t ms) { m_offset.fetch_add(ms, std::memory_order_acq_rel); }

private:
    static uint32_t SteadyMs()
    {
        return static_cast<uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
    }
    std::atomic<uint32_t> m_offset;
};

// Installed at the first tick verb; lives as long as the process, which
// reads the clock until its last thread ends.
MovedClock *g_movedClock = nullptr;
// The item the next popup menu is answered with; empty: shown for real.
QString g_menuChoice;

// Scans the MDI sub-windows in order and returns the first chat room view whose room name matches,
// or nullptr.
CChatroomView *FindRoomView(CMainFrame *frame, const std::string &room)
{
    for (QMdiSubWindow *window : frame->Mdi()->subWindowList()) {
        auto *view = dynamic_cast<CChatroomView *>(window->widget());
        if (view && view->GetRoom() == room)
            return view;
    }
    return nullptr;
}

// The hex text is decoded to bytes and read as UTF-8, so one script word can carry spaces and any
// characters; a Return key press then submits the line as a person would.
void TypeLine(QLineEdit *input, const QByteArray &hex)
{
    input->setText(QString::fromUtf8(QByteArray::fromHex(hex)));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(input, &enter);
}

// A child of a shown window, both found by their object names.
template <typename T>
T *FindInWindow(const QString &window, const QString &child)
{
    // A window name may match a top-level window or a widget inside one. The top-level window goes
    // first so that it wins over a descendant with the same name, and the first visible candidate
    // that holds the named child is returned.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible())
            continue;
        // A window of its own, or a view inside the main window.
        QList<QWidget *> windows = widget->findChildren<QWidget *>(window);
        if (widget->objectName() == window)
            windows.prepend(widget);
        for (QWidget *candidate : windows) {
            if (!candidate->isVisible())
                continue;
            if (T *found = candidate->findChild<T *>(child))
                return found;
        }
    }
    return nullptr;
}

// The user's private chat window inside the main window.
CPrivateChatView *FindChatView(CMainFrame *frame, const std::string &user)
{
    for (QMdiSubWindow *window : frame->Mdi()->subWindowList()) {
        auto *view = dynamic_cast<CPrivateChatView *>(window->widget());
        if (view && view->GetUser() == user)
            return view;
    }
    return nullptr;
}

// The newest shown top-level window of the class and title.
template <typename T>
T *FindShown(const QString &title)
{
    // Later matches overwrite earlier ones, so the last visible match in topLevelWidgets order is
    // the one returned.
    T *found = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *window = dynamic_cast<T *>(widget);
        if (window && window->isVisible() && window->windowTitle() == title)
            found = window;
    }
    return found;
}

// A trailing newline is chopped first so the result has no empty last field; for example, "a\nb\n"
// becomes "a|b".
QString Joined(const CTextCtrl *text)
{
    QString all = text->Text();
    if (all.endsWith(QLatin1Char('\n')))
        all.chop(1);
    return all.split(QLatin1Char('\n')).join(QLatin1Char('|'));
}
} // namespace

TestDrive::TestDrive()
{
    const char *mode = std::getenv("MARLPINE_TEST_DRIVE");
    // Only the exact value hold makes the first AnswerBox run a nested loop; any other value
    // drives without holding.
    m_holdNextBox = mode && std::strcmp(mode, "hold") == 0;
}
TestDrive::~TestDrive() = default;

uint32_t TestDrive::Clock()
{
    // Script time is the real tick plus whatever later and reconnect have added; only code handed
    // this function sees the offset.
    return plat::TickCount() + g_clockOffset.load();
}

void TestDrive::Say(const QString &line)
{
    QString flat = line;
    // Newlines are escaped so that each report stays on one output line, and the flush lets the
    // reading script see the line at once.
    flat.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    const QByteArray bytes = flat.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void TestDrive::Start(CMainFrame *frame)
{
    m_frame = frame;
    frame->onStatusText = [](const QString &text) { Say(QStringLiteral("status ") + text); };
    m_transfers.Start(frame, this);
    QPointer<TestDrive> self(this);
    // The reader lives as long as the process: stdin ends only with it.
    std::thread([self] {
        std::string line;
        while (std::getline(std::cin, line)) {
            const QString text = QString::fromStdString(line);
            // Each line is queued to the application's thread instead of running here, so Command
            // always runs on the GUI thread, and only after Start has returned, including
            // m_files.Start below; the QPointer drops lines that arrive after the driver is gone.
            QMetaObject::invokeMethod(
                qApp,
                [self, text] {
                    if (self)
                        self->Command(text);
                },
                Qt::QueuedConnection);
        }
    }).detach();
    if (UserStatusManager *statuses = UserStatusManager::GetInstance())
        statuses->AnyUserStatusChanged.Connect(this, &TestDrive::OnUserStatus);
    m_files.Start(frame, this);
    // The wish list reads its time through Clock, so the later verb moves it forward.
    if (WishListManager *wishes = WishListManager::GetInstance())
        wishes->SetClock(&TestDrive::Clock);
#ifdef MARLPINE_HAVE_WEBENGINE
    CBrowserView *web = CBrowserView::GetInstance();
    if (auto *engine = web ? web->findChild<QWebEngineView *>(QStringLiteral("webPage")) : nullptr) {
        connect(engine, &QWebEngineView::loadFinished, this, [engine](bool ok) {
            Say(QStringLiteral("webpage loaded %1 %2")
                    .arg(ok ? QStringLiteral("ok") : QStringLiteral("failed"), engine->title()));
        });
    }
#endif
    Say(QStringLiteral("ready"));
}

void TestDrive::OnUserStatus(std::string user, UserStatus)
{
    // Reported once the list has followed the change.
    QPointer<TestDrive> self(this);
    // The queued call runs after the current signal dispatch has finished; the QPointer guard
    // skips the report if the driver was destroyed in the meantime.
    QMetaObject::invokeMethod(
        qApp,
        [self, user] {
            if (self)
                self->ReportUser(user);
        },
        Qt::QueuedConnection);
}

void TestDrive::OnUserInfoDone(uint32_t id, RCPtr<UserInfo>)
{
    // Only requests the userinfo verb registered are answered, and the entry is erased so that
    // each request is reported once.
    auto found = m_infoWindows.find(id);
    if (found == m_infoWindows.end())
        return;
    QPointer<QWidget> window(found->second);
    m_infoWindows.erase(found);
    // Read once the window has taken the answer.
    QMetaObject::invokeMethod(
        qApp,
        [window] {
            // The guarded pointer is null if the window closed before the queued call ran, and
            // then nothing is reported.
            auto *info = qobject_cast<QDialog *>(window.data());
            if (!info)
                return;
            auto text = [info](const char *name) {
                auto *edit = info->findChild<QPlainTextEdit *>(QLatin1String(name));
                return edit ? edit->toPlainText() : QString();
            };
            auto *button = info->findChild<QPushButton *>(QStringLiteral("pictureButton"));
            // The picture window is looked for among the dialog's children after the click; when
            // none is found, the size reads none.
            button->click();
            auto *picture = dynamic_cast<CPictureWindow *>(info->findChild<QWidget *>(QStringLiteral("PictureWindow")));
            const QString size =
                picture
                    ? QStringLiteral("%1x%2").arg(picture->PictureSize().width()).arg(picture->PictureSize().height())
                    : QStringLiteral("none");
            if (const char *path = std::getenv("MARLPINE_SCREENSHOT_USERINFO")) {
                // The window, and beside it the picture window its button
                // opened, as on a desktop.
                const QPixmap shown = info->grab();
                const QPixmap opened = picture ? picture->grab() : QPixmap();
                // The composite puts the dialog on the left, a 16-pixel gap, then the picture
                // window, at the taller of the two heights; for example, 300x200 and 100x250 give
                // a 416x250 canvas on a solid fill.
                const int gap = opened.isNull() ? 0 : 16;
                QPixmap canvas(shown.width() + gap + opened.width(), std::max(shown.height(), opened.height()));
                canvas.fill(QColor(58, 110, 165));
                QPainter painter(&canvas);
                painter.drawPixmap(0, 0, shown);
                if (!opened.isNull())
                    painter.drawPixmap(shown.width() + gap, 0, opened);
                painter.end();
                canvas.save(QString::fromLocal8Bit(path));
            }
            // Cutting the title after "User Info: " leaves only the user name; the fields are
            // joined with | and a missing text box reads as empty.
            Say(QStringLiteral("userinfo %1 description %2|queue %3|button %4|picture %5")
                    .arg(info->windowTitle().mid(int(qstrlen("User Info: "))), text("descriptionBox"),
                         text("queueInfoBox"), button->text(), size));
        },
        Qt::QueuedConnection);
}

void TestDrive::ReportUser(const std::string &user)
{
    CUserListBar *bar = CUserListBar::GetInstance();
    // A user who is not in the list bar, or a missing bar, produces no report.
    const int row = bar ? bar->List()->FindRow(user) : -1;
    if (row < 0)
        return;
    QTreeWidgetItem *item = bar->List()->topLevelItem(row);
    auto word = [](int status) {
        return status == US_ONLINE ? QStringLiteral("online")
               : status == US_AWAY ? QStringLiteral("away")
                                   : QStringLiteral("offline");
    };
    // Which of the three pictures the row really shows.
    const QImage shown = item->icon(CUserListCtrl::kStatusColumn).pixmap(16, 16).toImage();
    QString icon = QStringLiteral("?");
    // The row's icon is compared pixel for pixel at 16x16 with each status bitmap. The last equal
    // one names it, and ? remains when none matches, so this checks the drawn picture apart from
    // the status stored in the row.
    for (int status : {US_ONLINE, US_AWAY, US_OFFLINE}) {
        const int id = CUserListCtrl::StatusBitmap(static_cast<UserStatus>(status));
        if (QIcon(res::Bitmap(id)).pixmap(16, 16).toImage() == shown)
            icon = word(status);
    }
    // The status held in the row's status role is printed beside the icon that was found, so a
    // mismatch between data and picture shows in the output, and the row's note appears as tip.
    Say(QStringLiteral("user %1 %2 icon %3 tip %4")
            .arg(QString::fromStdString(user), word(item->data(0, CUserListCtrl::kStatusRole).toInt()), icon,
                 bar->List()->NoteForRow(row)));
}

void TestDrive::UserCommand(const std::string &user, int command)
{
    CUserContextMenu *menu = CUserContextMenu::GetInstance();
    if (!menu) {
        Say(QStringLiteral("error no user menu"));
        return;
    }
    // AnswerMenu takes menu answers in order, so this one is meant for the popup that ShowForUser
    // opens next, and it picks the command id without showing the menu.
    m_menuAnswers.push_back([command](QMenu *) { return command; });
    menu->ShowForUser(0, 0, user, nullptr);
}

void TestDrive::AnswerNext(const QString &dialog, std::function<int(QDialog *)> filler)
{
    // Answers for one dialog name are kept in order; each showing of that dialog takes the front
    // one in AnswerDialog.
    m_dialogAnswers[dialog].push_back(std::move(filler));
}

bool TestDrive::AnswerBox(ui::BoxKind kind, const QString &text)
{
    Say(QStringLiteral("box ") + text);
    // The flag is cleared before the loop runs, so a box opened from inside the nested loop is not
    // held again; the release verb quits the loop through m_heldBox.
    if (m_holdNextBox) {
        // Open as a shown box is: its loop runs the program's posted work
        // until the test answers it.
        m_holdNextBox = false;
        QEventLoop loop;
        m_heldBox = &loop;
        loop.exec();
        m_heldBox = nullptr;
    }
    // Boxes other than yes/no, and yes/no boxes with no queued answer, are answered true.
    if (kind != ui::BoxKind::YesNo || m_answers.empty())
        return true;
    const bool answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

bool TestDrive::ShowsBox(ui::BoxKind, const QString &text)
{
    // Returns false until the realboxes verb sets m_realBoxes; from then on the box text is
    // reported and true is returned.
    if (!m_realBoxes)
        return false;
    Say(QStringLiteral("box ") + text);
    return true;
}

int TestDrive::AnswerDialog(QDialog *dialog)
{
    // The disclaimer is accepted: a test run stands for a person who has.
    if (dialog->objectName() == QLatin1String("disclaimerDialog")) {
        Say(QStringLiteral("dialog disclaimerDialog"));
        return QDialog::Accepted;
    }
    Say(QStringLiteral("dialog ") + dialog->objectName());
    // Queued fillers are used in order, one per showing, and the filler's return value becomes the
    // dialog's result.
    auto answers = m_dialogAnswers.find(dialog->objectName());
    if (answers != m_dialogAnswers.end() && !answers->second.empty()) {
        const std::function<int(QDialog *)> filler = std::move(answers->second.front());
        answers->second.pop_front();
        return filler(dialog);
    }
    return -1; // shown for real; "fill" answers it
}

void TestDrive::ChooseInNextMenu(const QString &itemText)
{
    g_menuChoice = itemText;
}

bool TestDrive::DropMenuChoice()
{
    // Reports whether a choice set by ChooseInNextMenu was still unused, and discards it either
    // way so that it cannot answer a later menu.
    const bool pending = !g_menuChoice.isEmpty();
    g_menuChoice.clear();
    return pending;
}

int TestDrive::AnswerMenu(QMenu *menu)
{
    // A named choice from roommenu takes precedence over queued command answers; with neither, the
    // menu is reported and -1 is returned, as in AnswerDialog.
    if (g_menuChoice.isEmpty()) {
        if (m_menuAnswers.empty()) {
            Say(QStringLiteral("menu ") + menu->objectName());
            return -1;
        }
        const std::function<int(QMenu *)> answer = std::move(m_menuAnswers.front());
        m_menuAnswers.pop_front();
        return answer(menu);
    }
    // The choice is cleared before matching, so a missing item uses it up too. Only enabled,
    // non-separator actions whose text is exactly equal, & markers included, can match, and the
    // answer is the id stored in the action's data.
    const QString wanted = g_menuChoice;
    g_menuChoice.clear();
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator() && action->isEnabled() && action->text() == wanted)
            return action->data().toInt();
    }
    Say(QStringLiteral("error no menu item ") + wanted);
    return 0;
}

void TestDrive::Command(const QString &line)
{
    // Words are split on spaces with empty ones dropped, so free text with spaces has to arrive
    // hex-encoded or, for note, is taken from the raw line.
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return;
    const QString verb = words[0];
    // fill <dialog> <user> <password> puts the user into whichever user field exists and the
    // password into both password fields, then accepts the first visible dialog with that object
    // name.
    if (verb == QLatin1String("fill") && words.size() == 4) {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QDialog *>(widget);
            if (!dialog || !dialog->isVisible() || dialog->objectName() != words[1])
                continue;
            for (const char *name : {"userName", "userEdit"})
                if (auto *edit = dialog->findChild<QLineEdit *>(QLatin1String(name)))
                    edit->setText(words[2]);
            for (const char *name : {"password", "verifyPassword"})
                if (auto *edit = dialog->findChild<QLineEdit *>(QLatin1String(name)))
                    edit->setText(words[3]);
            dialog->accept();
            return;
        }
        Say(QStringLiteral("error no dialog ") + words[1]);
    } else if (verb == QLatin1String("menu") && words.size() == 2 && m_frame) {
        // menu <id> runs a main-frame command id as if its menu item had been chosen.
        m_frame->RouteCommand(words[1].toInt());
    } else if (verb == QLatin1String("frame") && (words.size() == 1 || words.size() == 3) && m_frame) {
        // The main window's size as the user drags it, and where the user
        // list bar is docked: "frame <width> <height> <left|right|...>".
        if (words.size() == 3)
            m_frame->resize(words[1].toInt(), words[2].toInt());
        // The dock side is read after the optional resize, so the script sees where the user list
        // bar ended up.
        QDockWidget *users = m_frame->DockBar(CMainFrame::kUserListBar);
        const Qt::DockWidgetArea area = users ? m_frame->dockWidgetArea(users) : Qt::NoDockWidgetArea;
        const char *side = area == Qt::LeftDockWidgetArea     ? "left"
                           : area == Qt::RightDockWidgetArea  ? "right"
                           : area == Qt::TopDockWidgetArea    ? "top"
                           : area == Qt::BottomDockWidgetArea ? "bottom"
                                                              : "none";
        Say(QStringLiteral("frame %1 %2 %3").arg(m_frame->width()).arg(m_frame->height()).arg(QLatin1String(side)));
    } else if (verb == QLatin1String("tray") && words.size() == 2 && m_frame) {
        m_frame->OnTrayCommand(words[1].toInt());
    } else if (verb == QLatin1String("reconnect") && m_frame) {
        // As if the five minutes between automatic logins had passed.
        g_clockOffset += CMainFrame::kReconnectSpacingMs;
        m_frame->Reconnect();
    } else if (verb == QLatin1String("views") && CViewsBar::s_instance) {
        Say(QStringLiteral("views ") + CViewsBar::s_instance->TabTitles().join(QLatin1Char('|')));
    } else if (verb == QLatin1String("row") && CCommandDialog::GetInstance()) {
        QStringList texts;
        for (const std::string &text : CCommandDialog::GetInstance()->RowTexts())
            texts << QString::fromStdString(text);
        Say(QStringLiteral("row ") + texts.join(QLatin1Char('|')));
    } else if (verb == QLatin1String("adduser") && CUserListBar::GetInstance()) {
        CUserListBar::GetInstance()->PromptAddUser();
    } else if (verb == QLatin1String("note") && words.size() >= 3) {
        // The popup's "User Notes" window: the text typed, then OK.
        const std::string user = words[1].toStdString();
        // UserCommand opens the notes window through the popup, and FindShown then takes the last
        // visible window whose title names the user.
        UserCommand(user, CUserContextMenu::ID_USER_NOTES);
        auto *notes = FindShown<QDialog>(QStringLiteral("Notes for user ") + words[1]);
        auto *text = notes ? notes->findChild<QPlainTextEdit *>(QStringLiteral("noteText")) : nullptr;
        if (!text) {
            Say(QStringLiteral("error no notes window ") + words[1]);
            return;
        }
        // Taking everything from field 2 of the raw line keeps the spaces of the note, which the
        // split words would lose.
        text->setPlainText(line.section(QLatin1Char(' '), 2));
        notes->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
        // ReportUser prints the row's note as tip, which shows whether the note was saved.
        ReportUser(user);
    } else if (verb == QLatin1String("usermenu") && words.size() == 3) {
        // One command of the user popup for the user, as chosen there.
        UserCommand(words[1].toStdString(), words[2].toInt());
        Say(QStringLiteral("usermenu done"));
    } else if (verb == QLatin1String("figures") && words.size() == 2 && m_frame) {
        // The room window's members with the files and K/sec they show.
        CChatroomView *view = FindRoomView(m_frame, words[1].toStdString());
        QStringList rows;
        // A missing room gives an empty list after the room name rather than an error; each row
        // reads user:files:speed.
        for (int i = 0; view && i < view->MemberList()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *row = view->MemberList()->topLevelItem(i);
            rows << row->text(CUserListCtrl::kUserColumn) + QLatin1Char(':') + row->text(CUserListCtrl::kFilesColumn) +
                        QLatin1Char(':') + row->text(CUserListCtrl::kSpeedColumn);
        }
        Say(QStringLiteral("figures ") + words[1] + QLatin1Char(' ') + rows.join(QLatin1Char('|')));
    } else if (verb == QLatin1String("banlist") && CDownloadBanListDialog::GetInstance()) {
        // The "Download Ban List" window: shown or not, then its rows.
        CDownloadBanListDialog *bans = CDownloadBanListDialog::GetInstance();
        QStringList rows;
        for (int i = 0; i < bans->List()->topLevelItemCount(); ++i)
            rows << bans->List()->topLevelItem(i)->text(0);
        Say(QStringLiteral("banlist ") + (bans->isVisible() ? QStringLiteral("shown ") : QStringLiteral("hidden ")) +
            rows.join(QLatin1Char('|')));
    } else if (verb == QLatin1String("recommend") && CRecommendView::GetCurrent()) {
        // The newest recommendations window: its likes, then its similar users.
        CRecommendView *view = CRecommendView::GetCurrent();
        QStringList likes;
        for (int i = 0; i < view->Likes()->topLevelItemCount(); ++i)
            likes << view->Likes()->topLevelItem(i)->text(0);
        QStringList similar;
        for (const std::string &user : view->SimilarUsers()->RowNames())
            similar << QString::fromStdString(user);
        Say(QStringLiteral("recommend ") + likes.join(QLatin1Char('|')) + QLatin1Char(' ') +
            similar.join(QLatin1Char('|')));
    } else if (verb == QLatin1String("viewshot") && words.size() == 3 && m_frame &&
               (words[1] == QLatin1String("recommend") || words[1].startsWith(QLatin1String("room:")))) {
        // The recommendations window or a room's window, with its frame.
        CFormViewBase *view = nullptr;
        // recommend takes the newest recommendations view; room:<name> has its five-character
        // prefix removed before the room is looked up.
        if (words[1] == QLatin1String("recommend"))
            view = CRecommendView::GetCurrent();
        else
            view = FindRoomView(m_frame, words[1].mid(5).toStdString());
        if (view && view->Frame()) {
            m_frame->Mdi()->setActiveSubWindow(view->Frame());
            // Pending events are processed so that the activated window is laid out and painted
            // before it is grabbed.
            QApplication::processEvents();
        }
        QWidget *frame = view && view->Frame() ? static_cast<QWidget *>(view->Frame()) : nullptr;
        Say(QStringLiteral("shot ") +
            (frame && frame->grab().save(words[2]) ? QStringLiteral("saved") : QStringLiteral("failed")));
    } else if (verb == QLatin1String("userinfo") && words.size() == 2 && UserInfoManager::GetInstance()) {
        // The popup's "Get User Info" window; reported once its answer is in.
        UserCommand(words[1].toStdString(), CUserContextMenu::ID_GET_USER_INFO);
        // The title must match exactly; it is built from the same prefix that the report later
        // cuts off.
        auto *window = FindShown<CUserInfoDialog>(QStringLiteral("User Info: ") + words[1]);
        // A request id that is already waiting for its answer is refused, since the map holds one
        // window per id.
        if (!window || m_infoWindows.count(window->GetRequestId())) {
            Say(QStringLiteral("error no user info window ") + words[1]);
            return;
        }
        m_infoWindows[window->GetRequestId()] = window;
        UserInfoManager::GetInstance()->InfoRequests.Completed().Connect(this, &TestDrive::OnUserInfoDone,
                                                                         window->GetRequestId());
    } else if (verb == QLatin1String("users") && CUserListBar::GetInstance()) {
        for (const std::string &user : CUserListBar::GetInstance()->List()->RowNames())
            ReportUser(user);
    } else if (verb == QLatin1String("join") && words.size() == 2 && m_frame && m_frame->RoomListBar()) {
        // The room list's "Create Room", which enters the room named.
        const QString room = words[1];
        // The filler is queued before the command runs, so the create-room dialog the command
        // shows is answered with the room name.
        AnswerNext(QStringLiteral("createChatroomDialog"), [room](QDialog *dialog) {
            dialog->findChild<QLineEdit *>(QStringLiteral("roomName"))->setText(room);
            dialog->accept(); // OK, as a person presses it
            return dialog->result();
        });
        m_frame->RoomListBar()->List()->RunCommand(CRoomListCtrl::ID_CREATE_ROOM);
    } else if (verb == QLatin1String("say") && words.size() == 3 && m_frame) {
        if (CChatroomView *view = FindRoomView(m_frame, words[1].toStdString()))
            TypeLine(view->Input(), words[2].toLatin1());
        else
            Say(QStringLiteral("error no room ") + words[1]);
    } else if (verb == QLatin1String("room") && words.size() == 2 && m_frame) {
        // The room window's lines, then its members.
        CChatroomView *view = FindRoomView(m_frame, words[1].toStdString());
        // A room with no window or no text still answers with a bare room line, so the script can
        // tell that it is not open.
        if (!view || !view->ChatText()) {
            Say(QStringLiteral("room ") + words[1]);
            return;
        }
        QStringList members;
        for (const std::string &member : view->MemberList()->RowNames())
            members << QString::fromStdString(member);
        Say(QStringLiteral("room ") + words[1] + QLatin1Char(' ') + Joined(view->ChatText()));
        Say(QStringLiteral("members ") + words[1] + QLatin1Char(' ') + members.join(QLatin1Char('|')));
    } else if (verb == QLatin1String("pm") && words.size() == 3 && m_frame) {
        // The popup's "Send Message", then the line typed into the window.
        UserCommand(words[1].toStdString(), CUserContextMenu::ID_SEND_MESSAGE);
        // Send Message is expected to open the private chat window that the line is then typed
        // into.
        if (CPrivateChatView *view = FindChatView(m_frame, words[1].toStdString()))
            TypeLine(view->Input(), words[2].toLatin1());
        else
            Say(QStringLiteral("error no chat window ") + words[1]);
    } else if (verb == QLatin1String("messageall") && words.size() == 2 && CTransfersView::GetInstance()) {
        // The upload list's "Message All Downloading Users", then its window.
        CTransfersView *transfers = CTransfersView::GetInstance();
        // Picks the upload list's item by its exact text, & marker included, and answers 0 when it
        // is absent.
        m_menuAnswers.push_back([](QMenu *menu) {
            for (QAction *action : menu->actions()) {
                if (action->text() == QLatin1String("&Message All Downloading Users"))
                    return action->data().toInt();
            }
            return 0;
        });
        // The menu is opened at the point 2,2 inside the upload list, mapped to screen coordinates
        // as a right-click would give them.
        transfers->OnContextMenu(transfers->Uploads()->mapToGlobal(QPoint(2, 2)));
        QWidget *window = nullptr;
        // The last visible window with that object name is used, as FindShown does.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && widget->objectName() == QLatin1String("messageAllDialog"))
                window = widget;
        }
        if (!window) {
            Say(QStringLiteral("error no message-all window"));
            return;
        }
        window->findChild<QPlainTextEdit *>(QStringLiteral("messageText"))
            ->setPlainText(QString::fromUtf8(QByteArray::fromHex(words[1].toLatin1())));
        window->findChild<QPushButton *>(QStringLiteral("sendButton"))->click();
        Say(QStringLiteral("messageall sent"));
    } else if (verb == QLatin1String("dblclick") && words.size() == 2 && CUserListBar::GetInstance()) {
        CUserListCtrl *list = CUserListBar::GetInstance()->List();
        const int row = list->FindRow(words[1].toStdString());
        // dblclick <user> double-clicks the user's row in the user list bar, or reports that there
        // is no such row.
        if (row < 0)
            Say(QStringLiteral("error no user row ") + words[1]);
        else
            list->OnDoubleClick(row);
    } else if (verb == QLatin1String("chatwindow") && words.size() == 2 && m_frame) {
        const bool open = FindChatView(m_frame, words[1].toStdString()) != nullptr;
        Say(QStringLiteral("chatwindow ") + words[1] + (open ? QStringLiteral(" open") : QStringLiteral(" none")));
    } else if (verb == QLatin1String("chat") && words.size() == 2 && m_frame) {
        CPrivateChatView *view = FindChatView(m_frame, words[1].toStdString());
        Say(QStringLiteral("chat ") + words[1] + QLatin1Char(' ') +
            (view && view->Output() ? Joined(view->Output()) : QString()));
    } else if (verb == QLatin1String("shot") && words.size() == 2 && m_frame) {
        // The main window as it stands, into a picture file.
        QApplication::processEvents();
        Say(QStringLiteral("shot ") +
            (m_frame->grab().save(words[1]) ? QStringLiteral("saved") : QStringLiteral("failed")));
    } else if (verb == QLatin1String("grab") && words.size() == 3) {
        // A window of its own (a dialog), found by its object name.
        QApplication::processEvents();
        QWidget *found = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && widget->objectName() == words[1])
                found = widget;
        }
        Say(QStringLiteral("grab ") +
            (found && found->grab().save(words[2]) ? QStringLiteral("saved") : QStringLiteral("failed")));
    } else if (verb == QLatin1String("type") && words.size() == 4) {
        // A field and a button, as a person uses them.
        if (auto *edit = FindInWindow<QLineEdit>(words[1], words[2]))
            edit->setText(QString::fromUtf8(QByteArray::fromHex(words[3].toLatin1())));
        else
            Say(QStringLiteral("error no field ") + words[2]);
    } else if (verb == QLatin1String("press") && words.size() == 3) {
        // press <window> <button> clicks the button found under the named window, with the same
        // lookup as type.
        if (auto *button = FindInWindow<QAbstractButton>(words[1], words[2]))
            button->click();
        else
            Say(QStringLiteral("error no button ") + words[2]);
    } else if (verb == QLatin1String("later") && words.size() == 2) {
        // later <seconds> moves only the Clock offset, so later 300 adds 300000 ms; the wish list
        // timer then runs once so it can act on the new time.
        g_clockOffset += words[1].toUInt() * 1000;
        if (WishListManager *wishes = WishListManager::GetInstance())
            wishes->OnTimer();
    } else if (verb == QLatin1String("tick") && words.size() == 2) {
        // tick installs MovedClock on first use and it stays installed, so every later TickCount
        // read in the process follows it; for example, tick 5 moves all ticks on by 5000 ms.
        if (!g_movedClock) {
            g_movedClock = new MovedClock;
            plat::SetTickClock(g_movedClock);
        }
        g_movedClock->Advance(words[1].toUInt() * 1000);
        Say(QStringLiteral("tick ") + words[1]);
    } else if (verb == QLatin1String("roommenu") && (words.size() == 2 || words.size() == 3) && m_frame) {
        CChatroomView *view = FindRoomView(m_frame, words[1].toStdString());
        if (!view || !view->ChatText()) {
            Say(QStringLiteral("error no room ") + words[1]);
            return;
        }
        // An optional hex-encoded item text becomes the choice that AnswerMenu uses for the popup
        // raised by the click below.
        if (words.size() == 3)
            ChooseInNextMenu(QString::fromUtf8(QByteArray::fromHex(words[2].toLatin1())));
        // The text passes the click on to its window, as a person's click.
        QWidget *text = view->ChatText();
        const QPoint at = text->rect().center();
        // The event carries the centre point in both widget and global coordinates, as a right
        // mouse click would.
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, text->mapToGlobal(at));
        QApplication::sendEvent(text, &click);
        Say(QStringLiteral("roommenu ") + words[1] + QStringLiteral(" done"));
    } else if (verb == QLatin1String("realboxes") && words.size() == 1) {
        m_realBoxes = true;
        Say(QStringLiteral("realboxes on"));
    } else if (verb == QLatin1String("boxes") && words.size() == 1) {
        QStringList texts;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (box && box->isVisible())
                texts << box->text();
        }
        Say(QStringLiteral("boxes %1 %2").arg(texts.size()).arg(texts.join(QLatin1Char('|'))));
    } else if (verb == QLatin1String("webpage") && words.size() == 1) {
        CBrowserView *web = CBrowserView::GetInstance();
        QWidget *page = web ? web->findChild<QWidget *>(QStringLiteral("webPage")) : nullptr;
#ifdef MARLPINE_HAVE_WEBENGINE
        if (auto *engine = qobject_cast<QWebEngineView *>(page)) {
            Say(QStringLiteral("webpage engine %1 %2").arg(engine->url().toString(), engine->title()));
            return;
        }
#endif
        auto *address = page ? page->findChild<QLineEdit *>(QStringLiteral("webAddress")) : nullptr;
        if (address)
            Say(QStringLiteral("webpage address ") + address->text());
        else
            Say(QStringLiteral("error no web page"));
    } else if (verb == QLatin1String("hold") && words.size() == 1) {
        // hold makes the next box reported by AnswerBox run its own event loop until release.
        m_holdNextBox = true;
    } else if (verb == QLatin1String("release") && words.size() == 1) {
        // release quits the held loop, and AnswerBox then goes on to its yes/no answer.
        if (m_heldBox)
            m_heldBox->quit();
        else
            Say(QStringLiteral("error no box held"));
    } else if (verb == QLatin1String("answer") && words.size() == 2) {
        // answer queues one reply for the next yes/no box; any word other than yes counts as no.
        m_answers.push_back(words[1] == QLatin1String("yes"));
    } else if (m_files.Command(words)) {
    } else if (verb == QLatin1String("quit") && m_frame) {
        // The end of a test: whatever question is still open is cancelled
        // first, and the frame closes from the outermost loop, as a person
        // answers a question before choosing Exit.
        ui::CloseModalWindows();
        // Any held box loop is quit as well, so that the close below runs from the outermost loop.
        if (m_heldBox)
            m_heldBox->quit();
        QPointer<CMainFrame> frame(m_frame);
        // The close is queued on the frame so it runs after the modal loops just cancelled have
        // returned; the QPointer skips it if the frame is already gone.
        QMetaObject::invokeMethod(
            frame,
            [frame] {
                if (frame)
                    frame->close();
            },
            Qt::QueuedConnection);
    } else if (m_transfers.Command(words)) {
    } else {
        // Reached when no branch took the line, including a known verb with the wrong word count
        // or a missing window; file verbs are tried before quit, and transfer verbs after it.
        Say(QStringLiteral("error ") + line);
    }
}
