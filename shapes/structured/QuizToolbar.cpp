/*
 * Builds the strip from its generated form and wires the picture button to selectImage, which asks
 * the dialog services for a path and passes a non-empty one on through imageSelected. The answer
 * choice lives only in the two radio buttons, so reading or setting it goes straight to them.
 */
#include "shapes/structured/QuizToolbar.h"

#include "app/FileTypes.h"
#include "ui/DialogServices.h"

#include "ui_QuizToolbar.h"

#include <QPaintEvent>
#include <QPainter>

QuizToolbar::QuizToolbar(QWidget *parent)
    : QuizToolbar(DialogServices::none(), parent)
{
}

QuizToolbar::QuizToolbar(DialogServices &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , ui(new Ui::QuizToolbar)
{
    ui->setupUi(this);
    connect(ui->imageBtn, &QToolButton::clicked, this, &QuizToolbar::selectImage);
}

QuizToolbar::~QuizToolbar()
{
    delete ui;
}

bool QuizToolbar::isCorrectChecked() const
{
    return ui->correctBtn->isChecked();
}

void QuizToolbar::setCorrectChecked(bool correct)
{
    // Unchecking the checked button of an exclusive pair has no effect in Qt, so false is set by
    // checking the other button. When neither is checked, false changes nothing.
    if (correct)
        ui->correctBtn->setChecked(true);
    else if (ui->correctBtn->isChecked())
        ui->incorrectBtn->setChecked(true);
}

QStringList QuizToolbar::imageNameFilters()
{
    QStringList filters;
    for (const QString &suffix : imageSuffixes)
        filters << QStringLiteral("*.") + suffix;
    return filters;
}

void QuizToolbar::selectImage()
{
    if (!m_services.canBrowseForPictures())
        return;
    const QString path =
        m_services.browseForPicture(DialogServices::PictureUse::CardPicture, imageNameFilters(), this);
    if (!path.isEmpty())
        emit imageSelected(path);
}

void QuizToolbar::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor(QStringLiteral("#383838")));
}
