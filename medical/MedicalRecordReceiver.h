#pragma once

// What the medical records install on the HL7 listener: every message the
// listener accepts becomes a MedicalRecord (MedicalRecord::fromHL7Message).
// With a taker set (the ward schedule's), the record is handed to the taker on
// its object's thread (the GUI thread), and the listener's answer waits for
// its verdict: the sender gets AA only for a record the ward applied, and AE
// with the taker's reason for one it refused. Without a taker the record goes
// out through messageReceived() and counts as taken.
//
// A GUI thread that is busy (a large table sorting, a dialog's work) delays
// the verdict, however long, but never turns it into a refusal: the wait ends
// with the verdict, with a stop (cancel(), or the listener stopping), or when
// the sender goes away (HL7MessageReceiver::senderWaiting(): its own time-out
// closed the connection). Stopped or given up before the taker had the
// record, the record is never applied; the listener thread looks at the stop
// and the sender every kSenderCheckMs meanwhile.
//
// Thread: made on the GUI thread and lives there; receiveMessage() runs on the
// listener thread. Held by std::shared_ptr, shared with the listener
// (MedicalListener::setReceiver).

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "hl7/HL7MessageReceiver.h"
#include "medical/MedicalRecord.h"

class MedicalRecordReceiver : public QObject, public HL7MessageReceiver
{
    Q_OBJECT

public:
    /// A message that has waited this long for the verdict is logged (once),
    /// by default; it goes on waiting.
    static constexpr int kDefaultBusyNoticeMs = 20000;
    /// How often a waiting message looks whether its sender still waits.
    static constexpr int kSenderCheckMs = 100;

    /// Decides on the GUI thread what a received record becomes: an empty
    /// text when the ward applied it, else why it did not (the text of the
    /// sender's AE; no patient data in it).
    using Taker = std::function<QString(const MedicalRecordPtr &record)>;

    /// Also registers MedicalRecordPtr with the meta-type system.
    explicit MedicalRecordReceiver(QObject *parent = nullptr);

    /// Hands every record to `taker`, called on `context`'s thread while
    /// `context` lives. Set before the listener starts.
    void setTaker(QObject *context, Taker taker);
    void setBusyNoticeMs(int ms) { m_busyNoticeMs = ms; }
    /// Ends a pending wait for a verdict at once, and every later one: those
    /// messages are refused and their records never reach the taker (one
    /// the taker is applying right then is answered as refused too, so that
    /// a taker that waits for the listener to end never waits for itself).
    /// Any thread; the schedule calls it before it waits for the listener to
    /// end. `reason` is the text of their AE (no patient data); empty: "The
    /// ward schedule stopped receiving".
    void cancel(const QString &reason = QString());
    /// Whether a message waits for the taker's verdict now (tests).
    bool awaitsVerdict() const;

    /// Builds the record with the listener's parse options and moves it to
    /// the application's main thread; then either has the taker decide or
    /// emits messageReceived(). False with the reason when no record could
    /// be made, the taker refused it, the sender went away before the taker
    /// had it, or the receiver was cancelled.
    bool receiveMessage(const QString &text, const QString &structure,
                        const HL7::ParseOptions &options, QString *error) override;

signals:
    /// One received message as a record, owned by the GUI thread (without
    /// a taker only).
    void messageReceived(MedicalRecordPtr record);

private:
    struct Verdict;
    QString askTaker(const MedicalRecordPtr &record, bool *taken);

    QPointer<QObject> m_context;
    Taker m_taker;
    int m_busyNoticeMs = kDefaultBusyNoticeMs;
    std::atomic_bool m_cancelled{false};
    /// The verdict being waited for and why the receiver was cancelled;
    /// guarded by m_pendingMutex.
    mutable std::mutex m_pendingMutex;
    std::shared_ptr<Verdict> m_pending;
    QString m_cancelReason;
};
