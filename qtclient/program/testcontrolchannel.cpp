/*
 * Lets a driver process steer the running GUI over stdin and stdout, only when
 * MARLPINE_TEST_CONTROL is "stdio". OnInput splits stdin into lines, Run splits each on tabs and
 * dispatches on the first field, and every command writes one line through Write, starting with
 * "ok\t" or "error\t". Steps that may open a dialog or menu loop run from a zero-delay timer after
 * the reply. An application-wide event filter also reports each shown top-level window and, for a
 * pending "menu" command, triggers the asked entry once the context menu appears. Windows are
 * looked up by name, most recently shown first, and their widgets by object-name paths.
 */
#include "qtclient/program/testcontrolchannel.h"

#include "qtclient/store/globalsettings.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>

#include <functional>

#include <unistd.h>

namespace {

// A window's object name, else its class (message boxes have no name).
QString Name(const QWidget* window)
{
    // Windows with an empty object name are matched by class name, so a driver can still address a
    // message box.
    return window->objectName().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                          : window->objectName();
}

// The menu's action of that text (shortcut marks ignored), in its submenus
// too; null when it has none.
QAction* MenuEntry(QMenu* menu, const QString& text)
{
    // Depth first: an entry deeper in an earlier submenu wins over a later top-level entry of the
    // same text. Entries that open submenus are never matched themselves.
    const QList<QAction*> actions = menu->actions();
    for (QAction* action : actions) {
        if (action->menu()) {
            if (QAction* inner = MenuEntry(action->menu(), text))
                return inner;
        } else if (!action->isSeparator() && action->text().remove(QLatin1Char('&')) == text) {
            return action;
        }
    }
    return nullptr;
}

} // namespace

TestControlChannel::TestControlChannel()
{
    // Without the variable there is no notifier and no filter; the destructor's test of m_notifier
    // tells the two cases apart.
    if (qEnvironmentVariable("MARLPINE_TEST_CONTROL") != QLatin1String("stdio"))
        return;
    // Fires whenever stdin has data, including end of input, from the main event loop.
    m_notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TestControlChannel::OnInput);
    // A filter on the application object sees the events of every object, which the Show handling
    // below needs.
    qApp->installEventFilter(this);
}

TestControlChannel::~TestControlChannel()
{
    // The application object may be gone already; it took its filters along.
    if (m_notifier && qApp)
        qApp->removeEventFilter(this);
}

bool TestControlChannel::eventFilter(QObject* watched, QEvent* event)
{
    // Only a pending "menu" command reacts. The entry is cleared at once, so a second menu shown
    // before the timer fires does not take it too.
    if (event->type() == QEvent::Show && !m_menuEntry.isEmpty()) {
        if (auto* menu = qobject_cast<QMenu*>(watched); menu && menu->isWindow()) {
            const QString entry = m_menuEntry;
            m_menuEntry.clear();
            // Once the menu runs: the entry's action while the menu still
            // exists, then the menu closes as a click closes it.
            QPointer<QMenu> shown(menu);
            // The menu is the timer's context, so the call is dropped if the menu is destroyed
            // first; the QPointer check covers deletion during the same pass.
            QTimer::singleShot(0, menu, [this, shown, entry] {
                if (!shown)
                    return;
                QAction* action = MenuEntry(shown, entry);
                if (!action)
                    Write(QStringLiteral("menu-missing\t") + entry);
                else
                    action->trigger();
                // Checked again because triggering the action may delete the menu.
                if (shown)
                    shown->close();
            });
        }
    }
    // Menus are windows too, so they pass through here as well as through the block above.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow()) {
            // Removing first keeps one entry per window and moves a reshown window to the end,
            // where Window() looks first.
            m_shown.removeAll(QPointer<QWidget>(widget));
            m_shown.append(widget);
            // Reported once the window has its final title.
            QPointer<QWidget> shown(widget);
            // Deferred so that a title set after the show is the one reported; a window hidden or
            // deleted by then is not reported.
            QTimer::singleShot(0, this, [this, shown] {
                if (shown && shown->isVisible())
                    Write(QStringLiteral("shown\t%1\t%2").arg(Name(shown), shown->windowTitle()));
            });
        }
    }
    // Events are only watched, never consumed.
    return false;
}

void TestControlChannel::OnInput()
{
    char buffer[4096];
    // A read may end mid-line or hold several lines; m_input keeps the unfinished tail.
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    // Zero means end of input and a negative count an error; left enabled, the notifier would keep
    // firing on a closed stdin.
    if (count <= 0) {
        // The driver went away: stop listening.
        m_notifier->setEnabled(false);
        return;
    }
    m_input.append(buffer, int(count));
    int end;
    // Example: m_input "windows\ntit" runs "windows" and keeps "tit" until the rest of that line
    // arrives.
    while ((end = m_input.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_input.left(end));
        m_input.remove(0, end + 1);
        // Blank lines are skipped; fields are tab-separated, so "title\tMainWindow" gives
        // {"title", "MainWindow"}.
        if (!line.isEmpty())
            Run(line.split(QLatin1Char('\t')));
    }
}

void TestControlChannel::Write(const QString& line)
{
    QByteArray bytes = line.toUtf8();
    // Keeps every reply on one line: a title holding a line break comes out with a space there.
    bytes.replace('\n', ' ');
    bytes.append('\n');
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    // Loops over short writes; on an error the rest of the line is dropped without notice.
    while (left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, data, size_t(left));
        if (written <= 0)
            return;
        data += written;
        left -= written;
    }
}

QWidget* TestControlChannel::Window(const QString& name) const
{
    // Newest first, so of two visible windows with one name the more recently shown wins; deleted
    // windows leave null QPointers, skipped here.
    for (int i = m_shown.size() - 1; i >= 0; --i) {
        QWidget* window = m_shown.at(i);
        if (window && window->isVisible() && Name(window) == name)
            return window;
    }
    // Covers visible windows shown before the filter was installed or otherwise missing from
    // m_shown.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows)
        if (window->isVisible() && Name(window) == name)
            return window;
    return nullptr;
}

QObject* TestControlChannel::Object(const QString& name) const
{
    // Only the main window's descendants are searched, and only while it is visible; the first one
    // matching by object name or class name is returned.
    QWidget* main = Window(QStringLiteral("MainWindow"));
    if (!main)
        return nullptr;
    if (name == QLatin1String("MainWindow"))
        return main;
    const QList<QObject*> objects = main->findChildren<QObject*>();
    for (QObject* object : objects)
        if (object->objectName() == name || QLatin1String(object->metaObject()->className()) == name)
            return object;
    return nullptr;
}

QWidget* TestControlChannel::Child(const QString& window, const QString& child) const
{
    // A window not found leaves parent null, and every segment then finds nothing.
    QWidget* parent = Window(window);
    // "outer/inner": a widget inside a named one, where several pages hold
    // widgets of the same name (the chat tabs' input lines). Of several
    // widgets of one name (the trees of two search tabs), the one shown.
    const QStringList path = child.split(QLatin1Char('/'));
    for (const QString& name : path) {
        // Each segment searches all descendants of the previous match, not only direct children.
        // The first found is kept unless a visible one exists, then the first visible wins.
        const QList<QWidget*> found = parent ? parent->findChildren<QWidget*>(name) : QList<QWidget*>();
        parent = found.value(0);
        for (QWidget* widget : found) {
            if (widget->isVisible()) {
                parent = widget;
                break;
            }
        }
    }
    return parent;
}

// --- chat windows -----------------------------------------------------------
//   column <window> <tree> <column>    the column's texts, top to bottom
//   open <window> <tree> <text>        double-clicks the row showing the text
//                                      in column 0
//   enter <window> <line edit>         presses Enter in the line
//   found <window> <text edit>         the text its search highlights
bool TestControlChannel::RunChatCommand(const QString& verb, QWidget* child, const QStringList& command)
{
    // Returns false for verbs it does not know, so Run goes on to its remaining verbs.
    auto* tree = qobject_cast<QTreeWidget*>(child);
    if (verb == QLatin1String("column")) {
        QStringList texts;
        for (int i = 0; tree && i < tree->topLevelItemCount(); ++i)
            texts.append(tree->topLevelItem(i)->text(command.value(3).toInt()));
        Write(tree ? QStringLiteral("ok\t") + texts.join(QLatin1Char(',')) : QStringLiteral("error\tnot a tree"));
        return true;
    }
    if (verb == QLatin1String("open")) {
        const QList<QTreeWidgetItem*> found =
            tree ? tree->findItems(command.value(3), Qt::MatchExactly) : QList<QTreeWidgetItem*>();
        Write(found.isEmpty() ? QStringLiteral("error\tno such row") : QStringLiteral("ok\t"));
        if (!found.isEmpty()) {
            QPointer<QTreeWidget> list(tree);
            QTreeWidgetItem* row = found.first();
            // Emits the signal rather than clicking, so whatever is connected to the double-click
            // runs without a real mouse event, after the reply.
            QTimer::singleShot(0, tree, [list, row] {
                if (list)
                    emit list->itemDoubleClicked(row, 0);
            });
        }
        return true;
    }
    if (verb == QLatin1String("found")) {
        auto* edit = qobject_cast<QTextEdit*>(child);
        auto* plainEdit = qobject_cast<QPlainTextEdit*>(child);
        const QList<QTextEdit::ExtraSelection> marks = edit        ? edit->extraSelections()
                                                       : plainEdit ? plainEdit->extraSelections()
                                                                   : QList<QTextEdit::ExtraSelection>();
        Write(edit || plainEdit
                  ? QStringLiteral("ok\t") + (marks.isEmpty() ? QString() : marks.first().cursor.selectedText())
                  : QStringLiteral("error\tnot a text edit"));
        return true;
    }
    if (verb == QLatin1String("enter")) {
        auto* edit = qobject_cast<QLineEdit*>(child);
        Write(edit ? QStringLiteral("ok\t") : QStringLiteral("error\tnot a line edit"));
        if (edit)
            QTimer::singleShot(0, edit, [edit] { emit edit->returnPressed(); });
        return true;
    }
    return false;
}

void TestControlChannel::Run(const QStringList& command)
{
    const QString verb = command.value(0);
    // Sorted, so the reply does not depend on window creation order.
    if (verb == QLatin1String("windows")) {
        QStringList names;
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget* window : windows)
            if (window->isVisible())
                names.append(Name(window));
        names.sort();
        Write(QStringLiteral("ok\t") + names.join(QLatin1Char(',')));
        return;
    }
    if (verb == QLatin1String("title")) {
        QWidget* window = Window(command.value(1));
        Write(window ? QStringLiteral("ok\t") + window->windowTitle() : QStringLiteral("error\tno such window"));
        return;
    }
    if (verb == QLatin1String("setting")) {
        // With a third field the setting is written first; either way the stored value is read
        // back, except a password, which is never echoed.
        if (command.size() > 2)
            SetGlobalSetting(command.value(1), command.value(2));
        Write(QStringLiteral("ok\t") + (command.value(1) == QLatin1String("password")
                                            ? QStringLiteral("(hidden)")
                                            : GlobalSetting(command.value(1))));
        return;
    }
    // Searches the mainToolBar of every top-level window, visible or not, for a visible action of
    // exactly that text, shortcut marks included.
    if (verb == QLatin1String("action")) {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget* window : windows) {
            auto* toolBar = window->findChild<QToolBar*>(QStringLiteral("mainToolBar"));
            if (!toolBar)
                continue;
            const QList<QAction*> actions = toolBar->actions();
            for (QAction* action : actions) {
                if (action->isVisible() && action->text() == command.value(1)) {
                    Write(QStringLiteral("ok\t"));
                    QTimer::singleShot(0, action, [action] { action->trigger(); });
                    return;
                }
            }
        }
        Write(QStringLiteral("error\tno such action"));
        return;
    }
    if (verb == QLatin1String("invoke")) {
        QObject* target = Object(command.value(1));
        const QByteArray slot = command.value(2).toLatin1();
        Write(target ? QStringLiteral("ok\t") : QStringLiteral("error\tno such object"));
        if (!target)
            return;
        // After the reply: the slot may open a window that waits for the user.
        const QStringList arguments = command.mid(3);
        QTimer::singleShot(0, target, [target, slot, arguments] {
            // That slot takes a number, a text and a list: the third field and later become those,
            // in that order.
            if (slot == "onNewVersion") {
                QMetaObject::invokeMethod(target, slot.constData(), Q_ARG(qint64, arguments.value(0).toLongLong()),
                                          Q_ARG(QString, arguments.value(1)), Q_ARG(QStringList, arguments.mid(2)));
            } else if (arguments.isEmpty()) {
                QMetaObject::invokeMethod(target, slot.constData());
            } else {
                QMetaObject::invokeMethod(target, slot.constData(), Q_ARG(QString, arguments.value(0)));
            }
        });
        return;
    }
    if (verb == QLatin1String("toolbar")) {
        QStringList texts;
        if (QWidget* window = Window(QStringLiteral("MainWindow"))) {
            if (auto* toolBar = window->findChild<QToolBar*>(QStringLiteral("mainToolBar"))) {
                const QList<QAction*> actions = toolBar->actions();
                for (QAction* action : actions)
                    if (action->isVisible() && !action->text().isEmpty())
                        texts.append(action->text());
            }
        }
        Write(QStringLiteral("ok\t") + texts.join(QLatin1Char(',')));
        return;
    }
    if (verb == QLatin1String("grab")) {
        QWidget* window = Window(command.value(1));
        if (!window) {
            Write(QStringLiteral("error\tno such window"));
            return;
        }
        // The second field is the file path; the image is always PNG, whatever the path's
        // extension.
        const bool saved = window->grab().save(command.value(2), "PNG");
        Write(saved ? QStringLiteral("ok\t") : QStringLiteral("error\tnot saved"));
        return;
    }
    if (verb == QLatin1String("close")) {
        QWidget* window = Window(command.value(1));
        Write(window ? QStringLiteral("ok\t") : QStringLiteral("error\tno such window"));
        // After the reply: a close may end the program.
        if (window) {
            QPointer<QWidget> closing(window);
            // Deferred with the channel as context, after the reply has gone out.
            QTimer::singleShot(0, this, [closing] {
                if (closing)
                    closing->close();
            });
        }
        return;
    }
    if (verb == QLatin1String("tray")) {
        Write(QStringLiteral("ok\t") +
              (QSystemTrayIcon::isSystemTrayAvailable() ? QStringLiteral("yes") : QStringLiteral("no")));
        return;
    }
    if (verb == QLatin1String("traymenu")) {
        // The main window's, shown or hidden in the tray.
        QMenu* menu = nullptr;
        const QWidgetList windows = QApplication::topLevelWidgets();
        // Looked up among all top-level widgets, not through Window(), so the main window's tray
        // menu is found while it is hidden in the tray.
        for (QWidget* window : windows)
            if (!menu && window->objectName() == QLatin1String("MainWindow"))
                menu = window->findChild<QMenu*>(QStringLiteral("trayMenu"));
        QStringList texts;
        QAction* chosen = nullptr;
        for (QAction* action : menu ? menu->actions() : QList<QAction*>()) {
            if (action->isSeparator())
                continue;
            texts.append(action->text());
            if (action->text() == command.value(1))
                chosen = action;
        }
        // Without a second field the entries are listed, joined by "|"; with one that matches no
        // entry the reply is an error.
        if (!menu || (command.size() > 1 && !chosen)) {
            Write(QStringLiteral("error\tno such tray menu entry"));
            return;
        }
        Write(QStringLiteral("ok\t") + (chosen ? QString() : texts.join(QLatin1Char('|'))));
        if (chosen) {
            QPointer<QAction> action(chosen);
            QTimer::singleShot(0, this, [action] {
                if (action)
                    action->trigger();
            });
        }
        return;
    }
    if (verb == QLatin1String("resize")) {
        // As a user drags a window larger (a dialog of Qt's own opens at a
        // size of its choosing).
        QWidget* window = Window(command.value(1));
        // Missing or non-numeric sizes read as 0 and are refused with the missing window.
        const int width = command.value(2).toInt(), height = command.value(3).toInt();
        if (!window || width <= 0 || height <= 0) {
            Write(QStringLiteral("error\tno such window or size"));
            return;
        }
        window->resize(width, height);
        Write(QStringLiteral("ok\t"));
        return;
    }
    if (verb == QLatin1String("press")) {
        QWidget* window = Window(command.value(1));
        const QList<QAbstractButton*> buttons =
            window ? window->findChildren<QAbstractButton*>() : QList<QAbstractButton*>();
        for (QAbstractButton* button : buttons) {
            // The first visible button in findChildren order whose text, shortcut marks stripped,
            // equals the third field.
            if (button->isVisible() && button->text().remove(QLatin1Char('&')) == command.value(2)) {
                Write(QStringLiteral("ok\t"));
                QTimer::singleShot(0, button, [button] { button->click(); });
                return;
            }
        }
        Write(QStringLiteral("error\tno such button"));
        return;
    }
    if (verb == QLatin1String("rows")) {
        // Every row of a tree, depth first: its column texts joined by "|",
        // the rows by ";".
        auto* tree = qobject_cast<QTreeWidget*>(Child(command.value(1), command.value(2)));
        if (!tree) {
            Write(QStringLiteral("error\tno such tree"));
            return;
        }
        QStringList rows;
        // Example: a row "a","b" with a child "c","" gives "a|b;c|".
        std::function<void(QTreeWidgetItem*)> add = [&](QTreeWidgetItem* row) {
            QStringList cells;
            for (int column = 0; column < tree->columnCount(); ++column)
                cells.append(row->text(column));
            rows.append(cells.join(QLatin1Char('|')));
            for (int i = 0; i < row->childCount(); ++i)
                add(row->child(i));
        };
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            add(tree->topLevelItem(i));
        Write(QStringLiteral("ok\t") + rows.join(QLatin1Char(';')));
        return;
    }
    if (verb == QLatin1String("menu")) {
        auto* tree = qobject_cast<QTreeWidget*>(Child(command.value(1), command.value(2)));
        const QList<QTreeWidgetItem*> found =
            tree ? tree->findItems(command.value(3), Qt::MatchExactly | Qt::MatchRecursive) : QList<QTreeWidgetItem*>();
        if (found.isEmpty() || command.value(4).isEmpty()) {
            Write(QStringLiteral("error\tno such row"));
            return;
        }
        // Scrolled into view so its centre is a point inside the viewport, as a right click would
        // give.
        tree->scrollToItem(found.first());
        const QPoint point = tree->visualItemRect(found.first()).center();
        // Set before the signal, so the event filter finds the entry once the menu the signal
        // opens is shown.
        m_menuEntry = command.value(4);
        Write(QStringLiteral("ok\t"));
        // After the reply: the menu runs a loop of its own.
        QPointer<QTreeWidget> list(tree);
        QTimer::singleShot(0, tree, [list, point] {
            if (list)
                emit list->customContextMenuRequested(point);
        });
        return;
    }
    if (verb == QLatin1String("select")) {
        // Makes the row reached by column-0 texts from the top ("a/b/c") the
        // tree's current row.
        auto* tree = qobject_cast<QTreeWidget*>(Child(command.value(1), command.value(2)));
        QTreeWidgetItem* found = nullptr;
        if (tree) {
            QTreeWidgetItem* parent = tree->invisibleRootItem();
            // Example: "a/b" takes the first top-level row whose column 0 is "a", then its first
            // child showing "b". A segment matching nothing leaves parent null, so the whole path
            // fails.
            for (const QString& text : command.value(3).split(QLatin1Char('/'))) {
                found = nullptr;
                for (int i = 0; parent && i < parent->childCount() && !found; ++i)
                    if (parent->child(i)->text(0) == text)
                        found = parent->child(i);
                parent = found;
            }
        }
        if (found)
            tree->setCurrentItem(found);
        Write(found ? QStringLiteral("ok\t") : QStringLiteral("error\tno such row"));
        return;
    }
    // Trees, rich text and multi-line editors (the user windows):
    //   userrows <window> <tree>    each top-level row's cells joined by "|",
    //                               then " (state)" where the first cell has an
    //                               accessible description; rows joined by ";"
    //   document <window> <text>    the plain text, line breaks as "\\n", a tab,
    //                               then the images it shows as "name WxH" by ","
    //   type <window> <editor> <text>   replaces a multi-line editor's text
    //                               ("\\n" in the text: a line break)
    //   pick <window> <list> <text>     makes the list row of that text current
    //   check <window> <list> <text>    ticks the list row of that text
    if (verb == QLatin1String("pick") || verb == QLatin1String("check")) {
        auto* list = qobject_cast<QListWidget*>(Child(command.value(1), command.value(2)));
        // Only an exact match of the whole row text counts; with several, the first.
        const QList<QListWidgetItem*> found =
            list ? list->findItems(command.value(3), Qt::MatchExactly) : QList<QListWidgetItem*>();
        if (found.isEmpty()) {
            Write(QStringLiteral("error\tno such row"));
            return;
        }
        // "check" only ticks the row; it leaves the current row as it is.
        if (verb == QLatin1String("pick"))
            list->setCurrentItem(found.first());
        else
            found.first()->setCheckState(Qt::Checked);
        Write(QStringLiteral("ok\t"));
        return;
    }
    if (verb == QLatin1String("userrows") || verb == QLatin1String("document") || verb == QLatin1String("type")) {
        QWidget* target = Child(command.value(1), command.value(2));
        auto* tree = qobject_cast<QTreeWidget*>(target);
        auto* textEdit = qobject_cast<QTextEdit*>(target);
        auto* plainEdit = qobject_cast<QPlainTextEdit*>(target);
        // A widget of the wrong kind for the verb, or none, falls through to "no such widget".
        if (verb == QLatin1String("userrows") && tree) {
            QStringList rows;
            for (int i = 0; i < tree->topLevelItemCount(); ++i) {
                QTreeWidgetItem* row = tree->topLevelItem(i);
                QStringList cells;
                for (int c = 0; c < tree->columnCount(); ++c)
                    cells.append(row->text(c));
                // Example: a row "alice|online" whose first cell describes itself as "away" gives
                // "alice|online (away)".
                const QString state = row->data(0, Qt::AccessibleDescriptionRole).toString();
                rows.append(cells.join(QLatin1Char('|')) +
                            (state.isEmpty() ? QString() : QStringLiteral(" (") + state + QLatin1Char(')')));
            }
            Write(QStringLiteral("ok\t") + rows.join(QLatin1Char(';')));
        } else if (verb == QLatin1String("document") && textEdit) {
            QStringList images;
            QTextDocument* document = textEdit->document();
            // Walks every fragment of every block, so each image in the document is listed once
            // per place it appears.
            for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
                for (auto it = block.begin(); !it.atEnd(); ++it) {
                    const QTextCharFormat format = it.fragment().charFormat();
                    if (!format.isImageFormat())
                        continue;
                    const QString name = format.toImageFormat().name();
                    // An image with no resource under its name yields a null image, reported as
                    // 0x0.
                    const QImage image = document->resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
                    images.append(QStringLiteral("%1 %2x%3").arg(name).arg(image.width()).arg(image.height()));
                }
            }
            QString text = textEdit->toPlainText();
            // Escaped so the reply stays one line and the tab before the image list stays the only
            // field break.
            text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
            Write(QStringLiteral("ok\t") + text + QLatin1Char('\t') + images.join(QLatin1Char(',')));
        } else if (verb == QLatin1String("type") && (textEdit || plainEdit)) {
            QString text = command.value(3);
            // The driver sends a backslash and an n; these two characters become a line break.
            text.replace(QLatin1String("\\n"), QLatin1String("\n"));
            if (textEdit)
                textEdit->setPlainText(text);
            else
                plainEdit->setPlainText(text);
            Write(QStringLiteral("ok\t"));
        } else {
            Write(QStringLiteral("error\tno such widget"));
        }
        return;
    }
    // --- context menus ---
    //   openmenu <window> <tree> <path>   selects the row (child indexes
    //                                 joined by ".") and asks for its context
    //                                 menu, as a right click does, after the
    //                                 reply
    //   menuitems                     the open menu's entries, by "|"
    //   menuchoose <text>             chooses the open menu's entry
    if (verb == QLatin1String("openmenu")) {
        auto* tree = qobject_cast<QTreeWidget*>(Child(command.value(1), command.value(2)));
        QTreeWidgetItem* row = nullptr;
        // Example: "2.0" is the first child of the third top-level row. An out-of-range index
        // yields null.
        for (const QString& index : command.value(3).split(QLatin1Char('.')))
            row = tree ? (row ? row->child(index.toInt()) : tree->topLevelItem(index.toInt())) : nullptr;
        Write(row ? QStringLiteral("ok\t") : QStringLiteral("error\tno such row"));
        if (!row)
            return;
        // Cleared first so that only this row is selected, as after a right click.
        tree->clearSelection();
        tree->setCurrentItem(row);
        row->setSelected(true);
        const QPoint point = tree->visualItemRect(row).center();
        QPointer<QTreeWidget> list(tree);
        QTimer::singleShot(0, tree, [list, point] {
            if (list)
                emit list->customContextMenuRequested(point);
        });
        return;
    }
    //   edit <window> <tree> <path> <column> <text>   types the text over the
    //                                 cell, as the user's editing of a row does
    if (verb == QLatin1String("edit")) {
        auto* tree = qobject_cast<QTreeWidget*>(Child(command.value(1), command.value(2)));
        QTreeWidgetItem* row = nullptr;
        for (const QString& index : command.value(3).split(QLatin1Char('.')))
            row = tree ? (row ? row->child(index.toInt()) : tree->topLevelItem(index.toInt())) : nullptr;
        // The fifth field is the column, the sixth the new text. Setting the text directly skips
        // the item editor, so only whatever follows the row's change reacts.
        const bool editable = row && (row->flags() & Qt::ItemIsEditable);
        Write(editable ? QStringLiteral("ok\t") : QStringLiteral("error\tno such editable row"));
        if (editable)
            row->setText(command.value(4).toInt(), command.value(5));
        return;
    }
    if (verb == QLatin1String("menuitems") || verb == QLatin1String("menuchoose")) {
        // Works on whichever popup is active, whether the "openmenu" step or something else opened
        // it.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            Write(QStringLiteral("error\tno menu"));
            return;
        }
        QStringList texts;
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            texts.append(action->text());
            // Compared exactly, shortcut marks included, unlike "menu" and "press"; with
            // duplicates the last match wins.
            if (action->text() == command.value(1))
                chosen = action;
        }
        if (verb == QLatin1String("menuitems")) {
            Write(QStringLiteral("ok\t") + texts.join(QLatin1Char('|')));
            return;
        }
        Write(chosen ? QStringLiteral("ok\t") : QStringLiteral("error\tno such entry"));
        if (chosen) {
            QPointer<QAction> action(chosen);
            QPointer<QMenu> open(menu);
            // The menu closes before the action runs, as a click closes it; both are guarded
            // because either may be gone by then.
            QTimer::singleShot(0, menu, [action, open] {
                if (open)
                    open->close();
                if (action)
                    action->trigger();
            });
        }
        return;
    }
    // --- tree rows (search results and other trees) ---
    //   treerows <window> <tree>       every row, depth first: "path:hidden:col0;col1;..."
    //                                  joined by "|" (path: child indexes joined by ".")
    //   activate <window> <tree> <path>   the row's double-click, as the user's
    if (verb == QLatin1String("treerows") || verb == QLatin1String("activate")) {
        auto* tree = qobject_cast<QTreeWidget*>(Child(command.value(1), command.value(2)));
        if (!tree) {
            Write(QStringLiteral("error\tno such tree"));
            return;
        }
        if (verb == QLatin1String("activate")) {
            QTreeWidgetItem* row = nullptr;
            const QStringList path = command.value(3).split(QLatin1Char('.'));
            for (const QString& index : path)
                row = row ? row->child(index.toInt()) : tree->topLevelItem(index.toInt());
            Write(row ? QStringLiteral("ok\t") : QStringLiteral("error\tno such row"));
            if (row)
                QTimer::singleShot(0, tree, [tree, row] { emit tree->itemDoubleClicked(row, 0); });
            return;
        }
        QStringList rows;
        // Example: a visible row "a","b" with a hidden child "c","d" gives "0:0:a;b|0.0:1:c;d".
        std::function<void(QTreeWidgetItem*, const QString&)> walk = [&](QTreeWidgetItem* row, const QString& path) {
            QStringList texts;
            for (int c = 0; c < tree->columnCount(); ++c)
                texts.append(row->text(c));
            rows.append(path + QLatin1Char(':') + (row->isHidden() ? QLatin1Char('1') : QLatin1Char('0')) +
                        QLatin1Char(':') + texts.join(QLatin1Char(';')));
            for (int i = 0; i < row->childCount(); ++i)
                walk(row->child(i), path + QLatin1Char('.') + QString::number(i));
        };
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            walk(tree->topLevelItem(i), QString::number(i));
        Write(QStringLiteral("ok\t") + rows.join(QLatin1Char('|')));
        return;
    }
    // Every remaining verb needs a widget, so a missing one is reported before an unknown verb
    // would be.
    QWidget* child = Child(command.value(1), command.value(2));
    if (!child) {
        Write(QStringLiteral("error\tno such widget"));
        return;
    }
    if (verb == QLatin1String("text")) {
        QString text;
        if (auto* edit = qobject_cast<QLineEdit*>(child))
            text = edit->echoMode() == QLineEdit::Normal ? edit->text() : QStringLiteral("(hidden)");
        else if (auto* button = qobject_cast<QAbstractButton*>(child))
            text = button->text();
        else if (auto* label = qobject_cast<QLabel*>(child))
            text = label->text();
        else if (auto* textEdit = qobject_cast<QTextEdit*>(child))
            text = textEdit->toPlainText();
        else if (auto* plainEdit = qobject_cast<QPlainTextEdit*>(child))
            text = plainEdit->toPlainText();
        Write(QStringLiteral("ok\t") + text);
    } else if (verb == QLatin1String("set")) {
        auto* edit = qobject_cast<QLineEdit*>(child);
        // Setting the text from code emits textChanged but not textEdited.
        if (edit)
            edit->setText(command.value(3));
        Write(edit ? QStringLiteral("ok\t") : QStringLiteral("error\tnot a line edit"));
    } else if (verb == QLatin1String("click")) {
        auto* button = qobject_cast<QAbstractButton*>(child);
        Write(button ? QStringLiteral("ok\t") : QStringLiteral("error\tnot a button"));
        // After the reply: the click may open a window that waits for the user.
        if (button)
            QTimer::singleShot(0, button, [button] { button->click(); });
    } else if (verb == QLatin1String("enabled")) {
        Write(child->isEnabled() ? QStringLiteral("ok\tyes") : QStringLiteral("ok\tno"));
    } else if (verb == QLatin1String("focus")) {
        // The window is activated first so that the focus lands in the active window.
        child->activateWindow();
        child->setFocus(Qt::OtherFocusReason);
        Write(QStringLiteral("ok\t"));
    } else if (RunChatCommand(verb, child, command)) {
        // Chat windows: rows of lists, and the Enter of an input line.
    } else if (verb == QLatin1String("tabs")) {
        auto* tabs = qobject_cast<QTabWidget*>(child);
        QStringList texts;
        for (int i = 0; tabs && i < tabs->count(); ++i)
            texts.append(tabs->tabText(i).remove(QLatin1Char('&')));
        Write(tabs ? QStringLiteral("ok\t") + texts.join(QLatin1Char('|')) : QStringLiteral("error\tnot a tab widget"));
    } else if (verb == QLatin1String("closetab")) {
        auto* tabs = qobject_cast<QTabWidget*>(child);
        int index = -1;
        for (int i = 0; tabs && i < tabs->count() && index < 0; ++i)
            if (tabs->tabText(i).remove(QLatin1Char('&')) == command.value(3))
                index = i;
        Write(index >= 0 ? QStringLiteral("ok\t") : QStringLiteral("error\tno such tab"));
        if (index >= 0) {
            QPointer<QTabWidget> closing(tabs);
            // Only the close request is emitted; whatever handles it decides whether the tab
            // closes.
            QTimer::singleShot(0, tabs, [closing, index] {
                if (closing)
                    emit closing->tabCloseRequested(index);
            });
        }
    } else if (verb == QLatin1String("tab")) {
        auto* tabs = qobject_cast<QTabWidget*>(child);
        // The page is looked up by object name among all of the tab widget's descendants, not only
        // its pages.
        QWidget* page = tabs ? tabs->findChild<QWidget*>(command.value(3)) : nullptr;
        if (page)
            tabs->setCurrentWidget(page);
        Write(page ? QStringLiteral("ok\t") : QStringLiteral("error\tno such page"));
    } else {
        // Also the reply for a verb whose widget was found but which none of the branches above
        // knows.
        Write(QStringLiteral("error\tunknown command"));
    }
}
