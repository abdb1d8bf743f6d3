/*
 * Opens a view in the main window's frame host when one exists, or else in a standalone ChildFrame
 * that routes commands to the view. The frame is the view's size plus 8×30, so a 400×300 view gets
 * a frame of at least 408×330.
 */
#include "classic/views/viewhost.h"

#include "classic/uikit/formviewbase.h"
#include "classic/uikit/framehost.h"

ui::ChildFrame *ViewHost::Open(CFormViewBase *view)
{
    if (!view)
        return nullptr;
    // The frame takes the size the view was made with.
    const QSize size = view->size();
    if (FrameHost *frame = FrameHost::GetInstance()) {
        ui::ChildFrame *child = frame->OpenView(view);
        child->resize(child->sizeHint().expandedTo(size + QSize(8, 30)));
        return child;
    }
    auto *child = new ui::ChildFrame;
    child->setWidget(view);
    child->commands = view;
    child->resize(size + QSize(8, 30));
    child->show();
    view->OnCreate();
    return child;
}
