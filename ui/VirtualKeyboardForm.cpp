/*
 * Builds the keyboard dialog in a fixed order: named widgets first, then the texts, then the slot
 * connections, which look children up by those names.
 */
#include "ui/VirtualKeyboardForm.h"

#include <QCoreApplication>
#include <QDialog>
#include <QQuickWidget>
#include <QVBoxLayout>

void VirtualKeyboardForm::setupUi(QDialog *dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("VirtualKeyboard"));
    dialog->resize(684, 341);
    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    quickWidget = new QQuickWidget(dialog);
    quickWidget->setObjectName(QStringLiteral("quickWidget"));
    // The QML root item takes the widget's size, so resizing the dialog resizes the keyboard
    // through the layout.
    quickWidget->setResizeMode(QQuickWidget::SizeRootObjectToView);
    verticalLayout->addWidget(quickWidget);
    retranslateUi(dialog);
    QMetaObject::connectSlotsByName(dialog);
}

void VirtualKeyboardForm::retranslateUi(QDialog *dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("VirtualKeyboard", "Virtual Keyboard"));
}
