#include "classic/platform/modalscope.h"

#include <QDialog>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <algorithm>

namespace ui {

// The scopes open now, outermost first, and the deletions they hold. Its
// filter sits on every kept object, where Qt's deferred deletion of the
// object arrives as an event: the one moment the deletion can still wait.
class ModalScopeRegistry : public QObject {
public:
    static ModalScopeRegistry &Get()
    {
        // Lives as long as the process: scopes may end while the
        // application object itself goes away.
        static ModalScopeRegistry *registry = new ModalScopeRegistry;
        return *registry;
    }

    static bool Keeps(const ModalScope *scope, const QObject *object)
    {
        return std::any_of(scope->m_kept.begin(), scope->m_kept.end(),
                           [object](const QPointer<QObject> &kept) { return kept.data() == object; });
    }

    bool IsKept(const QObject *object) const
    {
        return std::any_of(m_scopes.begin(), m_scopes.end(),
                           [object](const ModalScope *scope) { return Keeps(scope, object); });
    }

    bool IsHeld(const QObject *object) const { return Contains(m_held, object); }

    void Begin(ModalScope *scope, QWidget *owner)
    {
        for (QObject *object = owner; object; object = object->parent())
            scope->m_kept.emplace_back(object);
        // Code of a window that opens a loop directly: the loop is the
        // window's too.
        if (!m_scopes.empty() && m_scopes.back()->m_kind == ModalScope::kCode) {
            for (const QPointer<QObject> &kept : m_scopes.back()->m_kept) {
                if (kept && !Keeps(scope, kept))
                    scope->m_kept.push_back(kept);
            }
        }
        for (const QPointer<QObject> &kept : scope->m_kept) {
            kept->installEventFilter(this);
            // Its deletion already waits, or comes at the next turn of the
            // loop: nothing more is asked of it.
            if (IsHeld(kept) || Contains(m_released, kept))
                scope->m_cancelled = true;
        }
        m_scopes.push_back(scope);
    }

    void End(ModalScope *scope)
    {
        m_scopes.erase(std::remove(m_scopes.begin(), m_scopes.end(), scope), m_scopes.end());
        for (const QPointer<QObject> &kept : scope->m_kept) {
            if (kept && !IsKept(kept))
                kept->removeEventFilter(this);
        }
        // A deletion nothing holds any more is carried out once the code
        // running now has returned.
        std::vector<QObject *> released;
        for (auto it = m_held.begin(); it != m_held.end();) {
            if (!*it) {
                it = m_held.erase(it);
            } else if (!IsKept(*it)) {
                released.push_back(*it);
                it = m_held.erase(it);
            } else {
                ++it;
            }
        }
        m_released.erase(std::remove(m_released.begin(), m_released.end(), QPointer<QObject>()), m_released.end());
        for (QObject *object : released) {
            m_released.emplace_back(object);
            (new ReleasedDeletion(object))->deleteLater();
        }
    }

    // The deletion a released one comes to: held again when a scope that
    // began meanwhile keeps the object.
    void Delete(QObject *object)
    {
        m_released.erase(std::remove_if(m_released.begin(), m_released.end(),
                                        [object](const QPointer<QObject> &released) {
                                            return !released || released.data() == object;
                                        }),
                         m_released.end());
        if (IsKept(object))
            Hold(object);
        else
            delete object;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::DeferredDelete || !IsKept(watched))
            return false;
        Hold(watched);
        return true;
    }

private:
    // A released deletion is not asked of the object itself: Qt folds a
    // second deferred deletion of an object into its first one (the one
    // held here) while other events wait for the object, and the object
    // would never go. A new object's deferred deletion stands alone and
    // comes when the object's own would have come: once the loop that was
    // running when it was asked for has had its turn.
    class ReleasedDeletion : public QObject {
    public:
        explicit ReleasedDeletion(QObject *object) : m_object(object) {}
        ~ReleasedDeletion() override
        {
            if (m_object)
                ModalScopeRegistry::Get().Delete(m_object);
        }

    private:
        QPointer<QObject> m_object;
    };

    void Hold(QObject *watched)
    {
        if (!IsHeld(watched))
            m_held.emplace_back(watched);
        // Gone from the user's point of view now.
        if (watched->isWidgetType())
            static_cast<QWidget *>(watched)->hide();
        // The loops that keep it end, innermost first, as if cancelled.
        const std::vector<ModalScope *> open = m_scopes;
        for (auto it = open.rbegin(); it != open.rend(); ++it) {
            ModalScope *scope = *it;
            if (scope->m_cancelled || !Keeps(scope, watched))
                continue;
            scope->m_cancelled = true;
            EndLoop(scope->m_loop);
        }
    }

    static bool Contains(const std::vector<QPointer<QObject>> &objects, const QObject *object)
    {
        return std::any_of(objects.begin(), objects.end(),
                           [object](const QPointer<QObject> &listed) { return listed.data() == object; });
    }

    static void EndLoop(QWidget *loop)
    {
        if (!loop)
            return;
        if (auto *dialog = qobject_cast<QDialog *>(loop))
            dialog->reject();
        else
            loop->hide(); // a menu's loop ends as the menu hides
    }

    std::vector<ModalScope *> m_scopes;
    std::vector<QPointer<QObject>> m_held;
    // Released deletions not carried out yet.
    std::vector<QPointer<QObject>> m_released;
};

ModalScope::ModalScope(QWidget *owner, Kind kind, QWidget *loop) : m_kind(kind), m_loop(loop)
{
    ModalScopeRegistry::Get().Begin(this, owner);
}

ModalScope::~ModalScope()
{
    ModalScopeRegistry::Get().End(this);
}

void ModalScope::SetLoop(QWidget *loop)
{
    m_loop = loop;
}

bool ModalScope::IsDeletionHeld(const QObject *object)
{
    return ModalScopeRegistry::Get().IsHeld(object);
}

} // namespace ui
