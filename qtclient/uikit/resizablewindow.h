// ResizableWindow: a window as the window-size manager sees it. The main
// window implements it; its signals report the normal (not maximised)
// geometry after the window was moved or resized.
#pragma once

#include <QObject>

class ResizableWindow : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual int GetX() = 0;
    virtual int GetY() = 0;
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    // Moves the window, keeping its size.
    virtual void SetPosition(int x, int y) = 0;
    // Resizes the window, keeping its position.
    virtual void SetSize(int width, int height) = 0;

signals:
    void WindowMoved(int x, int y);
    void WindowResized(int width, int height);
};
