#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class DialogServices;

namespace Ui {
class QuizToolbar;
}

/// The dark strip above a quiz card while its text is edited in place: two
/// radio buttons that mark the card as a correct or an incorrect answer and a
/// button that chooses the card's picture. None of its buttons takes the
/// keyboard focus, so the text editor keeps it. A child of the canvas, made
/// and closed by the card. GUI thread only.
class QuizToolbar : public QWidget
{
    Q_OBJECT

public:
    /// A tool bar without services: its picture button does nothing.
    explicit QuizToolbar(QWidget *parent = nullptr);
    /// A tool bar whose picture button runs the picture chooser of
    /// `services` (the file browser in its picture mode; a local path or a
    /// web address). `services` is not owned and outlives the tool bar.
    explicit QuizToolbar(DialogServices &services, QWidget *parent = nullptr);
    ~QuizToolbar() override;

    bool isCorrectChecked() const;
    /// Checking "Correct answer" unchecks "Incorrect answer" and the other
    /// way round.
    void setCorrectChecked(bool correct);

    /// "*.<suffix>" for every picture suffix, in the list's order.
    static QStringList imageNameFilters();

    Ui::QuizToolbar *form() const { return ui; }

signals:
    /// A picture was chosen: a local path or a web address.
    void imageSelected(QString filePath);

public slots:
    /// Opens the picture chooser; emits imageSelected unless it was cancelled.
    void selectImage();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DialogServices &m_services;
    Ui::QuizToolbar *ui;
};
