#include "importexport/DocumentModifiedDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

DocumentModifiedDialog::DocumentModifiedDialog(QWidget *parent)
    : Dialog(parent)
{
    setObjectName(QStringLiteral("DocumentModifiedDialog"));
    setWindowTitle(tr("Unsaved changes"));
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(tr("The lesson has changed since it was last saved. Do you want to save it?"), this);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: white;"));
    layout->addWidget(text);
    auto *buttons = new QHBoxLayout;
    const struct
    {
        QString name;
        QString text;
        int choice;
    } rows[] = {{QStringLiteral("saveBtn"), tr("Save"), Save},
                {QStringLiteral("discardBtn"), tr("Discard"), Discard},
                {QStringLiteral("cancelBtn"), tr("Cancel"), Cancel}};
    for (const auto &row : rows) {
        auto *button = new QPushButton(row.text, this);
        button->setObjectName(row.name);
        const int choice = row.choice;
        connect(button, &QPushButton::clicked, this, [this, choice] { choose(choice); });
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    resize(480, 200);
    reserveTitleBarSpace();
    setupDialog();
}

void DocumentModifiedDialog::choose(int choice)
{
    m_choice = choice;
    if (choice == Cancel)
        reject();
    else
        accept();
}
