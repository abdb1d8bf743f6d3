#pragma once

// A window is never destroyed under a loop it started. The modal loops of
// the window thread (message boxes, dialogs, tracked menus) serve the
// pump's posted and timed calls, so a server message can close a window
// while one of that window's menus or dialogs waits for the user. Qt would
// carry the deletion out inside that very loop, taking down the menu or
// dialog the window's code holds on its stack and leaving that code to go
// on with a deleted object.
//
// A scope marks the window whose code runs a loop, with every window that
// holds it, as kept. A deletion asked for while a window is kept waits: the
// window is hidden at once and the loops of the scopes that keep it end as
// if the user had cancelled them. Once the last scope that keeps it has
// ended, the deletion is carried out after the code that opened the scope
// has returned to the loop further out, whatever else waits for the window.

#include <QPointer>

#include <vector>

class QObject;
class QWidget;

namespace ui {

class ModalScope {
public:
    enum Kind {
        // The loop of a box, dialog or menu.
        kLoop,
        // A stretch of a window's code that opens loops (a shared popup's
        // command handling, say): the loops opened directly in it, whoever
        // owns them, belong to the window as well.
        kCode
    };

    // owner: the window whose code runs (null: none); it and the windows
    // that hold it are kept. loop: the window whose loop the scope runs,
    // ended when a kept window is to be deleted (null: none, or not made
    // yet; see SetLoop).
    ModalScope(QWidget *owner, Kind kind, QWidget *loop = nullptr);
    ~ModalScope();

    ModalScope(const ModalScope &) = delete;
    ModalScope &operator=(const ModalScope &) = delete;

    void SetLoop(QWidget *loop);
    // True once a window the scope keeps is to be deleted, also when it
    // already was as the scope began: the caller takes its loop as
    // cancelled, and opens none.
    bool Cancelled() const { return m_cancelled; }

    // Whether a deletion of the object waits for scopes to end.
    static bool IsDeletionHeld(const QObject *object);

private:
    friend class ModalScopeRegistry;

    Kind m_kind;
    std::vector<QPointer<QObject>> m_kept;
    QPointer<QWidget> m_loop;
    bool m_cancelled = false;
};

} // namespace ui
