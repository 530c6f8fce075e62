/*
 * Builds a small form with a port box and two buttons that both accept the dialog, so the stop
 * flag, set just before accepting, is what tells them apart. The accepted senders are read from
 * the settings once, at construction, and do not follow later changes while the dialog exists. A
 * port problem can be shown or cleared at any time through setPortProblem, which also fits the
 * dialog's height to the wrapped text.
 */
#include "medical/MedicalConnectDialog.h"

#include "app/Settings.h"
#include "hl7/HL7SocketServer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>

namespace {
/// The form's height without the port problem line.
constexpr int kFormHeight = 154;
} // namespace

MedicalConnectDialog::MedicalConnectDialog(QWidget *parent)
    : Dialog(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("MedicalConnectDialog"));
    setWindowTitle(tr("Dialog"));
    resize(287, kFormHeight);
    setStyleSheet(QStringLiteral("QLabel { color: white; }"));

    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(tr("TCP port:"), this);
    m_portBox = new QLineEdit(tr("7711"), this);
    m_portBox->setObjectName(QStringLiteral("portBox"));
    row->addWidget(label);
    row->addWidget(m_portBox);
    layout->addLayout(row);
    // Who may send: the listener takes its senders from the settings.
    m_sendersLabel = new QLabel(sendersText(hl7AllowedSenders()), this);
    m_sendersLabel->setObjectName(QStringLiteral("sendersLbl"));
    m_sendersLabel->setWordWrap(true);
    layout->addWidget(m_sendersLabel);
    m_problemLabel = new QLabel(this);
    m_problemLabel->setObjectName(QStringLiteral("problemLbl"));
    m_problemLabel->setWordWrap(true);
    // The label's own style sheet wins over the dialog's white rule for labels.
    m_problemLabel->setStyleSheet(QStringLiteral("QLabel { color: #FF6B5E; }"));
    // A hidden widget takes no room in the layout, so the form starts at its plain height.
    m_problemLabel->hide();
    layout->addWidget(m_problemLabel);
    auto *buttons = new QHBoxLayout;
    auto *startBtn = new QPushButton(tr("Start"), this);
    startBtn->setObjectName(QStringLiteral("startBtn"));
    auto *stopBtn = new QPushButton(tr("Stop"), this);
    stopBtn->setObjectName(QStringLiteral("stopBtn"));
    buttons->addWidget(startBtn);
    buttons->addWidget(stopBtn);
    layout->addLayout(buttons);

    setupDialog();
    muteDefaultSound();
    connect(startBtn, &QPushButton::clicked, this, &MedicalConnectDialog::start);
    connect(stopBtn, &QPushButton::clicked, this, &MedicalConnectDialog::stop);
}

MedicalConnectDialog::~MedicalConnectDialog()
{
    restoreDefaultSound();
}

// Two senders A and B read "Accepts messages from A, B."; an empty list means local messages only.
QString MedicalConnectDialog::sendersText(const QStringList &senders)
{
    if (senders.isEmpty())
        return tr("Accepts messages from this computer only.");
    return tr("Accepts messages from %1.").arg(senders.join(QStringLiteral(", ")));
}

QString MedicalConnectDialog::portProblemText(int port, const QString &reason)
{
    // The reason is the system's text of the bind error; only a port in use
    // is some other listener's.
    QString why;
    // The cause is recognised by comparing texts, so the reason has to be worded as
    // socketErrorText words it; other wording falls through to the general sentence.
    if (reason == socketErrorText(EADDRINUSE))
        why = tr("Another table or program is listening on it.");
    else if (reason == socketErrorText(EACCES) || reason == socketErrorText(EPERM))
        why = tr("The system does not let this program open it (ports below 1024 are usually kept for "
                 "the system's own services).");
    else
        why = tr("The system does not let this program listen on it now.");
    // The port fills %1 first. Reason and explanation then go in with a single call, so a percent
    // sign followed by a digit inside the reason is not taken for a placeholder.
    return tr("Not listening: port %1 cannot be opened (%2). %3 This table tries again every second. "
              "Stop, then Start on another port.")
        .arg(port)
        .arg(reason, why);
}

void MedicalConnectDialog::setPortProblem(int port, const QString &reason)
{
    // Text and visibility are set before the height is worked out below, since both decide how
    // much room the line needs.
    m_problemLabel->setText(reason.isEmpty() ? QString() : portProblemText(port, reason));
    m_problemLabel->setVisible(!reason.isEmpty());
    // The wrapped lines take the height they need at the dialog's width.
    QLayout *form = layout();
    // Forces the layout to take in the changed label now; otherwise the height could come from the
    // earlier state.
    form->activate();
    const int needed = form->hasHeightForWidth() ? form->totalHeightForWidth(width()) : form->sizeHint().height();
    // The width stays as it is. A needed height of 210 gives 210, one of 140 gives 154, so
    // clearing the problem brings the form back to its plain height if nothing else needs more.
    resize(width(), std::max(kFormHeight, needed));
}

int MedicalConnectDialog::port() const
{
    bool ok = false;
    // Base 10 is fixed, so "010" is ten and "0x10" is no number. Empty text, letters or a value
    // too large for an int clear ok and give 0.
    const int value = m_portBox->text().toInt(&ok, 10);
    return ok ? value : 0;
}

void MedicalConnectDialog::setPort(int port)
{
    m_portBox->setText(QString::number(port));
}

void MedicalConnectDialog::start()
{
    // Cleared explicitly, so an earlier Stop does not linger when the same dialog is run again.
    m_stop = false;
    accept();
}

void MedicalConnectDialog::stop()
{
    // Set before accept, because accepting can hand control back to code that reads the flag.
    m_stop = true;
    accept();
}
