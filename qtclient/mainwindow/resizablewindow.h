// A resizable window as the window-size manager sees it: its geometry, two
// operations to move and resize it, and the signals that report the normal
// (not maximised) geometry after the user moved or resized it.
#pragma once

#include <QObject>

class ResizableWindow : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

public slots:
    virtual int GetX() = 0;
    virtual int GetY() = 0;
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    // Moves the window, keeping its size.
    virtual void MoveTo(int x, int y) = 0;
    // Resizes the window, keeping its position.
    virtual void ResizeTo(int width, int height) = 0;

signals:
    void WindowMoved(int x, int y);
    void WindowResized(int width, int height);
};
