#pragma once

// What the HL7 listener hands each received message to. The listener answers
// the sender; the receiver, which a higher layer installs (the medical records
// make patient records of the messages), decides what a message becomes.

#include <QString>

#include <functional>

#include "hl7/ParseOptions.h"

class HL7MessageReceiver
{
public:
    virtual ~HL7MessageReceiver() = default;

    /// One received message whose header was read and whose message structure
    /// (`structure`, from MSH-9.3 or from the trigger event) is one the model
    /// holds. `text` is the whole message, segments separated by CR; `options`
    /// are the listener's parse options, to be used for every parse of it.
    /// Returns true when the message was taken (the sender gets AA); false
    /// when it could not be parsed or was refused, with the reason in `error`
    /// (the sender gets AE with that text as it stands, which must not quote
    /// patient data; the listener logs it).
    ///
    /// Thread: called on the listener thread, one message at a time.
    virtual bool receiveMessage(const QString &text, const QString &structure,
                                const HL7::ParseOptions &options, QString *error) = 0;

    /// Set by the listener around each receiveMessage(): whether the sender
    /// of the message still waits for its answer (its connection open, the
    /// listener not stopped). A receiver that waits for someone else's
    /// verdict asks it now and then, and gives up once it is false.
    /// Listener thread.
    void setSenderWaiting(std::function<bool()> waiting) { m_senderWaiting = std::move(waiting); }

protected:
    /// True without a test set: nothing tells otherwise.
    bool senderWaiting() const { return !m_senderWaiting || m_senderWaiting(); }

private:
    std::function<bool()> m_senderWaiting;
};
