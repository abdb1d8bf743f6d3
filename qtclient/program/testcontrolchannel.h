// A line-based control channel for end-to-end tests and the screenshot
// script, switched on only by the environment variable
// MARLPINE_TEST_CONTROL=stdio. Commands arrive on standard input; events and
// replies leave on standard output, one line each, fields separated by tabs:
//
//   event  "shown\t<name>\t<window title>"   a window was shown; its name is
//                                            its object name, else its class
//   reply  "ok\t<result>" or "error\t<why>"          one per command
//
// Commands (a window is named by its object name; the one shown last wins):
//   windows                          the visible windows, by name
//   title <window>                   its title
//   text <window> <child>            a field's, button's or label's text
//   set <window> <child> <text>      a line edit's text
//   click <window> <child>           presses a button after the reply
//   enabled <window> <child>         "yes" where the user can use it, else "no"
//   press <window> <caption>         the same, for a button named by its text
//   focus <window> <child>           gives the child the keyboard focus
//   tab <window> <tab widget> <page> shows a tab page
//   tabs <window> <tab widget>       the texts of its tabs, by "|"
//   closetab <window> <tab widget> <text>   presses the close button of the
//                                    tab of that text, after the reply
//   toolbar                          the main tool bar's action captions
//   action <text>                    triggers a main tool-bar action after
//                                    the reply
//   setting <key> [<value>]          reads or writes a global setting
//   grab <window> <file.png>         saves a picture of the window
//   close <window>                   closes it as its title bar's close
//                                    button does, after the reply
//   tray                             "yes" where the platform offers a
//                                    system tray, else "no"
//   traymenu [<entry>]               the tray icon menu's entries, by "|";
//                                    with an entry, chooses it after the
//                                    reply (also while the window is hidden)
//   invoke <object> <slot> [args]    calls a slot of the main window or of an
//                                    object inside it, after the reply: text
//                                    arguments, or for onNewVersion a build,
//                                    a link and description lines
//   rows <window> <tree>             every row of a tree, depth first: the
//                                    column texts joined by "|", rows by ";"
//   select <window> <tree> <a/b/c>   makes the row reached by those column-0
//                                    texts from the top the current row
//   menu <window> <tree> <row> <entry>   right-clicks the row showing that
//                                    text in column 0 and chooses the entry of
//                                    the menu that opens (in a submenu too);
//                                    "menu-missing\t<entry>" when it has none
//   openmenu, menuitems, menuchoose  a tree row's context menu, opened by its
//                                    path, and its entries (see Run)
//   edit <window> <tree> <path> <column> <text>   edits an editable row
//                                    (child indexes joined by ".")
//
// A password field's text is never given out.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

class QSocketNotifier;

class TestControlChannel : public QObject {
    Q_OBJECT
public:
    // Does nothing unless the environment asks for the channel.
    TestControlChannel();
    ~TestControlChannel() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnInput();
    void Run(const QStringList& command);
    void Write(const QString& line);
    QWidget* Window(const QString& name) const;
    QWidget* Child(const QString& window, const QString& child) const;
    // The chat windows' verbs (rows, activate, enter, found); false for any other.
    bool RunChatCommand(const QString& verb, QWidget* child, const QStringList& command);
    // The main window, or an object inside it named by object or class name.
    QObject* Object(const QString& name) const;

    QSocketNotifier* m_notifier = nullptr;
    QByteArray m_input;
    QList<QPointer<QWidget>> m_shown;
    // The entry a context menu asked for by "menu" chooses when it shows.
    QString m_menuEntry;
};
