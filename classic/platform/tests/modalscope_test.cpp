// A window closed while one of its own boxes, dialogs or menus waits for the
// user: the loop ends as if cancelled, the window is hidden at once and
// deleted only after the code that opened the loop has returned. Loops that
// a window's code opens directly belong to it even when they have another
// parent; once the window is on its way out, it opens no more.
#include "classic/platform/mdiframe.h"
#include "classic/platform/modal.h"
#include "classic/platform/modalscope.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A child frame that deletes itself once closed, holding a view, as the
// program's windows are.
struct Window {
    Window() : frame(new ui::ChildFrame), view(new QWidget)
    {
        frame->setWidget(view);
        frame->show();
    }
    ~Window() { delete frame.data(); }
    QPointer<ui::ChildFrame> frame;
    QPointer<QWidget> view;
};

// Runs open() with the window closed from the first event its loop serves,
// as a server message served inside the loop closes it. A loop still open
// long after is closed, so that a failing case ends.
class ClosedUnderItsLoop : public ::testing::Test {
protected:
    void SetUp() override { ui::SetModalDriver(nullptr); }
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    int RunWhileClosed(const std::function<int()> &open)
    {
        QPointer<ui::ChildFrame> frame = window.frame;
        QTimer::singleShot(0, [frame] {
            if (frame)
                frame->close();
        });
        rescue = std::make_unique<ui::LoopRescue>();
        return open();
    }
    bool Rescued() const { return rescue && rescue->Rescued(); }

    Window window;
    std::unique_ptr<ui::LoopRescue> rescue;
};

struct LoopCase {
    const char *name;
    std::function<int(QWidget *view)> open;
    int cancelled;
};

class WindowLoops : public ClosedUnderItsLoop, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(WindowLoops, EndAsCancelledAndTheWindowGoesOnceTheyHaveReturned)
{
    const LoopCase &loop = GetParam();
    QPointer<ui::ChildFrame> frame = window.frame;
    const int result = RunWhileClosed([&] { return loop.open(window.view); });

    EXPECT_FALSE(Rescued()) << "the loop stayed open";
    EXPECT_EQ(result, loop.cancelled);
    ASSERT_FALSE(frame.isNull()) << "deleted under the code that opened the loop";
    EXPECT_FALSE(frame->isVisible());
    EXPECT_FALSE(ui::ModalScope::IsDeletionHeld(frame));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull());
}

INSTANTIATE_TEST_SUITE_P(
    OfTheView, WindowLoops,
    ::testing::Values(LoopCase{"MenuOfTheView",
                               [](QWidget *view) {
                                   QMenu menu(view);
                                   menu.addAction(QStringLiteral("Item"))->setData(7);
                                   return ui::TrackMenu(&menu, QPoint(0, 0));
                               },
                               0},
                      LoopCase{"MenuForTheView",
                               [](QWidget *view) {
                                   QMenu menu;
                                   menu.addAction(QStringLiteral("Item"))->setData(7);
                                   return ui::TrackMenu(&menu, QPoint(0, 0), view);
                               },
                               0},
                      LoopCase{"DialogOfTheView",
                               [](QWidget *view) {
                                   QDialog dialog(view);
                                   return ui::ExecDialog(&dialog);
                               },
                               int(QDialog::Rejected)},
                      LoopCase{"QuestionOfTheView",
                               [](QWidget *view) { return int(ui::MsgYesNo(QStringLiteral("Sure?"), view)); }, 0}),
    [](const ::testing::TestParamInfo<LoopCase> &info) { return std::string(info.param.name); });

TEST_F(ClosedUnderItsLoop, LoopsTheWindowsCodeOpensBelongToItWhateverTheirParent)
{
    QWidget elsewhere; // the window dialogs of a shared popup belong to
    QPointer<ui::ChildFrame> frame = window.frame;
    ui::RecordingDriver driver;
    int first = -1;
    bool second = true;
    {
        ui::ModalScope inUse(window.view, ui::ModalScope::kCode);
        first = RunWhileClosed([&] {
            QDialog dialog(&elsewhere);
            return ui::ExecDialog(&dialog);
        });
        ASSERT_FALSE(frame.isNull());
        // On its way out, the window asks nothing more.
        ui::SetModalDriver(&driver);
        second = ui::MsgYesNo(QStringLiteral("And now?"));
        ui::SetModalDriver(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(frame.isNull()) << "deleted under the window's code";
    }
    EXPECT_FALSE(Rescued()) << "the dialog stayed open";
    EXPECT_EQ(first, int(QDialog::Rejected));
    EXPECT_FALSE(second);
    EXPECT_TRUE(driver.boxes.empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull());
}

// Between the end of its last loop and its deletion, a window closed under
// the loop asks nothing more either.
TEST_F(ClosedUnderItsLoop, AWindowWhoseDeletionIsDueOpensNoFurtherLoop)
{
    QPointer<ui::ChildFrame> frame = window.frame;
    RunWhileClosed([&] { return int(ui::MsgYesNo(QStringLiteral("Sure?"), window.view)); });
    ASSERT_FALSE(frame.isNull());
    ui::RecordingDriver driver;
    ui::SetModalDriver(&driver);
    EXPECT_FALSE(ui::MsgYesNo(QStringLiteral("And now?"), window.view));
    ui::SetModalDriver(nullptr);
    EXPECT_TRUE(driver.boxes.empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull());
}

// Qt folds a second deferred deletion of an object into its first one while
// other events wait for the object; the first was the one held back.
TEST_F(ClosedUnderItsLoop, TheWindowGoesAlsoWhenOtherEventsWaitForItAsItsLastLoopEnds)
{
    QPointer<ui::ChildFrame> frame = window.frame;
    {
        ui::ModalScope inUse(window.view, ui::ModalScope::kCode);
        const int result = RunWhileClosed([&] {
            QDialog dialog(window.view);
            return ui::ExecDialog(&dialog);
        });
        EXPECT_EQ(result, int(QDialog::Rejected));
        ASSERT_FALSE(frame.isNull());
        // The window's code goes on and asks something more of the window.
        QCoreApplication::postEvent(frame, new QEvent(QEvent::User));
    }
    EXPECT_FALSE(Rescued()) << "the dialog stayed open";
    ASSERT_FALSE(frame.isNull()) << "deleted under the window's code";
    EXPECT_FALSE(ui::ModalScope::IsDeletionHeld(frame));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull()) << "its deletion was lost";
}

// A menu of the window inside a dialog of the window, the window closed
// while the menu is open: both end as cancelled, the window stays until the
// dialog has returned too, and goes then, another event queued for it or not.
TEST_F(ClosedUnderItsLoop, ALoopInsideALoopLetsTheWindowGoOnceTheOuterHasReturned)
{
    QPointer<ui::ChildFrame> frame = window.frame;
    QPointer<QWidget> view = window.view;
    rescue = std::make_unique<ui::LoopRescue>();
    int menuResult = -1;
    bool keptAfterTheMenu = false;
    bool heldAfterTheMenu = false;
    int dialogResult = -1;
    {
        QDialog dialog(view);
        QTimer::singleShot(0, &dialog, [&] {
            QTimer::singleShot(0, [frame] {
                if (frame)
                    frame->close();
            });
            QMenu menu(view);
            menu.addAction(QStringLiteral("Item"))->setData(7);
            menuResult = ui::TrackMenu(&menu, QPoint(0, 0));
            keptAfterTheMenu = !frame.isNull();
            heldAfterTheMenu = ui::ModalScope::IsDeletionHeld(frame);
            if (frame)
                QCoreApplication::postEvent(frame, new QEvent(QEvent::User));
        });
        dialogResult = ui::ExecDialog(&dialog);
        EXPECT_FALSE(frame.isNull()) << "deleted under the code that opened the dialog";
    }
    EXPECT_FALSE(Rescued()) << "a loop stayed open";
    EXPECT_EQ(menuResult, 0);
    EXPECT_EQ(dialogResult, int(QDialog::Rejected));
    EXPECT_TRUE(keptAfterTheMenu);
    EXPECT_TRUE(heldAfterTheMenu) << "let go while the dialog still ran";
    ASSERT_FALSE(frame.isNull());
    EXPECT_FALSE(frame->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull()) << "its deletion was lost";
}

TEST_F(ClosedUnderItsLoop, AWindowNotInvolvedKeepsItsLoopAndGoesAtOnce)
{
    // The loop is another window's: the closed one goes inside it.
    Window other;
    QPointer<ui::ChildFrame> frame = window.frame;
    bool stillOpen = false;
    RunWhileClosed([&] {
        QMenu menu(other.view);
        menu.addAction(QStringLiteral("Item"))->setData(7);
        // Looks again at each turn of the menu's loop until the closed
        // window is gone, then lets the menu go.
        std::function<void()> look = [&] {
            if (!frame.isNull() && !Rescued()) {
                QTimer::singleShot(0, &menu, look);
                return;
            }
            stillOpen = menu.isVisible();
            menu.hide();
        };
        QTimer::singleShot(0, &menu, look);
        return ui::TrackMenu(&menu, QPoint(0, 0));
    });
    EXPECT_FALSE(Rescued()) << "the closed window stayed";
    EXPECT_TRUE(stillOpen);
}

} // namespace
