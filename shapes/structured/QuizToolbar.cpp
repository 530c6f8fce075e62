#include "shapes/structured/QuizToolbar.h"

#include "app/FileTypes.h"

#include "ui_QuizToolbar.h"

#include <QPaintEvent>
#include <QPainter>

namespace {
QuizToolbar::ImageBrowser &imageBrowser()
{
    static QuizToolbar::ImageBrowser browser;
    return browser;
}
} // namespace

void QuizToolbar::setImageBrowser(ImageBrowser browser)
{
    imageBrowser() = std::move(browser);
}

QuizToolbar::QuizToolbar(QWidget *parent)
    : QWidget(parent)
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
    if (!imageBrowser())
        return;
    const QString path = imageBrowser()(imageNameFilters());
    if (!path.isEmpty())
        emit imageSelected(path);
}

void QuizToolbar::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor(QStringLiteral("#383838")));
}
