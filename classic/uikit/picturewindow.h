#pragma once

// A small window that shows one picture and fits itself to the picture's
// size once, when first shown; resized later, the picture is stretched.
// The picture is decoded only when its announced size is reasonable.

#include <QByteArray>
#include <QImage>
#include <QWidget>

class CPictureWindow : public QWidget {
public:
    // Larger pictures are refused before anything is decoded: a header of
    // a few bytes may announce any size, and the decoded image takes four
    // bytes a pixel (a camera's photo fits, 8192 by 8192 would be 256 MB).
    static constexpr int kMaxSide = 8192;
    static constexpr qint64 kMaxPixels = 16 * 1000 * 1000;

    explicit CPictureWindow(const QByteArray &bytes, QWidget *parent = nullptr);

    bool IsValid() const { return !m_image.isNull(); }
    QSize PictureSize() const { return m_image.size(); }

    static QImage Load(const QByteArray &bytes);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QImage m_image;
    QSize m_fitted;
};
