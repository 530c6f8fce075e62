/*
 * Fills a form with a message and up to two buttons, which end the dialog as accepted or rejected.
 * The default sound is muted by the constructor and restored by the destructor, so the box's
 * lifetime sets the silent period. question() shows the order of calls: texts first, then
 * centring, then exec().
 */
#include "ui/MessageBox.h"

#include "ui_MessageBox.h"

#include <QCoreApplication>
#include <QLayout>

MessageBox::MessageBox(QWidget *owner)
    : Dialog(nullptr)
    , m_ui(new Ui::MessageBox)
{
    Q_UNUSED(owner);
    m_ui->setupUi(this);
    connect(m_ui->okBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Stays hidden until setButtonTexts() gives it a text.
    m_ui->cancelBtn->hide();
    reserveTitleBarSpace();
    setupDialog();
    muteDefaultSound();
}

MessageBox::~MessageBox()
{
    restoreDefaultSound();
    // This frees only the struct of pointers; the widgets are children of the box and go with it.
    delete m_ui;
}

void MessageBox::setText(const QString &text)
{
    // Before the box is first shown its layout has not run yet; measure at
    // the width the label will really have.
    if (!isVisible())
        layout()->activate();
    QLabel *label = m_ui->messageLbl;
    // The old and new text are measured at the same width: if the old one needs 20 px and the new
    // one 60, the box grows by 40.
    const int before = label->heightForWidth(label->width());
    label->setText(text);
    const int after = label->heightForWidth(label->width());
    if (after - before > 0)
        resize(width(), height() + (after - before));
}

void MessageBox::setButtonTexts(const QString &okText, const QString &cancelText)
{
    m_ui->okBtn->setText(okText);
    m_ui->cancelBtn->setText(cancelText);
    m_ui->okBtn->setVisible(!okText.isEmpty());
    m_ui->cancelBtn->setVisible(!cancelText.isEmpty());
}

bool MessageBox::question(const QString &title, const QString &text, QWidget *owner)
{
    MessageBox box(owner);
    box.setWindowTitle(title);
    box.setText(text);
    box.setButtonTexts(QCoreApplication::translate("MessageBox", "Yes"),
                       QCoreApplication::translate("MessageBox", "No"));
    // Centred after setText(), which may have changed the height.
    centerOnParent(&box, owner);
    return box.exec() == QDialog::Accepted;
}

bool MessageBox::hasTitleBar()
{
    return true;
}
