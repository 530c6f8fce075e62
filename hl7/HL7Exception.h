#pragma once

#include <exception>
#include <string>

#include <QString>

/// The one exception type of the HL7 object core, the pipe codec and the
/// socket layer. It carries a fixed English text that names the operation and
/// the reason ("HL7Object::at_safe() index out of range"); callers catch it
/// around a whole message and drop that message.
class HL7Exception : public std::exception
{
public:
    explicit HL7Exception(const char *message) : m_message(message) {}
    explicit HL7Exception(std::string message) : m_message(std::move(message)) {}

    const char *what() const noexcept override { return m_message.c_str(); }
    /// The message as a QString, for logging.
    QString message() const { return QString::fromStdString(m_message); }

private:
    std::string m_message;
};
