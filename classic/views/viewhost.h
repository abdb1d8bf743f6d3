#pragma once

// Where the chat managers put a new window: a child frame of the main
// window when there is one, otherwise a frame of its own (tests, and the
// short time before the main window exists).

class CFormViewBase;

namespace ui {
class ChildFrame;
}

class ViewHost {
public:
    // Places the view in a new, shown child frame; null when none could be
    // made (the view is then deleted).
    static ui::ChildFrame *Open(CFormViewBase *view);
};
