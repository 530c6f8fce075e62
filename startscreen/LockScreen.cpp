#include "startscreen/LockScreen.h"

#include "app/PinVerifier.h"
#include "app/Settings.h"
#include "mainwindow/LessonCanvasServices.h"
#include "ui/Animations.h"
#include "ui/MessageBox.h"

#include "ui_LockScreen.h"

#include <QPropertyAnimation>
#include <QPushButton>
#include <QSequentialAnimationGroup>

namespace {

// The lesson window's canvases run the lock screen through their services
// (the lesson window lives below us).
[[maybe_unused]] const bool lockScreenMakerInstalled = [] {
    LessonCanvasServices::instance().setLockScreenMaker([]() -> QDialog * { return new LockScreen(nullptr); });
    return true;
}();

constexpr int shakeDistance = 33;

} // namespace

LockScreen::LockScreen(QWidget *lockedWidget)
    : Dialog(nullptr)
    , ui(new Ui::LockScreen)
{
    Q_UNUSED(lockedWidget);
    ui->setupUi(this);
    setupDialog();

    connect(ui->num0Btn, &QPushButton::clicked, this, &LockScreen::num0);
    connect(ui->num1Btn, &QPushButton::clicked, this, &LockScreen::num1);
    connect(ui->num2Btn, &QPushButton::clicked, this, &LockScreen::num2);
    connect(ui->num3Btn, &QPushButton::clicked, this, &LockScreen::num3);
    connect(ui->num4Btn, &QPushButton::clicked, this, &LockScreen::num4);
    connect(ui->num5Btn, &QPushButton::clicked, this, &LockScreen::num5);
    connect(ui->num6Btn, &QPushButton::clicked, this, &LockScreen::num6);
    connect(ui->num7Btn, &QPushButton::clicked, this, &LockScreen::num7);
    connect(ui->num8Btn, &QPushButton::clicked, this, &LockScreen::num8);
    connect(ui->num9Btn, &QPushButton::clicked, this, &LockScreen::num9);

    muteDefaultSound();
}

LockScreen::~LockScreen()
{
    restoreDefaultSound();
    // A shake still running animates this dialog: it must not outlive it.
    delete m_shake.data();
    delete ui;
}

int LockScreen::exec()
{
    QString refusal;
    switch (lockScreenPinState()) {
    case LockPinState::NotSet:
    case LockPinState::Set:
        return Dialog::exec();
    case LockPinState::NotTypable:
        // The pad only types digits: locking with this PIN would lock the
        // board for good.
        refusal = tr("The lock screen PIN must be four digits. Please set a four-digit PIN in the settings.");
        break;
    case LockPinState::Unknown:
        // A PIN may be set that cannot be checked now; opening with any
        // digits would let anybody in, and no digits would lock for good.
        refusal = tr("The lock screen PIN cannot be read right now, so the board is not locked. Please set "
                     "the PIN again in the settings.");
        break;
    }
    // Say why, without blocking, and do not lock.
    auto *box = new MessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(tr("Lock screen"));
    box->setText(refusal);
    centerOnParent(box, this);
    box->show();
    setResult(QDialog::Rejected);
    return QDialog::Rejected;
}

bool LockScreen::tryUnlock(const QString &pin)
{
    bool opens = false;
    if (PinVerifier::isFourDigits(pin)) {
        const LockPinState state = lockScreenPinState();
        // Any four digits only on a board whose PIN was never set.
        opens = state == LockPinState::NotSet || (state == LockPinState::Set && checkLockScreenPin(pin));
    }
    if (opens) {
        accept();
        return true;
    }
    ui->codeBox->setText(QString());
    shake();
    return false;
}

void LockScreen::reject()
{
    // Escape, the window's close and every other rejection leave it locked.
}

void LockScreen::num0() { addDigit(QStringLiteral("0")); }
void LockScreen::num1() { addDigit(QStringLiteral("1")); }
void LockScreen::num2() { addDigit(QStringLiteral("2")); }
void LockScreen::num3() { addDigit(QStringLiteral("3")); }
void LockScreen::num4() { addDigit(QStringLiteral("4")); }
void LockScreen::num5() { addDigit(QStringLiteral("5")); }
void LockScreen::num6() { addDigit(QStringLiteral("6")); }
void LockScreen::num7() { addDigit(QStringLiteral("7")); }
void LockScreen::num8() { addDigit(QStringLiteral("8")); }
void LockScreen::num9() { addDigit(QStringLiteral("9")); }

void LockScreen::addDigit(const QString &digit)
{
    ui->codeBox->setText(ui->codeBox->text() + digit);
    const QString entered = ui->codeBox->text();
    if (entered.size() == 4)
        tryUnlock(entered);
}

void LockScreen::shake()
{
    // A wrong PIN during a shake starts again from the resting place, so the
    // pad never drifts away from where its caller put it.
    if (m_shake) {
        delete m_shake.data();
        setGeometry(m_restGeometry);
    }
    m_restGeometry = geometry();
    const QRect left = m_restGeometry.translated(-shakeDistance, 0);
    const QRect right = m_restGeometry.translated(shakeDistance, 0);

    auto *group = new QSequentialAnimationGroup;
    group->addAnimation(createPropertyAnimation(this, "geometry", m_restGeometry, left, 120,
                                                QEasingCurve::InCubic));
    group->addAnimation(createPropertyAnimation(this, "geometry", left, right, 280,
                                                QEasingCurve::InCubic));
    group->addAnimation(createPropertyAnimation(this, "geometry", right, m_restGeometry, 150,
                                                QEasingCurve::InCubic));
    connect(group, &QAbstractAnimation::finished, group, &QObject::deleteLater);
    m_shake = group;
    group->start();
}

bool LockScreen::isResizable()
{
    return false;
}

bool LockScreen::hasCloseButton()
{
    return false;
}

double LockScreen::backgroundOpacity()
{
    return 0.005;
}
