#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The one failure type of the system: an exception that carries the text meant for the user.
class VelmarError : public std::exception
{
public:
    explicit VelmarError(QString message)
        : m_message(std::move(message))
        , m_utf8(m_message.toUtf8())
    {
    }

    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// The text of any failure: a VelmarError's own, else what the standard library says of it.
inline QString message_of(const std::exception &failure)
{
    if (const auto *error = dynamic_cast<const VelmarError *>(&failure))
        return error->message();
    return QString::fromLocal8Bit(failure.what());
}
