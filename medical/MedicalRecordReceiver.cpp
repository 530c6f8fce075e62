/*
 * Turns a received HL7 message into a record and, when a taker is set, blocks the calling thread
 * until the taker has decided on it in the context's thread. receiveMessage() parses and moves the
 * record; askTaker() posts the taker call and waits on a Verdict, which both threads share through
 * a shared_ptr, so neither depends on the other outliving it. cancel() sets a lasting flag and
 * wakes the wait. m_pendingMutex guards which verdict is pending, the verdict's own mutex guards
 * its state, and neither is taken while the other is held.
 */
#include "medical/MedicalRecordReceiver.h"

#include "hl7/HL7Acknowledgement.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>
#include <QThread>

#include <chrono>
#include <condition_variable>

/// One record's way to the taker and back.
struct MedicalRecordReceiver::Verdict
{
    // The posted call moves Waiting to Taking to Decided; the waiting thread sets Dropped when it
    // leaves without a verdict. Leaving Waiting under the mutex settles which side got there
    // first.
    enum State { Waiting, Taking, Decided, Dropped };
    std::mutex mutex;
    std::condition_variable changed;
    State state = Waiting;
    QString refusal;
};

MedicalRecordReceiver::MedicalRecordReceiver(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<MedicalRecordPtr>("MedicalRecordPtr");
}

void MedicalRecordReceiver::setTaker(QObject *context, Taker taker)
{
    m_context = context;
    m_taker = std::move(taker);
}

void MedicalRecordReceiver::cancel(const QString &reason)
{
    std::shared_ptr<Verdict> pending;
    {
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        // The first cancel fixes the reason; a later one cannot change the text, even if the first
        // was empty.
        if (!m_cancelled)
            m_cancelReason = reason;
        m_cancelled = true;
        pending = m_pending;
    }
    if (!pending)
        return;
    // Under the verdict's lock: a waiter between its test and its wait still
    // sees the change.
    std::lock_guard<std::mutex> lock(pending->mutex);
    pending->changed.notify_all();
}

bool MedicalRecordReceiver::awaitsVerdict() const
{
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    return m_pending != nullptr;
}

bool MedicalRecordReceiver::receiveMessage(const QString &text, const QString &,
                                           const HL7::ParseOptions &options, QString *error)
{
    QString parseError;
    MedicalRecordPtr record = MedicalRecord::fromHL7Message(text, options, &parseError);
    if (!record) {
        if (error)
            *error = parseError.isEmpty() ? QStringLiteral("Message could not be parsed")
                                          : QStringLiteral("Message could not be parsed: ") + parseError;
        return false;
    }
    QCoreApplication *application = QCoreApplication::instance();
    // Moved by the thread that made it, as moveToThread() requires, and before anyone else can see
    // the record.
    record->moveToThread(application ? application->thread() : thread());
    if (!m_taker) {
        emit messageReceived(record);
        return true;
    }
    bool taken = false;
    const QString refusal = askTaker(record, &taken);
    if (!taken && error)
        *error = refusal;
    return taken;
}

QString MedicalRecordReceiver::askTaker(const MedicalRecordPtr &record, bool *taken)
{
    *taken = false;
    const auto stopped = [this] {
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        return m_cancelReason.isEmpty() ? QStringLiteral("The ward schedule stopped receiving") : m_cancelReason;
    };
    QObject *context = m_context.data();
    if (!context || m_cancelled)
        return stopped();
    auto verdict = std::make_shared<Verdict>();
    {
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        m_pending = verdict;
    }
    // The posted call carries its own copies of the taker, the record and the verdict, so it uses
    // nothing of this receiver when it runs.
    const Taker taker = m_taker;
    // Dropped with the context when it goes before the call is delivered.
    QMetaObject::invokeMethod(
        context,
        [verdict, taker, record] {
            {
                // Held for the change of state alone, not during taker(): the waiting thread and
                // cancel() need this mutex while the taker works.
                std::lock_guard<std::mutex> lock(verdict->mutex);
                if (verdict->state != Verdict::Waiting)
                    return; // the listener gave up on it: never applied
                verdict->state = Verdict::Taking;
            }
            const QString refusal = taker(record);
            std::lock_guard<std::mutex> lock(verdict->mutex);
            verdict->refusal = refusal;
            verdict->state = Verdict::Decided;
            verdict->changed.notify_all();
        },
        Qt::QueuedConnection);

    std::unique_lock<std::mutex> lock(verdict->mutex);
    // However long this thread's wait: a busy GUI thread gets to the record
    // in the end. What ends the wait otherwise is a stop, or a sender that
    // no longer waits for the answer.
    const auto start = std::chrono::steady_clock::now();
    bool noticed = false;
    bool senderGone = false;
    // m_cancelled is tested before the first wait, so a cancel() that came before m_pending was
    // set, and so found nobody to wake, still ends the loop.
    while (verdict->state != Verdict::Decided && !m_cancelled) {
        // A record the taker is applying is seen through: its verdict is near.
        if (verdict->state == Verdict::Waiting && !senderWaiting()) {
            senderGone = true;
            break;
        }
        // Returns on a notification, after kSenderCheckMs or for no reason at all; the loop's
        // tests decide, so an early wake-up does no harm.
        verdict->changed.wait_for(lock, std::chrono::milliseconds(kSenderCheckMs));
        if (!noticed && std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(m_busyNoticeMs)) {
            noticed = true;
            qInfo().noquote() << "HL7 message" << HL7::loggableField(record->messageControlId)
                              << "waits for the ward schedule, busy for" << m_busyNoticeMs / 1000.0 << "s";
        }
    }
    const bool decided = verdict->state == Verdict::Decided;
    // A posted call that has not started finds Dropped and returns without applying the record.
    // One already in the taker finishes, but its verdict is no longer read.
    if (!decided)
        verdict->state = Verdict::Dropped;
    const QString refusal = verdict->refusal;
    lock.unlock();
    {
        std::lock_guard<std::mutex> pendingLock(m_pendingMutex);
        if (m_pending == verdict)
            m_pending.reset();
    }
    // A verdict that was reached counts even if a cancel came at the same moment. Without one, a
    // stop takes precedence over a lost sender in the reason given.
    if (!decided) {
        return m_cancelled || !senderGone
            ? stopped()
            : QStringLiteral("The sender went away before the ward schedule took the message");
    }
    *taken = refusal.isEmpty();
    return refusal;
}
