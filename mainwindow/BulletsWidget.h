#pragma once

#include <QWidget>

/// The row of page bullets: one 8 px dot per page, the current page's blue.
/// A mouse release is reported as click (right button: rightClick). The
/// owner places the widget again on layoutInvalid. GUI thread only.
class BulletsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit BulletsWidget(QWidget *parent = nullptr);

    /// Stores both and resizes to count x 8 + (count - 1) x 32 by 28.
    void setBullets(int current, int count);
    int current() const { return m_current; }
    int count() const { return m_count; }

    static constexpr int bulletSize = 8;
    static constexpr int spacing = 32;

signals:
    void layoutInvalid();
    void click();
    void rightClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_current = 0;
    int m_count = 1;
};
