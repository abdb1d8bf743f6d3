#include "classic/views/viewhost.h"

#include "classic/uikit/formviewbase.h"
#include "classic/uikit/framehost.h"

ui::ChildFrame *ViewHost::Open(CFormViewBase *view)
{
    if (!view)
        return nullptr;
    // The frame takes the size the view was made with (the main frame
    // sizes and places its own children).
    const QSize size = view->size();
    if (FrameHost *frame = FrameHost::GetInstance())
        return frame->OpenView(view);
    auto *child = new ui::ChildFrame;
    child->setWidget(view);
    child->commands = view;
    child->resize(size + QSize(8, 30));
    child->show();
    view->OnCreate();
    return child;
}
