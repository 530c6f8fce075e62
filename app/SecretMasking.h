#pragma once

#include <QString>

/// Replaces the values of passwords, access, refresh and id tokens, client
/// secrets and bearer tokens in text with "***", so that no secret reaches a
/// log. Understands key=value (URL queries, form bodies), key: value, JSON
/// (also JSON inside an escaped string, as qDebug prints it) and
/// "Bearer <token>". Keys match case-insensitively and with any prefix
/// ("smtpPassword", "refreshToken"). Any thread.
QString maskSecrets(const QString &text);
