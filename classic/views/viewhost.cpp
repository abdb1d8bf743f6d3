#include "classic/views/viewhost.h"

#include "classic/shell/formviewbase.h"
#include "classic/shell/mainframe.h"

ui::ChildFrame *ViewHost::Open(CFormViewBase *view)
{
    if (!view)
        return nullptr;
    if (CMainFrame *frame = CMainFrame::GetInstance())
        return frame->OpenView(view);
    auto *child = new ui::ChildFrame;
    child->setWidget(view);
    child->commands = view;
    child->resize(480, 320);
    child->show();
    view->OnCreate();
    return child;
}
