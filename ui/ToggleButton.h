#pragma once

#include <QAbstractButton>
#include <QString>

/// A two-state switch: a blue rounded pill with a white knob and a label. The
/// knob sits on the right while unchecked (label "OFF" to its left) and on the
/// left while checked (label "ON" to its right). Users listen to the button's
/// own toggled() and clicked() signals. Geometry in widget pixels; GUI thread.
class ToggleButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ToggleButton(QWidget *parent);

    /// True when the button is not checked.
    bool isOff() const;

    /// Replace the label of one state. Neither repaints nor changes text();
    /// the new label shows from the next paint.
    void setOffLabel(const QString &label);
    void setOnLabel(const QString &label);
    QString offLabel() const { return m_offLabel; }
    QString onLabel() const { return m_onLabel; }

    /// The single-line size of text() plus 6 px each way, widened by 1.6 x
    /// its height for the knob.
    QSize sizeHint() const override;

    /// Centre and radius of the knob for the current state and size.
    QPoint knobCenter() const;
    int knobRadius() const;
    /// The rectangle the label is centred in for the current state and size.
    QRect labelRect() const;

protected:
    void nextCheckState() override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_offLabel = QStringLiteral("OFF");
    QString m_onLabel = QStringLiteral("ON");
};
